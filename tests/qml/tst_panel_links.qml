import QtQuick 2.3
import QtTest 1.1
import "qrc:/"
import "qrc:/OutsideLinks.js" as OutsideLinks

// What a link does in the help browser and in the text panel, and what the
// pages may load.
Rectangle {
    id: ground
    width: 860
    height: 640
    color: "black"

    HelpBrowser { id: browser; width: 400; height: 600 }
    TextPanel { id: textPanel; x: 420; width: 400; height: 600 }

    SignalSpy { id: panelRequests; target: textPanel; signalName: "panelRequested" }

    TestCase {
        name: "PanelLinks"
        when: windowShown

        // The rich-text page of each panel, whose link signal the tests emit.
        function pageText(panel) {
            var flickable = panel === browser ? panel.children[6] : panel.children[3];
            return flickable.contentItem.children[0];
        }

        function init() {
            browser.text = helpCatalog.getHelpText("help");
            browser.setHome();
            textPanel.text = helpCatalog.getHelpText("help");
            universeView.simulationTime = 0;
            universeView.setSelectedBody(null);
            viewProbe.clearStatusMessage();
            openedUrls.clear();
            panelRequests.clear();
        }

        function test_outsideLinkSchemes_data() {
            return [
                { tag: "http", link: "http://example.org/a", outside: true },
                { tag: "https", link: "https://example.org/", outside: true },
                { tag: "upper-case https", link: "HTTPS://example.org/b", outside: true },
                { tag: "mail", link: "mailto:someone@example.org", outside: true },
                { tag: "mixed-case mail", link: "MailTo:someone@example.org", outside: true },
                { tag: "script", link: "javascript:alert(1)", outside: false },
                { tag: "local file", link: "file:///etc/passwd", outside: false },
                { tag: "ftp", link: "ftp://example.org/", outside: false },
                { tag: "other program", link: "foo:bar", outside: false },
                { tag: "relative", link: "page.html", outside: false },
                { tag: "relative with http in it", link: "http.html", outside: false },
                { tag: "leading blank", link: " http://example.org/", outside: false },
                { tag: "panel", link: "panel:settings", outside: false },
                { tag: "empty", link: "", outside: false },
            ];
        }

        function test_outsideLinkSchemes(data) {
            compare(OutsideLinks.isOutsideLink(data.link), data.outside);
        }

        // What each link does: in the browser, in the text panel.
        //   time      the state URL is applied (the view's time moves)
        //   goto      "Mars" is selected and a go-to starts
        //   refused   the status line says why the view refused the go-to,
        //             and nothing is selected
        //   navigate  the browser shows the page and can go back
        //   replace   the text panel shows the page
        //   panel     the text panel asks for the settings panel
        //   outside   the desktop handler gets the link, once
        //   nothing   no change at all
        function test_links_data() {
            return [
                { tag: "state URL", link: "orrel:Earth?frame=icrf&jd=2451545.500000&x=0&y=0&z=20000&qw=1&qx=0&qy=0&qz=0",
                  browser: "time", text: "time" },
                { tag: "go to a body", link: "goto:mars", browser: "goto", text: "nothing" },
                { tag: "go to no body", link: "goto:nosuch", browser: "nothing", text: "nothing" },
                { tag: "go to a body before its lifetime", link: "goto:comet shard", browser: "refused", text: "nothing" },
                { tag: "help page", link: "help:second", browser: "navigate", text: "replace" },
                { tag: "empty help page", link: "help:nosuchpage", browser: "nothing", text: "nothing" },
                { tag: "panel", link: "panel:settings", browser: "nothing", text: "panel" },
                { tag: "http", link: "http://example.org/a", browser: "outside", text: "outside" },
                { tag: "upper-case https", link: "HTTPS://example.org/b", received: "https://example.org/b",
                  browser: "outside", text: "outside" },
                { tag: "mail", link: "mailto:someone@example.org", browser: "outside", text: "outside" },
                { tag: "script", link: "javascript:alert(1)", browser: "nothing", text: "nothing" },
                { tag: "local file", link: "file:///etc/passwd", browser: "nothing", text: "nothing" },
                { tag: "ftp", link: "ftp://example.org/", browser: "nothing", text: "nothing" },
                { tag: "relative", link: "page.html", browser: "nothing", text: "nothing" },
            ];
        }

        function test_links(data) {
            var panels = [[browser, data.browser], [textPanel, data.text]];
            for (var i = 0; i < panels.length; ++i) {
                init();
                var panel = panels[i][0];
                var effect = panels[i][1];
                var where = (panel === browser ? "browser: " : "text panel: ") + effect;
                var before = panel.text;
                pageText(panel).linkActivated(data.link);

                var expectedText = effect === "navigate" || effect === "replace" ? helpCatalog.getHelpText("second") : before;
                compare(panel.text, expectedText, where);
                compare(universeView.simulationTime, effect === "time" ? 43200 : 0, where);
                compare(viewProbe.selectedBodyName(), effect === "goto" ? "Mars" : effect === "time" ? "Earth" : "", where);
                if (effect === "goto")
                    compare(viewProbe.statusMessage(), "Go to Mars", where);
                if (effect === "nothing")
                    compare(viewProbe.statusMessage(), "", where);
                if (effect === "refused")
                    verify(viewProbe.statusMessage().indexOf("Comet Shard") >= 0, where + ": " + viewProbe.statusMessage());
                compare(panelRequests.count, effect === "panel" ? 1 : 0, where);
                if (effect === "panel")
                    compare(panelRequests.signalArguments[0][0], "settings", where);
                compare(openedUrls.urls, effect === "outside" ? [data.received || data.link] : [], where);
                if (effect === "navigate") {
                    mouseClick(browser.children[3]);
                    compare(browser.text, before, where + ", back");
                }
            }
        }

        // A link the desktop cannot open (no web browser, no mail program)
        // is said over the panel's page, with its address, until the next
        // link or page; a link the desktop takes says nothing.
        function test_outsideLinkTheDesktopCannotOpen_data() {
            return [
                { tag: "web", link: "https://example.org/guide?page=2",
                  says: "Could not open https://example.org/guide?page=2: no web browser was found to open it." },
                { tag: "mail", link: "mailto:someone@example.org",
                  says: "Could not open mailto:someone@example.org: no mail program was found to open it." },
            ];
        }

        function test_outsideLinkTheDesktopCannotOpen(data) {
            var handed = [];
            var desktopOpen = OutsideLinks.desktop.open;
            OutsideLinks.desktop.open = function(link) {
                handed.push(String(link));
                return false;
            };
            var panels = [browser, textPanel];
            try {
                for (var i = 0; i < panels.length; ++i) {
                    init();
                    var panel = panels[i];
                    var notice = findChild(panel, "linkNotice");
                    verify(notice !== null);
                    verify(!notice.parent.visible);
                    pageText(panel).linkActivated(data.link);
                    compare(notice.text, data.says);
                    verify(notice.parent.visible);
                    if (panel === browser) {
                        // Drawn over the page, in the panel's white.
                        browser.show();
                        tryCompare(browser, "opacity", 1, 60000);
                        waitForRendering(browser);
                        var image = grabImage(browser);
                        image.save(screenshotDirectory + "/help_browser_link_notice_" + data.tag + ".png");
                        var origin = notice.mapToItem(browser, 0, 0);
                        var white = 0;
                        for (var y = Math.ceil(origin.y); y < origin.y + notice.height; ++y) {
                            for (var x = Math.ceil(origin.x); x < origin.x + notice.width; ++x) {
                                var p = image.pixel(x, y);
                                if (p.r > 0.9 && p.g > 0.9 && p.b > 0.9)
                                    ++white;
                            }
                        }
                        verify(white > 50, white + " white pixels");
                        browser.hide();
                    }
                    pageText(panel).linkActivated("help:second");
                    compare(notice.text, "");
                    verify(!notice.parent.visible);
                }
            } finally {
                OutsideLinks.desktop.open = desktopOpen;
            }
            compare(handed, [data.link, data.link]);
            compare(openedUrls.urls, []);

            // Taken by the desktop, the link says nothing.
            pageText(browser).linkActivated(data.link);
            compare(findChild(browser, "linkNotice").text, "");
            compare(openedUrls.urls, [data.link]);
        }

        function test_textPanelArrowsShowWhatLiesBeyond() {
            var flickable = textPanel.children[3];
            var upArrow = textPanel.children[4];
            var downArrow = textPanel.children[5];
            textPanel.text = helpCatalog.getHelpText("long");
            compare([upArrow.opacity, downArrow.opacity], [0, 1]);
            flickable.contentY = flickable.contentHeight - flickable.height;
            compare([upArrow.opacity, downArrow.opacity], [1, 0]);
            // The arrows only show; pressing one scrolls nothing.
            mouseClick(downArrow);
            mouseClick(upArrow);
            compare(flickable.contentY, flickable.contentHeight - flickable.height);
            // A help link starts the new page at its top.
            pageText(textPanel).linkActivated("help:first");
            compare(flickable.contentY, 0);
            compare([upArrow.opacity, downArrow.opacity], [0, 0]);
        }

        function test_pagesLoadNothingFromOutside() {
            var url = loopbackListener.url + "/picture.png";
            // The one message: the page's refusal of the image.
            var refusal = "Not loaded: " + url + " (the panels load only the program's own files)";
            expectedWarnings.expect(refusal);
            ignoreWarning(new RegExp("^qrc:/HelpBrowser\\.qml:\\d+:\\d+: QML Text: " + refusal.replace(/[.()]/g, "\\$&") + "$"));
            browser.show();
            browser.navigateTo("help:loopbackimage");
            compare(browser.text, helpCatalog.getHelpText("loopbackimage"));
            verify(browser.text.indexOf(url) > 0);
            // Time for a request to go out and arrive, had one been made.
            wait(1500);
            compare(loopbackListener.connections, 0);
            browser.hide();
            expectedWarnings.clear();
        }
    }
}
