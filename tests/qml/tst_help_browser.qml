import QtQuick 2.3
import QtTest 1.1
import "qrc:/"

// The help browser's navigation, buttons and scrolling.
Rectangle {
    id: ground
    width: 460
    height: 640
    color: "black"

    // A new browser for every test: a history keeps its later entries.
    property var browser

    Component {
        id: browserComponent

        HelpBrowser {
            x: 30
            y: 20
            width: 400
            height: 600
            textColor: "white"
        }
    }

    TestCase {
        name: "HelpBrowser"
        when: windowShown

        // The controls after the frame's ground, title and close icon.
        function backButton() { return browser.children[3]; }
        function forwardButton() { return browser.children[4]; }
        function homeButton() { return browser.children[5]; }
        function flickable() { return browser.children[6]; }
        function upArrow() { return browser.children[7]; }
        function downArrow() { return browser.children[8]; }

        function buttons() {
            return [backButton().opacity, forwardButton().opacity, homeButton().opacity];
        }

        function page(name) {
            return helpCatalog.getHelpText(name);
        }

        function init() {
            browser = browserComponent.createObject(ground);
            browser.text = page("help");
            browser.setHome();
            browser.show();
            tryCompare(browser, "opacity", 1, 60000);
        }

        function cleanup() {
            browser.destroy();
        }

        function test_homeIsDimmedAndInertAtStart() {
            compare(buttons(), [0.3, 0.3, 0.3]);
            browser.text = "<p>Shown by the tool bar</p>";
            mouseClick(homeButton());
            compare(browser.text, "<p>Shown by the tool bar</p>");
            compare(buttons(), [0.3, 0.3, 0.3]);
        }

        function test_emptyPagesAndOtherLinksChangeNothing_data() {
            return [
                { tag: "empty page", link: "help:nosuchpage" },
                { tag: "not a help link", link: "goto:mars" },
                { tag: "upper-case scheme", link: "HELP:second" },
            ];
        }

        function test_emptyPagesAndOtherLinksChangeNothing(data) {
            browser.navigateTo("help:second");
            browser.navigateTo(data.link);
            compare(browser.text, page("second"));
            compare(buttons(), [1, 0.3, 1]);
            mouseClick(backButton());
            compare(browser.text, page("help"));
            compare(buttons(), [0.3, 1, 0.3]);
        }

        function test_backTwiceThenAThirdPage() {
            browser.navigateTo("help:first");
            browser.navigateTo("help:second");
            compare(buttons(), [1, 0.3, 1]);
            mouseClick(backButton());
            compare(browser.text, page("first"));
            compare(buttons(), [1, 1, 1]);
            mouseClick(backButton());
            compare(browser.text, page("help"));
            compare(buttons(), [0.3, 1, 0.3]);
            // Back at the beginning does nothing more.
            mouseClick(backButton());
            compare(browser.text, page("help"));

            browser.navigateTo("help:third");
            compare(buttons(), [1, 0.3, 1]);
            // The history is home and the third page: forward has nowhere to go.
            mouseClick(forwardButton());
            compare(browser.text, page("third"));
            mouseClick(backButton());
            compare(browser.text, page("help"));
            mouseClick(forwardButton());
            compare(browser.text, page("third"));
            compare(buttons(), [1, 0.3, 1]);
        }

        function test_homeButtonGoesHomeAsANewEntry() {
            browser.navigateTo("help:first");
            mouseClick(homeButton());
            compare(browser.text, page("help"));
            compare(buttons(), [1, 0.3, 0.3]);
            mouseClick(backButton());
            compare(browser.text, page("first"));
        }

        function test_settingTheTextLeavesTheHistory() {
            browser.navigateTo("help:first");
            browser.text = page("third");
            compare(browser.text, page("third"));
            compare(buttons(), [1, 0.3, 1]);
            mouseClick(backButton());
            compare(browser.text, page("help"));
            mouseClick(forwardButton());
            compare(browser.text, page("first"));
        }

        function test_aClickedLinkNavigates() {
            browser.navigateTo("help:links");
            // The page's first word is the link to "second"; the text starts 10 and 40 pixels in.
            mouseClick(browser, 20, 48);
            compare(browser.text, page("second"));
            compare(buttons(), [1, 0.3, 1]);
        }

        function test_scrollingStopsWhereThePageEnds() {
            browser.navigateTo("help:long");
            var f = flickable();
            var end = f.contentHeight - f.height;
            verify(end > 300, "the long page is taller than the panel");
            compare(f.contentY, 0);
            compare([upArrow().opacity, downArrow().opacity], [0, 1]);
            var presses = Math.ceil(end / 100) + 2;
            for (var i = 0; i < presses; ++i)
                mouseClick(downArrow());
            compare(f.contentY, end);
            compare([upArrow().opacity, downArrow().opacity], [1, 0]);
            var shot = grabImage(ground);
            shot.save(screenshotDirectory + "/help_browser.png");
            mouseClick(upArrow());
            compare(f.contentY, end - 100);
            for (i = 0; i < presses; ++i)
                mouseClick(upArrow());
            compare(f.contentY, 0);
            compare([upArrow().opacity, downArrow().opacity], [0, 1]);
            // A new page starts at its top.
            for (i = 0; i < 3; ++i)
                mouseClick(downArrow());
            browser.navigateTo("help:first");
            compare(f.contentY, 0);
        }

        function test_closeIconHides() {
            mouseClick(browser, browser.width - 18, 18);
            compare(browser.state, "");
            tryCompare(browser, "opacity", 0, 60000);
            // The page stays while hidden.
            compare(browser.text, page("help"));
        }
    }
}
