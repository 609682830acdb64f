import QtQuick 2.3
import QtTest 1.1
import "qrc:/"
import "qrc:/LinkStack.js" as LinkStack

// The help browsers' navigation history: the script's functions, and one
// history per browser.
Item {
    width: 900
    height: 640

    HelpBrowser { id: helpPanel; width: 400; height: 300 }
    HelpBrowser { id: infoPanel; x: 420; width: 400; height: 300; homeLink: "help:first" }

    TestCase {
        name: "LinkStack"
        when: windowShown

        // Each step: the call, its argument, what it returns (undefined: not
        // checked), then the current link and the two end tests.
        function test_functions() {
            var steps = [
                ["setHome", "a", undefined, "a", true, true],
                ["navigateTo", "b", undefined, "b", false, true],
                ["navigateTo", "c", undefined, "c", false, true],
                ["navigateBackward", null, "b", "b", false, false],
                ["navigateBackward", null, "a", "a", true, false],
                ["navigateBackward", null, "", "a", true, false],
                ["navigateForward", null, "b", "b", false, false],
                // Going somewhere new drops what lay ahead.
                ["navigateTo", "d", undefined, "d", false, true],
                ["navigateForward", null, "", "d", false, true],
                ["navigateBackward", null, "b", "b", false, false],
                // A new home keeps the later entries.
                ["setHome", "h", undefined, "h", true, false],
                ["navigateForward", null, "b", "b", false, false],
                ["navigateForward", null, "d", "d", false, true],
            ];
            for (var i = 0; i < steps.length; ++i) {
                var s = steps[i];
                var result = LinkStack[s[0]](s[1]);
                var where = "step " + i + " " + s[0] + "(" + s[1] + ")";
                if (s[2] !== undefined)
                    compare(result, s[2], where);
                compare(LinkStack.currentLink(), s[3], where);
                compare(LinkStack.atBeginning(), s[4], where);
                compare(LinkStack.atEnd(), s[5], where);
            }
        }

        function backButton(browser) {
            return browser.children[3];
        }

        function test_twoBrowsersKeepSeparateHistories() {
            helpPanel.setHome();
            infoPanel.setHome();
            helpPanel.show();
            infoPanel.show();
            helpPanel.navigateTo("help:second");
            helpPanel.navigateTo("help:third");
            infoPanel.navigateTo("help:long");

            // The help panel walks back through its own pages only.
            mouseClick(backButton(helpPanel));
            compare(helpPanel.text, helpCatalog.getHelpText("second"));
            mouseClick(backButton(helpPanel));
            compare(helpPanel.text, helpCatalog.getHelpText("help"));
            compare(backButton(helpPanel).opacity, 0.3);
            compare(infoPanel.text, helpCatalog.getHelpText("long"));
            compare(backButton(infoPanel).opacity, 1);

            mouseClick(backButton(infoPanel));
            compare(infoPanel.text, helpCatalog.getHelpText("first"));
            mouseClick(backButton(infoPanel));
            compare(infoPanel.text, helpCatalog.getHelpText("first"));
            compare(helpPanel.text, helpCatalog.getHelpText("help"));
        }
    }
}
