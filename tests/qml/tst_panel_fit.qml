import QtQuick 2.3
import QtTest 1.1
import Orrelis 1.0

// The left-hand panels in the page of windows of several sizes: each stays
// inside the page, and no text of the settings, find and time panels is cut,
// by its own width, by the panel's edges or by the page's bottom (a panel too
// short for its rows scrolls them into view).
Item {
    id: page
    width: 1280
    height: 800

    Loader {
        id: document
        active: false
        source: "qrc:/main.qml"
    }

    TestCase {
        name: "PanelFit"
        when: windowShown

        readonly property var leftPanels: ["searchBox", "infoPanel", "settingsPanel", "helpPanel", "timePanel"]

        function initTestCase() {
            document.active = true;
            verify(document.item);
        }

        function cleanup() {
            document.item.setActivePanel("");
        }

        // The page of the default 1024 x 640 window under its menu bar, the
        // page of a larger window, a page too short for the settings, and one
        // too short for the find and time panels, where some rows of the
        // settings are taller than the room their pages get.
        function test_panelsFitThePage_data() {
            return [
                { tag: "default window", width: 1024, height: 600 },
                { tag: "larger window", width: 1280, height: 800 },
                { tag: "short window", width: 800, height: 420 },
                { tag: "shorter window", width: 800, height: 260, findAndTimeScroll: true, settingsUnchecked: true }
            ];
        }

        function textsUnder(item, found) {
            for (var i = 0; i < item.children.length; ++i) {
                var child = item.children[i];
                if (!child.visible)
                    continue;
                if (child.truncated !== undefined && child.text !== undefined && child.text !== "")
                    found.push(child);
                textsUnder(child, found);
            }
            return found;
        }

        function flickableAbove(item, panel) {
            for (var p = item.parent; p && p !== panel; p = p.parent) {
                if (p.contentY !== undefined && p.flickableDirection !== undefined)
                    return p;
            }
            return null;
        }

        // Scrolls the text into view where it lies in a scrolling area, then
        // checks that all of it shows inside the area and the panel.
        function verifyShown(text, panel, where) {
            var name = where + " \"" + text.text + "\"";
            verify(!text.truncated, name + " is elided");
            if (text.wrapMode !== Text.NoWrap)
                verify(text.contentWidth <= text.width + 0.5,
                       name + " is " + text.contentWidth + " wide in " + text.width);
            var area = flickableAbove(text, panel) || panel;
            if (area !== panel) {
                var inContent = text.mapToItem(area.contentItem, 0, 0);
                area.contentY = Math.max(0, Math.min(inContent.y, area.contentHeight - area.height));
                var areaInPanel = area.mapToItem(panel, 0, 0);
                verify(areaInPanel.y + area.height <= panel.height + 0.5, where + ": the scrolling area leaves the panel");
            }
            var inArea = text.mapToItem(area, 0, 0);
            verify(inArea.y >= -0.5 && inArea.y + text.contentHeight <= area.height + 0.5,
                   name + " at " + inArea.y + " + " + text.contentHeight + " in a height of " + area.height);
            // A scrolling area clips its sides too.
            verify(inArea.x >= -0.5 && inArea.x + Math.min(text.width, text.contentWidth) <= area.width + 0.5,
                   name + " at x " + inArea.x + " + " + text.contentWidth + " in a width of " + area.width);
            var inPanel = text.mapToItem(panel, 0, 0);
            verify(inPanel.x >= 0 && inPanel.x + Math.min(text.width, text.contentWidth) <= panel.width + 0.5,
                   name + " at x " + inPanel.x + " + " + text.contentWidth + " in a width of " + panel.width);
        }

        function test_panelsFitThePage(data) {
            document.width = data.width;
            document.height = data.height;
            var main = document.item;
            compare(main.height, data.height);
            for (var i = 0; i < leftPanels.length; ++i) {
                var panel = findChild(main, leftPanels[i]);
                main.setActivePanel(leftPanels[i] === "searchBox" ? "findObjectPanel" : leftPanels[i]);
                verify(panel.y + panel.height <= main.height, leftPanels[i] + " runs to " + (panel.y + panel.height));
                verify(panel.x + panel.width <= main.width, leftPanels[i] + " runs to x " + (panel.x + panel.width));
            }

            var settings = findChild(main, "settingsPanel");
            main.setActivePanel("settingsPanel");
            var tabs = findChild(settings, "settingsTabs");
            for (var tab = 0; tab < (data.settingsUnchecked ? 0 : 4); ++tab) {
                tabs.current = tab;
                var pageArea = tabs.children[tabs.children.length - 1];
                var tabPage = pageArea.children[tab];
                verify(tabPage.title !== undefined);
                var header = textsUnder(tabs.children[0], []);
                compare(header.length, 4);
                for (var h = 0; h < header.length; ++h)
                    verifyShown(header[h], settings, "tab");
                var texts = textsUnder(tabPage, []);
                verify(texts.length > 0, "no text on tab " + tab);
                for (var t = 0; t < texts.length; ++t)
                    verifyShown(texts[t], settings, tabPage.title);
            }
            tabs.current = 0;

            var panelsOfTexts = [
                { name: "searchBox", active: "findObjectPanel" },
                { name: "timePanel", active: "timePanel" }
            ];
            for (var n = 0; n < panelsOfTexts.length; ++n) {
                var shown = findChild(main, panelsOfTexts[n].name);
                main.setActivePanel(panelsOfTexts[n].active);
                if (data.findAndTimeScroll) {
                    var scrolling = flickableAbove(textsUnder(shown, []).pop(), shown);
                    verify(scrolling && scrolling.contentHeight > scrolling.height,
                           panelsOfTexts[n].name + " has nothing to scroll");
                }
                var shownTexts = textsUnder(shown, []);
                verify(shownTexts.length > 0, "no text on " + panelsOfTexts[n].name);
                for (var s = 0; s < shownTexts.length; ++s)
                    verifyShown(shownTexts[s], shown, panelsOfTexts[n].name);
            }
        }

        // The find panel grows with a long description (the aurora add-on's
        // five lines) while the page has room, so that all of the buttons show
        // without scrolling; on a page too short it scrolls them into view.
        function test_findPanelGrowsWithItsText_data() {
            return [
                { tag: "default window", width: 1024, height: 600, scrolls: false },
                { tag: "shorter window", width: 800, height: 260, scrolls: true }
            ];
        }

        function test_findPanelGrowsWithItsText(data) {
            document.width = data.width;
            document.height = data.height;
            var main = document.item;
            var addOn = testData.dataPath("addons/aurora.json");
            orrelApp.loadAddOn(addOn);
            main.setActivePanel("findObjectPanel");
            var find = findChild(main, "searchBox");
            find.searchText = "Aurora Stand-in";
            // The rows lay out again before the next frame.
            waitForRendering(find);
            var buttons = findChild(find, "buttons");
            compare(buttons.opacity, 1);
            var scrolling = flickableAbove(buttons, find);
            verify(find.y + find.height <= main.height, "the panel runs to " + (find.y + find.height));
            if (data.scrolls) {
                compare(find.height, main.panelRoom);
                verify(scrolling.contentHeight > scrolling.height, "nothing to scroll");
            } else {
                verify(scrolling.contentHeight <= scrolling.height + 0.5,
                       scrolling.contentHeight + " of text and buttons in a pane of " + scrolling.height);
                var bottom = buttons.mapToItem(find, 0, buttons.height).y;
                verify(bottom <= find.height, "the buttons end at " + bottom + " in a panel of " + find.height);
            }
            tryCompare(find, "opacity", 1, 60000);
            grabImage(find).save(screenshotDirectory + "/find_panel_" + data.tag.replace(/ /g, "_") + ".png");
            orrelApp.unloadAddOn(addOn);
        }

        // Where the tab titles' font is narrower than here (Arial), the settings
        // panel is only its own 300 pixels wide: the pages' texts fit that too.
        function test_settingsPagesFitTheNarrowestPanel() {
            // The page of the default window: the rows are measured across, not down.
            document.width = 1024;
            document.height = 600;
            var main = document.item;
            var settings = findChild(main, "settingsPanel");
            main.setActivePanel("settingsPanel");
            var tabs = findChild(settings, "settingsTabs");
            settings.width = 300;
            // The rows lay out again before the next frame.
            waitForRendering(settings);
            for (var tab = 0; tab < 4; ++tab) {
                tabs.current = tab;
                var pageArea = tabs.children[tabs.children.length - 1];
                var tabPage = pageArea.children[tab];
                var texts = textsUnder(tabPage, []);
                for (var t = 0; t < texts.length; ++t)
                    verifyShown(texts[t], settings, tabPage.title);
            }
            tabs.current = 0;
            settings.width = Qt.binding(function() { return Math.max(300, tabs.implicitWidth); });
        }
    }
}
