import QtQuick 2.3
import QtTest 1.1

// The main document's panels and menus: which left-hand panel is active, the
// menus opened from the scene and where they open, and the signals that
// reach the panels.
MainDocumentPage {
    id: page

    MainDocumentTestCase {
        name: "MainDocumentPanels"
        documentPage: page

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
            universeView.vectorMenuTriggered(page.width - 50, page.height - 30, page.arrowHandle, "Velocity direction");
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

        // Over an open left-hand panel (the first run's introduction) the
        // announcement waits: a switch to another panel keeps it waiting, and
        // once no panel is open it shows in the information panel alone.
        function test_announcementWaitsForTheOpenPanelToClose() {
            main().setActivePanel("helpPanel");
            var info = panel("infoPanel");
            var help = panel("helpPanel");
            orrelApp.announcementReceived("<p>News</p>");
            wait(0);
            compare(info.state, "");
            compare(help.state, "visible");
            main().setActivePanel("timePanel");
            wait(0);
            compare(info.state, "");
            compare(panel("timePanel").state, "visible");
            main().setActivePanel("");
            tryCompare(info, "state", "visible");
            compare(info.text, helpCatalog.getHelpText("announcement"));
            for (var i = 0; i < leftPanels.length; ++i) {
                if (leftPanels[i] !== "infoPanel")
                    compare(panel(leftPanels[i]).state, "", leftPanels[i]);
            }
            // Shown once: closing it brings nothing back.
            main().setActivePanel("");
            wait(0);
            compare(info.state, "");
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

        // The rect that an item takes in the window, as the document reports it.
        function coverOf(item) {
            var area = item.mapToItem(null, 0, 0, item.width, item.height);
            return [area.x, area.y, area.width, area.height];
        }

        function reportedAreas(areas) {
            var rects = [];
            for (var i = 0; i < areas.length; ++i)
                rects.push([areas[i].x, areas[i].y, areas[i].width, areas[i].height]);
            return rects;
        }

        // What covers the page, as the view's messages must know it: each
        // open panel, menu and the title at its place in the window, from
        // the first frame it shows to the last; none once it has faded out.
        function test_panelAreasFollowWhatCoversThePage() {
            var intro = findChild(main(), "intro");
            var find = panel("findObjectPanel");
            var menu = findChild(main(), "contextMenu");
            // Past the intro's own timer, which would hide it halfway.
            tryVerify(function() { return page.clock > 2500; }, 60000);
            main().setActivePanel("");
            intro.hide();
            tryCompare(intro, "opacity", 0, 60000);
            tryCompare(main(), "panelAreas", [], 60000);

            intro.show();
            tryVerify(function() { return intro.opacity > 0; }, 60000);
            compare(reportedAreas(main().panelAreas), [coverOf(intro)]);
            main().setActivePanel("findObjectPanel");
            tryCompare(find, "opacity", 1, 60000);
            tryCompare(intro, "opacity", 1, 60000);
            compare(reportedAreas(main().panelAreas), [coverOf(find), coverOf(intro)]);
            // The title beside the open panel, at its scale.
            verify(coverOf(intro)[0] >= find.x + find.width, "the title over the panel");

            // A move follows at once, and so does the view's copy.
            find.y += 40;
            compare(reportedAreas(main().panelAreas)[0], [32, main().panelY + 40, find.width, find.height]);
            compare(reportedAreas(universeView.panelAreas), reportedAreas(main().panelAreas));
            find.y -= 40;

            intro.hide();
            main().setActivePanel("");
            tryCompare(find, "opacity", 0, 60000);
            tryCompare(intro, "opacity", 0, 60000);
            compare(reportedAreas(main().panelAreas), []);

            openContextMenu("Earth", 300, 200);
            tryCompare(menu, "opacity", 1, 60000);
            compare(reportedAreas(main().panelAreas), [[300, 200, menu.width, menu.height]]);
            menu.hide();
            tryCompare(menu, "opacity", 0, 60000);
            compare(reportedAreas(main().panelAreas), []);
        }

        SignalSpy { id: pageClicks; signalName: "clicked" }

        function openPanel(name) {
            var earth = universeCatalog.lookupBody("Earth");
            if (name === "distancePanel")
                findChild(main(), "contextMenu").showDistancePanel(universeCatalog.lookupBody("Mars"), earth, false);
            else if (name === "anglePanel")
                panel("vectorMenu").showAngle(earth, null, "first", null, "second");
            else if (name === "geigerCounter")
                findChild(main(), "contextMenu").showExposure(universeCatalog.lookupBody("Probe"));
            else
                main().setActivePanel(name);
            var p = panel(name);
            compare(p.state, "visible", name);
            verify(p.enabled, name);
            return p;
        }

        function closeWithItsIcon(p) {
            mouseClick(imageWithSource(p, "clear.png"));
            compare(p.state, "");
        }

        // Closed with its close icon, a panel takes no more clicks, not even
        // while it fades out: they reach the page below.
        function test_closedPanelTakesNoInput_data() {
            var panels = leftPanels.concat(["distancePanel", "anglePanel", "geigerCounter"]);
            var rows = [];
            for (var i = 0; i < panels.length; ++i)
                rows.push({ tag: panels[i], name: panels[i] });
            return rows;
        }

        function test_closedPanelTakesNoInput(data) {
            var p = openPanel(data.name);
            closeWithItsIcon(p);
            pageClicks.target = findChild(main(), "pageArea");
            pageClicks.clear();
            mouseClick(p, p.width / 2, p.height / 2);
            compare(pageClicks.count, 1);
        }

        // The angle panel, closed, still lies where the distance panel opens
        // after it: the distance panel takes its drags and its close icon.
        function test_panelBelowAClosedOneTakesItsInput() {
            panel("distancePanel").hide();
            var angle = openPanel("anglePanel");
            closeWithItsIcon(angle);
            var distance = openPanel("distancePanel");
            compare(distance.x, angle.x);
            compare(distance.y, angle.y);
            var x = distance.x;
            var y = distance.y;
            mouseDrag(page, x + 200, y + 60, 120, -80);
            fuzzyCompare(distance.x, x + 120, 15);
            fuzzyCompare(distance.y, y - 80, 15);
            closeWithItsIcon(distance);
        }
    }
}
