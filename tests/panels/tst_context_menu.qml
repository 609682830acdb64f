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

    // Under the menu, as the document's page area is: the clicks the menu
    // lets through to the view.
    MouseArea {
        id: underneath
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        property var buttons: []
        onClicked: buttons = buttons.concat([mouse.button])
    }

    // A field that has the keys before a menu opens.
    TextInput {
        id: typing
        objectName: "typing"
        x: 600
        y: 10
        width: 150
        color: "white"
    }

    // As the panel document does: a right click on a body opens its menu.
    Connections {
        target: universeView
        function onContextMenuTriggered(x, y, body) {
            if (test.menu)
                test.menu.show(x, y, body)
        }
    }

    // A page of a width of its own for a menu.
    Component { id: pageOfWidth; Item {} }

    SignalSpy { id: distanceSpy; signalName: "showDistancePanel" }
    SignalSpy { id: infoSpy; signalName: "showInfo" }
    SignalSpy { id: propertiesSpy; signalName: "showProperties" }
    SignalSpy { id: exposureSpy; signalName: "showExposure" }
    SignalSpy { id: sensorsSpy; signalName: "showSensors" }

    TestCase {
        id: test
        name: "ContextMenu"
        when: windowShown

        property var menu: null

        function init() {
            panelScene.reset()
            menu = createTemporaryObject(Qt.createComponent("qrc:/ContextMenu.qml"), page)
            verify(menu !== null)
            var spies = [distanceSpy, infoSpy, propertiesSpy, exposureSpy, sensorsSpy]
            for (var i = 0; i < spies.length; ++i) {
                spies[i].target = menu
                spies[i].clear()
            }
        }

        function body(name) {
            return universeCatalog.lookupBody(name)
        }

        function select(name) {
            universeView.setSelectedBody(name === "" ? null : body(name))
        }

        function open(clicked, selected) {
            select(selected)
            menu.show(20, 20, body(clicked))
        }

        function rows() {
            var model = findChild(menu, "entryList").model
            var result = []
            for (var i = 0; i < model.count; ++i) {
                var entry = model.get(i)
                result.push([entry.action, entry.labelText, entry.checked])
            }
            return result
        }

        function indexOf(action) {
            var all = rows()
            for (var i = 0; i < all.length; ++i) {
                if (all[i][0] === action)
                    return i
            }
            return -1
        }

        // Clicks the entry as the user does: the pointer over its row.
        function clickEntry(action) {
            var index = indexOf(action)
            verify(index >= 0, action + " is not in the menu")
            mouseClick(menu, 100, 5 + 40 + index * menu.rowHeight + (menu.rowHeight - 3) / 2)
            compare(menu.state, "")
        }

        function run(clicked, selected, action) {
            open(clicked, selected)
            clickEntry(action)
        }

        function test_entries_data() {
            return [
                { tag: "Sun with Earth selected", clicked: "Sun", selected: "Earth",
                  present: [["earth", "Earth Direction", false], ["distance", "Distance to Earth", false],
                            ["grid", "Long/Lat Grid", false], ["terminator", "Terminator", false]],
                  absent: ["sun", "direction", "altitude", "sensors", "exposure"] },
                { tag: "the selected body itself", clicked: "Earth", selected: "Earth",
                  present: [["sun", "Sun Direction", false], ["intermediateframe", "Intermediate Frame", false]],
                  absent: ["earth", "direction", "distance", "altitude"] },
                { tag: "a spacecraft with a planet selected", clicked: "Probe", selected: "Earth",
                  present: [["distance", "Distance to Earth", false], ["altitude", "Altitude above Earth", false],
                            ["sensors", "Show Sensors", false], ["exposure", "Show Gieger Counter", false]],
                  absent: ["grid", "terminator", "direction", "intermediateframe"] },
                { tag: "a spacecraft with a spacecraft selected", clicked: "Probe", selected: "Relay",
                  present: [["distance", "Distance to Relay", false], ["direction", "Relay Direction", false]],
                  absent: ["altitude"] },
                { tag: "a planet with a planet selected", clicked: "Mars", selected: "Earth",
                  present: [["distance", "Distance to Earth", false]],
                  absent: ["altitude", "sensors", "exposure"] },
                { tag: "a spacecraft without radiation, nothing selected", clicked: "Relay", selected: "",
                  present: [["sensors", "Show Sensors", false]],
                  absent: ["distance", "altitude", "direction", "exposure"] },
                { tag: "check marks", clicked: "Earth", selected: "Mars", prepare: true,
                  present: [["icrf", "ICRF", true], ["intermediateframe", "Intermediate Frame", true],
                            ["bodyfixedframe", "Body Fixed Frame", true], ["velocity", "Velocity Direction", true],
                            ["sun", "Sun Direction", true], ["direction", "Mars Direction", true],
                            ["plot", "Trajectory", true], ["grid", "Long/Lat Grid", true],
                            ["terminator", "Terminator", true], ["spiceframes", "Spice Frames...", false]],
                  absent: ["earth"] }
            ]
        }

        function test_entries(data) {
            if (data.prepare) {
                var earth = body("Earth")
                earth.setVisualizer("ICRF: Z", universeView.createInertialFrameVisualizer(earth, "ICRF", "Z"))
                earth.setVisualizer("Intermediate: Y", universeView.createIntermediateFrameVisualizer(earth, "Y"))
                earth.setVisualizer("Body Fixed: X", universeView.createBodyFixedFrameVisualizer(earth, "X"))
                earth.setVisualizer("Velocity direction", universeView.createVelocityArrowVisualizer(earth))
                earth.setVisualizer("Sun direction", universeView.createBodyDirectionVisualizer(earth, body("Sun")))
                earth.setVisualizer("Mars direction", universeView.createBodyDirectionVisualizer(earth, body("Mars")))
                earth.setVisualizer("sun terminator", universeView.createViewEllipseVisualizer(earth, body("Sun")))
                earth.longLatGrid = true
                universeView.plotTrajectory(earth)
            }
            open(data.clicked, data.selected)
            var all = rows()
            for (var i = 0; i < data.present.length; ++i) {
                var index = indexOf(data.present[i][0])
                verify(index >= 0, data.present[i][0] + " missing")
                compare(all[index], data.present[i])
            }
            for (var j = 0; j < data.absent.length; ++j)
                compare(indexOf(data.absent[j]), -1, data.absent[j] + " present")
            compare(menu.height, all.length * menu.rowHeight + 55)
            if (data.prepare) {
                // The check mark is drawn on checked rows only.
                tryCompare(menu, "opacity", 1, 60000)
                var shot = grabImage(menu)
                shot.save(panelScene.screenshotPath("context-menu-checked"))
                compare(brightPixelsOfMark(shot, indexOf("icrf")) > 8, true)
                compare(brightPixelsOfMark(shot, indexOf("description")), 0)
            }
        }

        // Light pixels where the row's 12 × 12 check mark is drawn.
        function brightPixelsOfMark(shot, index) {
            var top = 5 + 40 + index * menu.rowHeight + (menu.rowHeight - 3 - 12) / 2
            var count = 0
            for (var y = Math.floor(top); y < top + 12; ++y) {
                for (var x = 5; x < 17; ++x) {
                    if (shot.pixel(x, y).g > 0.6)
                        ++count
                }
            }
            return count
        }

        function test_entriesInOrder() {
            var children = menu.children.length
            open("Probe", "Earth")
            var labels = rows().map(function(row) { return row[0] + "|" + row[1] })
            compare(labels, [
                "pointat|Point At", "goto|Go To", "center|Set As Center", "fixcenter|Set As Fixed Center",
                "track|Track", "none| ", "icrf|ICRF", "bodyfixedframe|Body Fixed Frame",
                "spiceframes|Spice Frames...", "none| ", "velocity|Velocity Direction", "sun|Sun Direction",
                "earth|Earth Direction", "none| ", "distance|Distance to Earth",
                "altitude|Altitude above Earth", "none| ", "plot|Trajectory", "none| ",
                "description|Show Description", "sensors|Show Sensors", "exposure|Show Gieger Counter",
                "properties|Show Properties"])
            compare(menu.selectionName, "Probe")
            compare(menu.targetBodyName, "Earth")
            compare(menu.x, 20)
            compare(menu.y, 20)
            verify(menu.rowHeight > 15)
            compare(menu.height, 23 * menu.rowHeight + 55)
            // The text that measured the rows is gone again.
            wait(0)
            compare(menu.children.length, children)

            tryCompare(menu, "opacity", 1, 60000)
            // The pointer picks the entry under it, 40 pixels of header above the rows.
            var list = findChild(menu, "entryList")
            mouseMove(menu, 100, 5 + 40 + 6 * menu.rowHeight + 2)
            compare(list.currentIndex, 6)
            mouseMove(menu, 100, 5 + 20)
            compare(list.currentIndex, -1)
            mouseMove(menu, 100, 5 + 40 + 10 * menu.rowHeight + 2)
            compare(list.currentIndex, 10)
            wait(100)
            var shot = grabImage(menu)
            shot.save(panelScene.screenshotPath("context-menu"))
            // The header's white name over the frame, the frame's grey ground below the last row.
            verify(shot.red(12, 20) > 200 || shot.red(14, 22) > 200 || shot.red(16, 18) > 200)
            var ground = shot.pixel(100, menu.height - 8)
            verify(Math.abs(ground.r * 255 - 0x30 * 0.7) <= 3, "ground " + ground)
        }

        // The labels shown, each as [its text, whether it is elided, its
        // right end in the menu, the end of its text in the menu].
        function shownLabels() {
            var rowItems = findChild(menu, "entryList").contentItem.children
            var labels = []
            for (var i = 0; i < rowItems.length; ++i) {
                var label = findChild(rowItems[i], "label")
                if (label && label.visible) {
                    var place = label.mapToItem(menu, 0, 0)
                    labels.push([label.text, label.truncated, place.x + label.width, place.x + label.implicitWidth])
                }
            }
            return labels
        }

        // The menu is as wide as its entries need, 200 pixels at least: each
        // label shows whole, its text ending inside the frame, on pages 800
        // and 1,280 pixels wide, for a selected body whose name is long or is
        // cut at 60 characters. Only a page narrower than that makes the
        // menu narrower, the longest labels then elided in the middle.
        function test_wideEnoughForItsEntries_data() {
            var longName = "Lunar Reconnaissance Orbiter Narrow Angle Camera Left Lens Unit Two"
            return [
                { tag: "800", page: 800, selected: "Probe Camera" },
                { tag: "1280", page: 1280, selected: "Probe Camera" },
                { tag: "800, a name cut at 60", page: 800, selected: longName },
                { tag: "1280, a name cut at 60", page: 1280, selected: longName },
                { tag: "a page narrower than the entries", page: 300, selected: longName }
            ]
        }

        function test_wideEnoughForItsEntries(data) {
            var pageItem = createTemporaryObject(pageOfWidth, page, { "width": data.page, "height": 700 })
            menu = createTemporaryObject(Qt.createComponent("qrc:/ContextMenu.qml"), pageItem)
            if (data.selected !== "Probe Camera")
                panelScene.addPoint(data.selected, "Earth")
            open("Probe", data.selected)
            verify(indexOf("distance") >= 0)
            if (data.page < 400)
                compare(menu.width, data.page)
            else
                verify(menu.width >= 200 && menu.width < data.page, menu.width)
            var labels = shownLabels()
            verify(labels.length > 10)
            for (var i = 0; i < labels.length; ++i) {
                var label = labels[i]
                compare(label[1], data.page < menu.width + 1 && label[3] > label[2], label[0] + " elided")
                verify(label[2] <= menu.width - 10, label[0] + " ends at " + label[2] + " of " + menu.width)
                if (!label[1])
                    verify(label[3] <= menu.width - 10, label[0] + " reads to " + label[3] + " of " + menu.width)
            }
            tryCompare(menu, "opacity", 1, 60000)
            grabImage(menu).save(panelScene.screenshotPath("context-menu-" + data.tag.replace(/[^a-z0-9]/g, "-")))
        }

        // The menu is as wide as its title needs too, and no wider: the
        // clicked body's name, quoted (its line break as the code), reads
        // whole above entries far shorter, ending inside the frame as the
        // labels do, on pages 800 and 1,280 pixels wide. Only a page narrower
        // than the title makes the menu narrower, as wide as the page, the
        // title then elided.
        function test_wideEnoughForItsTitle_data() {
            return [
                { tag: "800", page: 800 },
                { tag: "1280", page: 1280 },
                { tag: "a page narrower than the title", page: 300 }
            ]
        }

        function test_wideEnoughForItsTitle(data) {
            var name = "Line\nBreak Probe of the Lunar Orbiter"
            var pageItem = createTemporaryObject(pageOfWidth, page, { "width": data.page, "height": 700 })
            menu = createTemporaryObject(Qt.createComponent("qrc:/ContextMenu.qml"), pageItem)
            panelScene.addPoint(name, "Earth")
            open(name, "")
            var title = findChild(menu, "title")
            compare(title.text, "Line\\nBreak Probe of the Lunar Orbiter")
            var titleEnd = title.mapToItem(menu, title.implicitWidth, 0).x
            if (data.page < 400) {
                compare(menu.width, data.page)
                verify(title.truncated)
            } else {
                verify(menu.width > 200 && menu.width < data.page, menu.width)
                verify(!title.truncated)
                verify(titleEnd <= menu.width - 10, "the title reads to " + titleEnd + " of " + menu.width)
                verify(titleEnd > menu.width - 11, "the title reads to " + titleEnd + " of " + menu.width)
            }
            tryCompare(menu, "opacity", 1, 60000)
            grabImage(menu).save(panelScene.screenshotPath("context-menu-title-" + data.tag.replace(/[^a-z0-9]/g, "-")))
        }

        function test_frameAxes_data() {
            return [
                { tag: "ICRF", action: "icrf", prefix: "ICRF: " },
                { tag: "intermediate", action: "intermediateframe", prefix: "Intermediate: " },
                { tag: "body fixed", action: "bodyfixedframe", prefix: "Body Fixed: " }
            ]
        }

        function test_frameAxes(data) {
            var earth = body("Earth")
            // Only a reversed axis shown: the three axes are added.
            earth.setVisualizer(data.prefix + "-Y", universeView.createVelocityArrowVisualizer(earth))
            run("Earth", "", data.action)
            var axes = ["X", "Y", "Z"]
            for (var i = 0; i < axes.length; ++i)
                verify(earth.hasVisualizer(data.prefix + axes[i]), axes[i])
            verify(earth.hasVisualizer(data.prefix + "-Y"))

            earth.setVisualizer(data.prefix + "-X", universeView.createVelocityArrowVisualizer(earth))
            run("Earth", "", data.action)
            var all = ["X", "Y", "Z", "-X", "-Y", "-Z"]
            for (var j = 0; j < all.length; ++j)
                verify(!earth.hasVisualizer(data.prefix + all[j]), all[j])
        }

        function test_arrows_data() {
            return [
                { tag: "velocity", clicked: "Earth", selected: "", action: "velocity", arrow: "Velocity direction" },
                { tag: "Sun", clicked: "Earth", selected: "", action: "sun", arrow: "Sun direction" },
                { tag: "Earth", clicked: "Mars", selected: "", action: "earth", arrow: "Earth direction" },
                { tag: "selected body", clicked: "Earth", selected: "Mars", action: "direction", arrow: "Mars direction" }
            ]
        }

        function test_arrows(data) {
            var clicked = body(data.clicked)
            run(data.clicked, data.selected, data.action)
            verify(clicked.hasVisualizer(data.arrow))
            clicked.setVisualizer("Anti-" + data.arrow, universeView.createVelocityArrowVisualizer(clicked))
            run(data.clicked, data.selected, data.action)
            verify(!clicked.hasVisualizer(data.arrow))
            verify(!clicked.hasVisualizer("Anti-" + data.arrow))
        }

        function test_terminatorGridAndPlot() {
            var earth = body("Earth")
            run("Earth", "", "terminator")
            verify(earth.hasVisualizer("sun terminator"))
            run("Earth", "", "terminator")
            verify(!earth.hasVisualizer("sun terminator"))

            run("Earth", "", "grid")
            verify(earth.longLatGrid)
            run("Earth", "", "grid")
            verify(!earth.longLatGrid)

            var probe = body("Probe")
            run("Probe", "Earth", "plot")
            verify(universeView.hasTrajectoryPlots(probe))
            compare(universeView.getSelectedBody().name, "Probe")
            run("Probe", "Earth", "plot")
            verify(!universeView.hasTrajectoryPlots(probe))
        }

        function test_panelRequests_data() {
            return [
                { tag: "distance", action: "distance", spy: distanceSpy, args: ["Probe", "Earth", false], selects: false },
                { tag: "altitude", action: "altitude", spy: distanceSpy, args: ["Probe", "Earth", true], selects: false },
                { tag: "description", action: "description", spy: infoSpy, args: [], selects: true },
                { tag: "properties", action: "properties", spy: propertiesSpy, args: [], selects: true },
                { tag: "exposure", action: "exposure", spy: exposureSpy, args: ["Probe"], selects: false },
                { tag: "sensors", action: "sensors", spy: sensorsSpy, args: ["Probe"], selects: false }
            ]
        }

        function test_panelRequests(data) {
            run("Probe", "Earth", data.action)
            compare(data.spy.count, 1)
            var args = data.spy.signalArguments[0]
            compare(args.length, data.args.length)
            for (var i = 0; i < args.length; ++i)
                compare(typeof data.args[i] === "string" ? args[i].name : args[i], data.args[i])
            compare(universeView.getSelectedBody().name, data.selects ? "Probe" : "Earth")
        }

        // Observer frames (SimulationSettings::ObserverFrame).
        readonly property int inertialFrame: 0
        readonly property int bodyFixedFrame: 1
        readonly property int lockedFrame: 3

        function test_cameraCommands() {
            run("Mars", "", "pointat")
            verify(panelScene.cameraActionRunning())

            panelScene.reset()
            run("Mars", "", "goto")
            compare(universeView.getSelectedBody().name, "Mars")
            verify(panelScene.cameraActionRunning())

            run("Mars", "", "center")
            compare(panelScene.observerCenterName(), "Mars")
            compare(panelScene.observerFrameMode(), inertialFrame)
            run("Earth", "", "fixcenter")
            compare(panelScene.observerCenterName(), "Earth")
            compare(panelScene.observerFrameMode(), bodyFixedFrame)
            run("Mars", "", "track")
            compare(panelScene.observerCenterName(), "Earth")
            compare(panelScene.observerFrameMode(), lockedFrame)

            run("Earth", "", "spiceframes")
            verify(panelScene.frameDialogVisible())
        }

        // A go-to or a plot that the view refuses for a body drawn nowhere
        // now leaves the selection, the camera and the plots as they were.
        function test_refusedCommandsChangeNothing_data() {
            return [
                { tag: "Go To past the body's data", t: 5e6, action: "goto" },
                { tag: "Go To past the body's lifetime", t: 2e9, action: "goto" },
                { tag: "Trajectory past the body's lifetime", t: 2e9, action: "plot" }
            ]
        }

        function test_refusedCommandsChangeNothing(data) {
            universeView.simulationTime = data.t
            run("Lander", "Earth", data.action)
            compare(universeView.getSelectedBody().name, "Earth")
            verify(!panelScene.cameraActionRunning())
            verify(!universeView.hasTrajectoryPlots(body("Lander")))
        }

        function test_rightClickInTheView() {
            select("Earth")
            verify(panelScene.rightClickBody("Mars"))
            compare(menu.state, "visible")
            compare(menu.selectionName, "Mars")
            compare(menu.targetBodyName, "Earth")
            verify(menu.x > 0 && menu.y > 0)
            var labels = rows().map(function(row) { return row[1] })
            verify(labels.indexOf("Distance to Earth") >= 0)
        }

        // A click outside the menu closes it: a left click goes no further,
        // a right click goes on to what lies under it, where the view opens
        // the menu of the body under the pointer.
        function test_clicksOutside_data() {
            return [
                { tag: "left", button: Qt.LeftButton, through: [] },
                { tag: "right", button: Qt.RightButton, through: [Qt.RightButton] }
            ]
        }

        function test_clicksOutside(data) {
            open("Earth", "Mars")
            underneath.buttons = []
            mouseClick(page, 700, 650, data.button)
            compare(menu.state, "")
            compare(underneath.buttons, data.through)
        }

        // While the menu is open the keys are its own; Escape closes it,
        // runs none of its entries, and gives the keys back to where they
        // were before it opened.
        function test_escapeClosesTheMenu() {
            typing.text = ""
            typing.forceActiveFocus()
            open("Earth", "Mars")
            verify(!typing.activeFocus)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Escape)
            compare(menu.state, "")
            verify(!findChild(menu, "dismissArea").enabled)
            verify(typing.activeFocus)
            compare(typing.text, "")
            compare(universeView.getSelectedBody().name, "Mars")
            verify(!panelScene.cameraActionRunning())
            verify(!body("Earth").icrfFrame)
        }

        function test_clickOutsideRunsNothing() {
            open("Earth", "Mars")
            var earth = body("Earth")
            mouseClick(page, 700, 650)
            compare(menu.state, "")
            verify(!findChild(menu, "dismissArea").enabled)
            verify(!findChild(menu, "entryList").enabled)
            compare(universeView.getSelectedBody().name, "Mars")
            verify(!earth.icrfFrame && !earth.velocityArrow && !earth.longLatGrid)
            verify(!panelScene.cameraActionRunning())
            tryCompare(menu, "opacity", 0, 60000)
        }
    }
}
