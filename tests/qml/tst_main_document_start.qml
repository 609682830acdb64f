import QtQuick 2.3
import QtTest 1.1

// The main document's start-up steps: the intro overlay on the document's
// clock, the first run's introduction page, and screenshots of the page with
// each left-hand panel once the intro is gone.
MainDocumentPage {
    id: page

    MainDocumentTestCase {
        name: "MainDocumentStart"
        documentPage: page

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
