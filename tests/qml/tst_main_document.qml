import QtQuick 2.3
import QtTest 1.1
import Orrelis 1.0

// The panel document as the program loads it, at 1280 x 800 over the
// program's bridges: which left-hand panel is active, the tool bar, the
// menus opened from the scene and the start-up steps.
Rectangle {
    id: page
    width: 1280
    height: 800
    // The scene's empty sky.
    color: "black"

    // Qt Quick's clock in milliseconds since the document was loaded: the
    // clock of the document's timers and animations, which a busy machine
    // slows down with them.
    property real clock: 0
    NumberAnimation { id: clockRun; target: page; property: "clock"; from: 0; to: 3600000; duration: 3600000 }

    // An arrow's handle as the view hands it to the arrow menu.
    VectorVisualizer {
        id: arrowHandle
    }

    Loader {
        id: document
        anchors.fill: parent
        active: false
        source: "qrc:/main.qml"
    }

    TestCase {
        id: testCase
        name: "MainDocument"
        when: windowShown

        readonly property var leftPanels: ["findObjectPanel", "infoPanel", "settingsPanel", "helpPanel", "timePanel"]

        function main() {
            return document.item;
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

        function initTestCase() {
            clockRun.start();
            document.active = true;
            verify(main());
        }

        function cleanup() {
            orrelApp.autoHideToolBar = false;
            orrelApp.hideToolBar = false;
            universeView.setSelectedBody(null);
        }

        // First in name order: the intro overlay runs from the document's start,
        // and the first run's page is still open.
        function test_a1_introFadesInAndOutAfterTwoAndAHalfSeconds() {
            var intro = findChild(main(), "intro");
            tryCompare(intro, "opacity", 1, 60000);
            verify(page.clock < 2500, "the intro was gone early");
            tryCompare(intro, "opacity", 0, 60000);
            // 2.5 s shown, then a fade of 1.2 s.
            verify(page.clock >= 3700 - 100 && page.clock < 3700 + 300, "the intro faded after " + page.clock + " ms");
        }

        function test_a2_firstRunOpensTheIntroductionPage() {
            var help = panel("helpPanel");
            compare(help.state, "visible");
            verify(help.enabled);
            compare(help.text, helpCatalog.getHelpText("intro"));
            for (var i = 0; i < leftPanels.length; ++i) {
                if (leftPanels[i] !== "helpPanel")
                    compare(panel(leftPanels[i]).state, "", leftPanels[i]);
            }
            // The history is [help:help, help:intro]: one step back is the home page, the first.
            var back = imageWithSource(help, "previous.png");
            compare(back.opacity, 1);
            mouseClick(back);
            compare(help.text, helpCatalog.getHelpText("help"));
            compare(back.opacity, 0.3);
        }

        function test_setActivePanel_data() {
            return [
                { tag: "findObjectPanel", name: "findObjectPanel", active: "findObjectPanel" },
                { tag: "infoPanel", name: "infoPanel", active: "infoPanel" },
                { tag: "settingsPanel", name: "settingsPanel", active: "settingsPanel" },
                { tag: "helpPanel", name: "helpPanel", active: "helpPanel" },
                { tag: "timePanel", name: "timePanel", active: "timePanel" },
                { tag: "gallery", name: "gallery", active: "" },
                { tag: "none", name: "", active: "" },
                { tag: "unknown", name: "toolBar", active: "" }
            ];
        }

        function test_setActivePanel(data) {
            main().setActivePanel("settingsPanel");
            main().setActivePanel(data.name);
            for (var i = 0; i < leftPanels.length; ++i) {
                var p = panel(leftPanels[i]);
                var isActive = leftPanels[i] === data.active;
                compare(p.state, isActive ? "visible" : "", leftPanels[i] + " state");
                compare(p.enabled, isActive, leftPanels[i] + " enabled");
            }
        }

        function test_findPanelMadeActiveShowsTheSelectedName() {
            universeView.setSelectedBody(universeCatalog.lookupBody("Mars"));
            var find = panel("findObjectPanel");
            find.searchText = "Makemake";
            main().setActivePanel("findObjectPanel");
            var input = findChild(find, "findObjectTextInput");
            compare(input.text, "Mars");
            compare(input.selectedText, "Mars");
            verify(input.activeFocus);
            // With nothing selected the field is empty, not what was typed before.
            universeView.setSelectedBody(null);
            find.searchText = "Makemake";
            main().showFindObject();
            compare(input.text, "");
        }

        function test_toolBarButtons_data() {
            return [
                { tag: "search", icon: "search.png", active: "findObjectPanel" },
                { tag: "clock", icon: "clock.png", active: "timePanel" },
                { tag: "config", icon: "config.png", active: "settingsPanel" },
                { tag: "help", icon: "help.png", active: "helpPanel" },
                { tag: "home", icon: "solarsys.png", active: "" },
                { tag: "gallery", icon: "gallery.png", active: "" }
            ];
        }

        function test_toolBarButtons(data) {
            main().setActivePanel("timePanel");
            mouseClick(imageWithSource(findChild(main(), "toolBar"), data.icon));
            for (var i = 0; i < leftPanels.length; ++i)
                compare(panel(leftPanels[i]).state, leftPanels[i] === data.active ? "visible" : "", leftPanels[i]);
            if (data.tag === "help")
                compare(panel("helpPanel").text, helpCatalog.getHelpText("help"));
        }

        function test_toolBarVisibility_data() {
            var rows = [];
            var xs = [10, 100];
            for (var i = 0; i < xs.length; ++i) {
                for (var autoHide = 0; autoHide < 2; ++autoHide) {
                    for (var hide = 0; hide < 2; ++hide) {
                        rows.push({ tag: "x " + xs[i] + (autoHide ? ", auto-hide" : "") + (hide ? ", hidden" : ""),
                                    x: xs[i], autoHide: autoHide === 1, hide: hide === 1,
                                    shown: !hide && (xs[i] < 32 || !autoHide) });
                    }
                }
            }
            return rows;
        }

        function test_toolBarVisibility(data) {
            orrelApp.autoHideToolBar = data.autoHide;
            orrelApp.hideToolBar = data.hide;
            mouseMove(main(), data.x, 600);
            var toolBar = findChild(main(), "toolBar");
            tryCompare(toolBar, "opacity", data.shown ? 1 : 0, 60000);
            compare(findChild(main(), "quitButton").opacity, toolBar.opacity);
        }

        function openContextMenu(bodyName, x, y) {
            universeView.contextMenuTriggered(x, y, universeCatalog.lookupBody(bodyName));
            return findChild(main(), "contextMenu");
        }

        // Near the bottom right corner the menu opens left of the pointer with
        // its lower edge on the page's bottom, whatever height it had before.
        function test_contextMenuInTheCorner_data() {
            return [
                { tag: "taller after shorter", first: "Mab", selected: "", then: "Earth", thenSelected: "Mars" },
                { tag: "shorter after taller", first: "Earth", selected: "Mars", then: "Mab", thenSelected: "" }
            ];
        }

        function test_contextMenuInTheCorner(data) {
            universeView.setSelectedBody(data.selected ? universeCatalog.lookupBody(data.selected) : null);
            var menu = openContextMenu(data.first, 100, 100);
            var firstHeight = menu.height;
            compare(menu.x, 100);
            compare(menu.y, 100);
            universeView.setSelectedBody(data.thenSelected ? universeCatalog.lookupBody(data.thenSelected) : null);
            menu = openContextMenu(data.then, page.width - 50, page.height - 30);
            verify(menu.height !== firstHeight, "the two menus have one height");
            compare(menu.x, page.width - 50 - menu.width);
            compare(menu.y + menu.height, page.height);
            compare(menu.state, "visible");
            verify(menu.enabled);
            menu.hide();
        }

        function test_contextMenuKeepsItsTopOnThePage() {
            var menu = openContextMenu("Earth", 10, 10);
            var height = menu.height;
            main().height = height - 40;
            menu = openContextMenu("Earth", 10, 20);
            compare(menu.y, 0);
            main().height = page.height;
            menu.hide();
        }

        // The arrow menu follows the same placement, and each menu closes the other.
        function test_vectorMenuInTheCornerClosesTheBodyMenu() {
            var bodyMenu = openContextMenu("Earth", 100, 100);
            compare(bodyMenu.state, "visible");
            universeView.vectorMenuTriggered(page.width - 50, page.height - 30, arrowHandle, "Velocity direction");
            var vectorMenu = panel("vectorMenu");
            compare(vectorMenu.state, "visible");
            verify(vectorMenu.enabled);
            compare(vectorMenu.x, page.width - 50 - vectorMenu.width);
            compare(vectorMenu.y + vectorMenu.height, page.height);
            compare(bodyMenu.state, "");
            verify(!bodyMenu.enabled);
            openContextMenu("Earth", 100, 100);
            compare(vectorMenu.state, "");
            verify(!vectorMenu.enabled);
            bodyMenu.hide();
        }

        // The announcement opens the information panel on its page, not
        // enabled until a panel is made active.
        function test_announcementOpensTheInformationPanel() {
            main().setActivePanel("");
            orrelApp.announcementReceived("<p>News</p>");
            var info = panel("infoPanel");
            compare(info.state, "visible");
            verify(!info.enabled);
            compare(info.text, helpCatalog.getHelpText("announcement"));
            main().setActivePanel("");
        }

        function test_menuSignalsReachTheirPanels() {
            universeView.setSelectedBody(universeCatalog.lookupBody("Mars"));
            var menu = findChild(main(), "contextMenu");
            var info = panel("infoPanel");
            menu.showInfo();
            compare(info.state, "visible");
            verify(info.enabled);
            compare(info.text, helpCatalog.getHelpText("Mars"));
            menu.showProperties();
            compare(info.text, helpCatalog.getHelpText("Mars?data"));
            panel("findObjectPanel").showInfo();
            compare(info.text, helpCatalog.getHelpText("Mars"));

            var earth = universeCatalog.lookupBody("Earth");
            var distance = panel("distancePanel");
            menu.showDistancePanel(universeCatalog.lookupBody("Mars"), earth, false);
            compare(distance.opacity, 1);
            verify(distance.enabled);

            var probe = universeCatalog.lookupBody("Probe");
            var geiger = panel("geigerCounter");
            menu.showExposure(probe);
            compare(geiger.opacity, 1);
            verify(geiger.enabled);

            var sensors = panel("sensorList");
            menu.showSensors(probe);
            compare(sensors.opacity, 1);
            verify(sensors.visible);
            verify(sensors.enabled);

            var angle = panel("anglePanel");
            panel("vectorMenu").showAngle(earth, null, "first", null, "second");
            compare(angle.state, "visible");
            verify(angle.enabled);

            distance.hide();
            geiger.hide();
            sensors.hide();
            angle.hide();
        }

        function test_screenshots_data() {
            return [
                { tag: "tool bar", panel: "" },
                { tag: "find", panel: "findObjectPanel" },
                { tag: "info", panel: "infoPanel" },
                { tag: "settings", panel: "settingsPanel" },
                { tag: "help", panel: "helpPanel" },
                { tag: "time", panel: "timePanel" },
                { tag: "menu", panel: "", menu: true }
            ];
        }

        function test_screenshots(data) {
            mouseMove(main(), 10, 600);
            main().setActivePanel(data.panel);
            if (data.menu) {
                universeView.setSelectedBody(universeCatalog.lookupBody("Mars"));
                openContextMenu("Earth", page.width - 50, page.height - 30);
            }
            wait(400);
            var image = grabImage(page);
            image.save(screenshotDirectory + "/main_" + data.tag.replace(" ", "_") + ".png");
            if (data.menu)
                findChild(main(), "contextMenu").hide();
        }
    }
}
