import QtQuick 2.3
import QtTest 1.1

// What every test of the main document shares: the document loaded into its
// page once the window shows, the document's panels by name, and the state
// each test leaves as it found it.
TestCase {
    when: windowShown

    // The MainDocumentPage the tests run on.
    property Item documentPage
    readonly property var leftPanels: ["findObjectPanel", "infoPanel", "settingsPanel", "helpPanel", "timePanel"]

    function main() {
        return documentPage.document.item;
    }

    // The document's panels by their ids (the find panel is named "searchBox").
    function panel(name) {
        return findChild(main(), name === "findObjectPanel" ? "searchBox" : name);
    }

    function imageWithSource(item, file) {
        for (var i = 0; i < item.children.length; ++i) {
            var child = item.children[i];
            if (child.source !== undefined && String(child.source).indexOf(file) >= 0)
                return child;
            var found = imageWithSource(child, file);
            if (found)
                return found;
        }
        return null;
    }

    function openContextMenu(bodyName, x, y) {
        universeView.contextMenuTriggered(x, y, universeCatalog.lookupBody(bodyName));
        return findChild(main(), "contextMenu");
    }

    function initTestCase() {
        verify(documentPage.load());
    }

    function cleanup() {
        orrelApp.autoHideToolBar = false;
        orrelApp.hideToolBar = false;
        universeView.setSelectedBody(null);
    }
}
