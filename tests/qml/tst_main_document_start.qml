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

        // The intro lies right of the first run's open panel rather than over
        // it, at any width of the page, and its two lines do not touch: rows
        // of sky lie between the edition line's lowest white pixels and the
        // name's highest blue ones.
        function test_a3_introLiesBesideTheOpenPanelWithItsLinesApart() {
            var help = panel("helpPanel");
            main().setActivePanel("helpPanel");
            var intro = findChild(main(), "intro");
            var wide = page.width;
            var widths = [1280, 1024, 800];
            for (var i = 0; i < widths.length; ++i) {
                page.width = widths[i];
                intro.show();
                tryCompare(intro, "opacity", 1, 60000);
                var topLeft = intro.mapToItem(page, 0, 0);
                var bottomRight = intro.mapToItem(page, intro.width, intro.height);
                verify(topLeft.x >= help.x + help.width, "over the panel at " + widths[i] + ": " + topLeft.x);
                verify(bottomRight.x <= page.width, "past the page at " + widths[i] + ": " + bottomRight.x);

                var image = grabImage(page);
                if (i === 0)
                    image.save(screenshotDirectory + "/main_intro_beside_help.png");
                var lastWhite = -1;
                var firstBlue = -1;
                for (var y = Math.floor(topLeft.y); y < Math.ceil(bottomRight.y); ++y) {
                    for (var x = Math.floor(topLeft.x); x < Math.ceil(bottomRight.x); ++x) {
                        var c = image.pixel(x, y);
                        if (c.r > 0.4 && Math.abs(c.r - c.b) < 0.1)
                            lastWhite = y;
                        else if (c.b - c.r > 0.25 && firstBlue < 0)
                            firstBlue = y;
                    }
                }
                verify(lastWhite >= 0 && firstBlue >= 0, "both lines drawn at " + widths[i]);
                verify(firstBlue - lastWhite > 2, "the lines touch at " + widths[i] + ": white to row " + lastWhite
                    + ", blue from row " + firstBlue);
            }
            page.width = wide;
            intro.hide();
            tryCompare(intro, "opacity", 0, 60000);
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
