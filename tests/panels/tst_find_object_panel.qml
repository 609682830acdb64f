import QtQuick 2.3
import QtTest 1.2

Item {
    id: page
    width: 800
    height: 700

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // One line of rich text in the information's font.
    Text { id: oneLine; visible: false; textFormat: Text.RichText; text: "X" }

    SignalSpy { id: infoSpy; signalName: "showInfo" }
    SignalSpy { id: legendSpy; signalName: "showResLegend" }

    TestCase {
        name: "FindObjectPanel"
        when: windowShown

        property var panel: null
        property var input: null
        property var information: null
        property var buttons: null

        function init() {
            panelScene.reset()
            panel = createTemporaryObject(Qt.createComponent("qrc:/FindObjectPanel.qml"), page, { "x": 32, "y": 100 })
            verify(panel !== null)
            input = findChild(panel, "findObjectTextInput")
            information = findChild(panel, "information")
            buttons = findChild(panel, "buttons")
            infoSpy.target = panel
            infoSpy.clear()
            legendSpy.target = panel
            legendSpy.clear()
        }

        function type(text) {
            panel.searchText = text
        }

        function test_lookUp_data() {
            return [
                { tag: "a body, any case", text: "mars", shown: true,
                  info: "<b>Mars</b><br>The fourth planet, <i>red</i> with iron oxide." },
                { tag: "a name holding markup", text: "mars <trojan> & co", shown: true,
                  info: "<b>Mars &lt;Trojan&gt; &amp; Co</b><br>Shares Mars' orbit." },
                { tag: "the beginning of seven names", text: "mar", shown: false,
                  info: "Mariner 1, Mariner 2, Mariner 3, Mariner 4, Mariner 5, Mars" },
                { tag: "completion holding markup", text: "mars ", shown: false,
                  info: "Mars &lt;Trojan&gt; &amp; Co" },
                { tag: "no name", text: "xyz", shown: false, info: "No object is named \u201cxyz\u201d." },
                { tag: "no name, holding markup", text: "<b>x", shown: false,
                  info: "No object is named \u201c&lt;b&gt;x\u201d." },
                { tag: "empty", text: "", shown: false, info: "" }
            ]
        }

        function test_lookUp(data) {
            // From a found body, so that every case changes the buttons.
            type("Earth")
            compare(buttons.opacity, 1)
            type(data.text)
            compare(information.text, data.info)
            compare(buttons.opacity, data.shown ? 1 : 0)
        }

        // The information names bodies on one line, quoted as every text of
        // the program quotes names: a line break and a right-to-left
        // override as their codes; so do the names that begin with the
        // text, and a text that names no body.
        function test_namesShowOnOneLine_data() {
            return [
                { tag: "line break", name: "Lunar\nProbe", shown: "Lunar\\nProbe", found: true,
                  typed: "Lunar\nNobody", typedShown: "Lunar\\nNobody" },
                { tag: "right-to-left override", name: "Lunar \u202eProbe", shown: "Lunar \\u202eProbe", found: true,
                  typed: "Nobody \u202eydoboN", typedShown: "Nobody \\u202eydoboN" }
            ]
        }

        function test_namesShowOnOneLine(data) {
            panelScene.addPoint(data.name, "Earth")
            type(data.name)
            compare(information.text, data.found ? "<b>" + data.shown + "</b><br>Reference Point" : data.shown)
            compare(buttons.opacity, data.found ? 1 : 0)
            type(data.name.substring(0, 5))
            compare(information.text, data.shown)
            type(data.typed)
            compare(information.text, "No object is named \u201c" + data.typedShown + "\u201d.")
        }

        // A name longer than a line of the information, as the body's heading,
        // among the names that begin with the text, and as a text that names
        // no body, is elided at its end ("\u2026") to end within the line,
        // inside the panel's margin, where it ran on past the frame: a
        // name of 90 characters with spaces or without, and one of 100,000,
        // which is quoted cut after 60. (The field holds 32,767 characters:
        // the longest name is found by its beginning.)
        function test_longNamesAreElidedWithinTheMargin_data() {
            return [
                { tag: "90 characters, no spaces", name: new Array(16).join("Probe-"), found: true },
                { tag: "90 characters, words", name: new Array(10).join("Lunar Way "), found: true },
                { tag: "100,000 characters", name: new Array(100001).join("x"), found: false }
            ]
        }

        function test_longNamesAreElidedWithinTheMargin(data) {
            panel.show()
            panelScene.addPoint(data.name, "Earth")
            var typed = "#" + data.name
            // The shown name is the quoted one elided, and the information
            // ends inside the line and the panel's margin.
            var shows = function(what, shown, whole) {
                var end = shown.indexOf("\u2026")
                verify(end > 10 && end === shown.length - 1, what + ": " + shown)
                compare(whole.substring(0, end), shown.substring(0, end), what)
                // A rich text reports the width its widest line takes.
                verify(information.contentWidth <= information.width,
                       what + " runs to " + information.contentWidth + " of " + information.width)
                var margin = panel.width - information.mapToItem(panel, information.contentWidth, 0).x
                verify(margin >= 10, what + " leaves a margin of " + margin)
            }
            type(data.name)
            if (data.found) {
                verify(information.text.indexOf("<b>") === 0, information.text)
                shows("heading", information.text.substring(3, information.text.indexOf("</b>")),
                      orrelApp.quotedText(data.name))
            }
            type(data.name.substring(0, 8))
            var names = information.text.split(", ")
            var elided = names.filter(function(name) { return name.indexOf("\u2026") >= 0 })
            compare(elided.length, 1, information.text)
            shows("completion", elided[0], orrelApp.quotedText(data.name))
            type(typed)
            var opening = "No object is named \u201c"
            verify(information.text.indexOf(opening) === 0, information.text)
            shows("no such name", information.text.substring(opening.length, information.text.length - 2),
                  orrelApp.quotedText(typed))
            compare(information.text.substring(information.text.length - 2), "\u201d.")
            tryCompare(panel, "opacity", 1, 60000)
            type(data.name.substring(0, 8))
            grabImage(panel).save(panelScene.screenshotPath("find-object-long-name-" + data.tag.replace(/[^a-z0-9]/g, "-")))
        }

        function test_buttonsByKind_data() {
            return [
                { tag: "planet", text: "Mars", resMap: false, boresight: false },
                { tag: "observation", text: "Camera Map", resMap: true, boresight: false },
                { tag: "sensor", text: "probe camera", resMap: false, boresight: true },
                { tag: "no body", text: "Mar", resMap: false, boresight: false }
            ]
        }

        function test_buttonsByKind(data) {
            type(data.text)
            compare(findChild(panel, "resMapButton").visible, data.resMap)
            compare(findChild(panel, "boresightButton").visible, data.boresight)
        }

        // A description of several lines pushes the buttons down instead of
        // running under them (the add-on scenes' texts take four and five).
        function test_longDescriptionsStayAboveTheButtons_data() {
            return [
                { tag: "one line", text: "Earth", leastLines: 1 },
                { tag: "the geysers' four lines", text: "Enceladus' Geysers", leastLines: 4 },
                { tag: "the aurora's five lines", text: "Aurora Borealis", leastLines: 5 }
            ]
        }

        function test_longDescriptionsStayAboveTheButtons(data) {
            panel.show()
            type(data.text)
            tryCompare(panel, "opacity", 1, 60000)
            // The rows lay out again before the next frame.
            waitForRendering(panel)
            // A rich text's lineCount is always 1: its lines are counted by height.
            oneLine.font = information.font
            var lines = Math.round(information.contentHeight / oneLine.contentHeight)
            verify(lines >= data.leastLines, lines + " lines of " + information.text)
            verify(information.contentHeight <= information.height + 0.5,
                   information.contentHeight + " of text in a box of " + information.height)
            var textBottom = information.mapToItem(panel, 0, information.contentHeight).y
            var buttonsTop = buttons.mapToItem(panel, 0, 0).y
            verify(textBottom <= buttonsTop, "the text ends at " + textBottom + ", the buttons begin at " + buttonsTop)
            grabImage(panel).save(panelScene.screenshotPath("find-object-" + data.text.replace(/[^A-Za-z]/g, "")))
        }

        function test_showTakesTheSelection() {
            universeView.setSelectedBody(universeCatalog.lookupBody("Earth"))
            panel.show()
            compare(panel.state, "visible")
            verify(panel.enabled)
            compare(input.text, "Earth")
            compare(input.selectedText, "Earth")
            verify(input.activeFocus)
            compare(buttons.opacity, 1)
            type("mars")
            tryCompare(panel, "opacity", 1, 60000)
            grabImage(panel).save(panelScene.screenshotPath("find-object"))
            type("Marz")
            grabImage(panel).save(panelScene.screenshotPath("find-object-unknown"))
        }

        function test_keys() {
            universeView.setSelectedBody(universeCatalog.lookupBody("Earth"))
            panel.show()
            type("mars")
            keyClick(Qt.Key_Return)
            compare(universeView.getSelectedBody().name, "Mars")
            verify(panelScene.cameraActionRunning())
            compare(panel.state, "")
            verify(!input.activeFocus)

            panelScene.reset()
            universeView.setSelectedBody(universeCatalog.lookupBody("Earth"))
            panel.show()
            type("nosuch")
            keyClick(Qt.Key_Return)
            compare(universeView.getSelectedBody().name, "")
            compare(panel.state, "")

            universeView.setSelectedBody(universeCatalog.lookupBody("Earth"))
            panel.show()
            type("mars")
            keyClick(Qt.Key_Escape)
            compare(panel.state, "")
            compare(universeView.getSelectedBody().name, "Earth")
            // The text stays while the panel is hidden.
            compare(panel.searchText, "mars")
        }

        // A go-to or point-at that the view refuses (the body is drawn
        // nowhere now) changes nothing: the selection stays, no camera motion
        // starts, and the status line says why.
        function test_refusedCommandsChangeNothing_data() {
            return [
                { tag: "Go To past the body's data", t: 5e6, command: "goToButton" },
                { tag: "Point At past the body's data", t: 5e6, command: "pointAtButton" },
                { tag: "Return past the body's data", t: 5e6, command: "return" },
                { tag: "Go To past the body's lifetime", t: 2e9, command: "goToButton" },
                { tag: "Point At past the body's lifetime", t: 2e9, command: "pointAtButton" },
                { tag: "Return past the body's lifetime", t: 2e9, command: "return" }
            ]
        }

        function test_refusedCommandsChangeNothing(data) {
            universeView.simulationTime = data.t
            // Past every lifetime the camera's centre is gone too: the frame
            // that holds the camera says so before the command does.
            panelScene.renderFrame()
            universeView.setSelectedBody(universeCatalog.lookupBody("Earth"))
            viewProbe.clearStatusMessage()
            panel.show()
            type("lander")
            if (data.command === "return")
                keyClick(Qt.Key_Return)
            else
                mouseClick(findChild(panel, data.command))
            compare(universeView.getSelectedBody().name, "Earth")
            verify(!panelScene.cameraActionRunning())
            verify(viewProbe.statusMessage().indexOf("Lander") >= 0, viewProbe.statusMessage())
        }

        // Once a button's command is done the field lets go of the keys,
        // which then go to the view (its keys and the menus' shortcuts).
        function test_keysGoBackAfterACommand_data() {
            return [
                { tag: "Select", text: "mars", button: "selectButton" },
                { tag: "Point At", text: "mars", button: "pointAtButton" },
                { tag: "Go To", text: "mars", button: "goToButton" },
                { tag: "Show/Hide", text: "mars", button: "showHideButton" },
                { tag: "ResMap", text: "camera map", button: "resMapButton" },
                { tag: "Boresight", text: "probe camera", button: "boresightButton" }
            ]
        }

        function test_keysGoBackAfterACommand(data) {
            panel.show()
            type(data.text)
            verify(input.activeFocus)
            mouseClick(findChild(panel, data.button))
            verify(!input.activeFocus)
            compare(panel.state, "visible")
        }

        function test_buttons() {
            panel.show()
            type("mars")
            mouseClick(findChild(panel, "selectButton"))
            compare(universeView.getSelectedBody().name, "Mars")
            verify(!panelScene.cameraActionRunning())

            universeView.setSelectedBody(null)
            mouseClick(findChild(panel, "pointAtButton"))
            compare(universeView.getSelectedBody().name, "Mars")
            verify(panelScene.cameraActionRunning())

            panelScene.reset()
            type("mars")
            mouseClick(findChild(panel, "goToButton"))
            compare(universeView.getSelectedBody().name, "Mars")
            verify(panelScene.cameraActionRunning())

            mouseClick(findChild(panel, "showHideButton"))
            verify(!panelScene.bodyVisible("Mars"))
            mouseClick(findChild(panel, "showHideButton"))
            verify(panelScene.bodyVisible("Mars"))

            type("Earth")
            mouseClick(findChild(panel, "descriptionButton"))
            compare(universeView.getSelectedBody().name, "Earth")
            compare(infoSpy.count, 1)

            type("camera map")
            mouseClick(findChild(panel, "resMapButton"))
            compare(legendSpy.count, 1)
            compare(legendSpy.signalArguments[0][0].name, "Camera Map")

            type("Probe Camera")
            var tags = panelScene.visualizerTags("Probe Camera").length
            mouseClick(findChild(panel, "boresightButton"))
            compare(universeView.getSelectedBody().name, "Probe Camera")
            verify(panelScene.visualizerTags("Probe Camera").length > tags)
        }
    }
}
