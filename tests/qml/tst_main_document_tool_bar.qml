import QtQuick 2.3
import QtTest 1.1

// The main document's tool bar: the panel each button opens, and when the
// bar shows as the pointer and the settings ask.
MainDocumentPage {
    id: page

    MainDocumentTestCase {
        name: "MainDocumentToolBar"
        documentPage: page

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
    }
}
