import QtQuick 2.3
import QtTest 1.1

// The panel document's reactions that need an observation, sensors or
// arrows: the find panel's resolution legend, the body menu's sensor list
// and the distance and angle read-outs open together.
Rectangle {
    id: page
    width: 1280
    height: 800
    color: "black"

    Loader {
        id: document
        anchors.fill: parent
        source: "qrc:/main.qml"
    }

    TestCase {
        name: "DocumentReadouts"
        when: windowShown

        function cleanup() {
            universeView.setSelectedBody(null)
            findChild(document.item, "resolutionLegend").hide()
            findChild(document.item, "sensorList").hide()
            findChild(document.item, "distancePanel").hide()
            findChild(document.item, "anglePanel").hide()
        }

        // Shown without being enabled, as the document shows it; only with a body selected.
        function test_resolutionLegend_data() {
            return [
                { tag: "a body selected", selected: "Probe", shown: true },
                { tag: "nothing selected", selected: "", shown: false }
            ]
        }

        function test_resolutionLegend(data) {
            if (data.selected)
                universeView.setSelectedBody(universeCatalog.lookupBody(data.selected))
            var legend = findChild(document.item, "resolutionLegend")
            findChild(document.item, "searchBox").showResLegend(universeCatalog.lookupBody("Camera Map"))
            compare(legend.state, data.shown ? "visible" : "")
            verify(!legend.enabled)
            if (data.shown) {
                compare(legend.title, "Altitude")
                tryCompare(legend, "opacity", 1, 60000)
                compare(legend.x + legend.width, page.width - 30)
                compare(legend.y + legend.height, page.height - 30)
            }
        }

        function test_sensorListFromTheBodyMenu() {
            var list = findChild(document.item, "sensorList")
            findChild(document.item, "contextMenu").showSensors(universeCatalog.lookupBody("Probe"))
            verify(list.visible)
            verify(list.enabled)
            compare(list.opacity, 1)
            compare(list.numBodies, 2)
            compare(list.y, 30)
            compare(list.x + list.width / 2, page.width / 2)
        }

        function openReadout(name) {
            var probe = universeCatalog.lookupBody("Probe")
            if (name === "distancePanel") {
                findChild(document.item, "contextMenu").showDistancePanel(probe,
                    universeCatalog.lookupBody("Earth"), false)
            } else {
                findChild(document.item, "vectorMenu").showAngle(probe, panelScene.arrow("Probe", "x"), "x",
                    panelScene.arrow("Probe", "y"), "y")
            }
            var panel = findChild(document.item, name)
            compare(panel.state, "visible")
            return panel
        }

        // Dragged as far as the pointer goes, a read-out keeps its title bar
        // and a part a user can grab inside the page, also when the page
        // narrows; chosen again while open, it comes wholly into view.
        // A drag of the page by (dx, dy) from (x, y) whose first step
        // crosses the drag threshold, which a drag leaves out, whichever way.
        function drag(x, y, dx, dy) {
            var step = 12
            mousePress(page, x, y)
            mouseMove(page, x + (dx > 0 ? step : dx < 0 ? -step : 0), y + (dy > 0 ? step : dy < 0 ? -step : 0))
            mouseMove(page, x + dx, y + dy)
            mouseRelease(page, x + dx, y + dy)
        }

        function test_readoutKeepsAPartToGrabInsideThePage_data() {
            return [
                { tag: "distance", name: "distancePanel" },
                { tag: "angle", name: "anglePanel" }
            ]
        }

        function test_readoutKeepsAPartToGrabInsideThePage(data) {
            panelScene.reset()
            panelScene.addFixedArrow("Probe", "x", 1, 0, 0)
            panelScene.addFixedArrow("Probe", "y", 0, 1, 0)
            var panel = openReadout(data.name)
            tryCompare(panel, "opacity", 1, 60000)
            var grabbable = 100
            var titleHeight = 36

            drag(panel.x + 200, panel.y + 60, page.width, page.height)
            compare(panel.x, page.width - grabbable)
            compare(panel.y, page.height - titleHeight)
            // Grabbed by what is left, it follows the pointer again (less
            // the drag threshold, which the first step crosses).
            drag(page.width - grabbable / 2, page.height - titleHeight / 2, -300, -200)
            fuzzyCompare(panel.x, page.width - grabbable - 300, 15)
            fuzzyCompare(panel.y, page.height - titleHeight - 200, 15)

            drag(panel.x + 200, panel.y + 60, -page.width, -page.height)
            compare(panel.x, grabbable - panel.width)
            compare(panel.y, 0)

            openReadout(data.name)
            compare(panel.x, 0)
            compare(panel.y, 0)
            // The same place as before, chosen while it was in view.
            openReadout(data.name)
            compare(panel.x, 0)

            drag(panel.x + 200, panel.y + 60, page.width, 0)
            compare(panel.x, page.width - grabbable)
            var wide = page.width
            page.width = 900
            tryCompare(panel, "x", 900 - grabbable, 60000)
            compare(panel.y, 0)
            page.width = wide
            compare(panel.x, 900 - grabbable)

            // Its close icon, 8 pixels in from the right, stays in the part
            // left inside on the left.
            drag(panel.x + 50, panel.y + 60, -page.width, 0)
            compare(panel.x, grabbable - panel.width)
            mouseClick(page, panel.x + panel.width - 18, panel.y + 18)
            compare(panel.state, "")
        }

        // A menu or read-out about a body that leaves the scene (its catalog
        // unloaded) closes, as a click outside would close it; one about
        // other bodies stays open.
        function test_panelsAboutABodyThatLeavesTheSceneClose() {
            panelScene.reset()
            panelScene.addFixedArrow("Relay", "x", 1, 0, 0)
            panelScene.addFixedArrow("Relay", "y", 0, 1, 0)
            var relay = universeCatalog.lookupBody("Relay")
            universeView.setSelectedBody(relay)
            var bodyMenu = findChild(document.item, "contextMenu")
            var vectorMenu = findChild(document.item, "vectorMenu")
            vectorMenu.show(400, 100, panelScene.arrow("Relay", "x"), "x")
            bodyMenu.show(100, 100, relay)
            vectorMenu.showAngle(relay, panelScene.arrow("Relay", "x"), "x", panelScene.arrow("Relay", "y"), "y")
            bodyMenu.showExposure(relay)
            bodyMenu.showDistancePanel(universeCatalog.lookupBody("Probe"), universeCatalog.lookupBody("Earth"), false)
            var closing = [bodyMenu, vectorMenu, findChild(document.item, "anglePanel"),
                findChild(document.item, "geigerCounter")]
            var distance = findChild(document.item, "distancePanel")
            for (var i = 0; i < closing.length; ++i)
                compare(closing[i].state, "visible", closing[i].objectName)
            compare(distance.state, "visible")

            panelScene.takeOutOfScene("Relay")
            for (var j = 0; j < closing.length; ++j)
                tryCompare(closing[j], "state", "", 60000, closing[j].objectName)
            compare(distance.state, "visible")
            panelScene.bringBackIntoScene("Relay")
            closing[3].hide()
        }

        // An arrow toward a body that leaves the scene goes with it: its menu
        // and the angle read-out that measures it close, and it is the
        // selected arrow no more.
        function test_panelsAboutAnArrowTowardABodyThatLeavesClose() {
            panelScene.reset()
            panelScene.addFixedArrow("Probe", "x", 1, 0, 0)
            var probe = universeCatalog.lookupBody("Probe")
            panelScene.addDirectionArrow("Probe", "Relay direction", "Relay")
            verify(panelScene.selectArrow("Relay direction"))
            compare(universeView.getSelectedVisualizerName(), "Relay direction")
            var vectorMenu = findChild(document.item, "vectorMenu")
            var angle = findChild(document.item, "anglePanel")
            var toRelay = panelScene.arrow("Probe", "Relay direction")
            vectorMenu.show(400, 100, toRelay, "Relay direction")
            vectorMenu.showAngle(probe, panelScene.arrow("Probe", "x"), "x", toRelay, "Relay direction")
            compare(vectorMenu.state, "visible")
            compare(angle.state, "visible")

            panelScene.takeOutOfScene("Relay")
            tryCompare(vectorMenu, "state", "", 60000)
            tryCompare(angle, "state", "", 60000)
            compare(universeView.getSelectedVisualizerName(), "")
            verify(!probe.hasVisualizer("Relay direction"))
            panelScene.bringBackIntoScene("Relay")
        }

        // The sensor list keeps the sensors still in the scene, and closes
        // when its spacecraft leaves it.
        function test_sensorListAfterBodiesLeaveTheScene() {
            panelScene.reset()
            var list = findChild(document.item, "sensorList")
            var rows = findChild(list, "sensorList").model
            findChild(document.item, "contextMenu").showSensors(universeCatalog.lookupBody("Probe"))
            compare(rows.count, 2)

            panelScene.takeOutOfScene("Probe Camera")
            tryCompare(rows, "count", 1, 60000)
            compare(rows.get(0).name, "Probe Spectrometer")
            compare(list.state, "visible")
            panelScene.takeOutOfScene("Probe")
            tryCompare(list, "state", "", 60000)
            panelScene.bringBackIntoScene("Probe")
            panelScene.bringBackIntoScene("Probe Camera")
            panelScene.reset()
        }

        // Open together, the distance and angle read-outs lie one above the
        // other, centred above the page's bottom, whichever opened first.
        function test_distanceAndAngleOpenTogether_data() {
            return [
                { tag: "angle after distance", first: "distancePanel", second: "anglePanel" },
                { tag: "distance after angle", first: "anglePanel", second: "distancePanel" }
            ]
        }

        function test_distanceAndAngleOpenTogether(data) {
            panelScene.reset()
            panelScene.addFixedArrow("Probe", "x", 1, 0, 0)
            panelScene.addFixedArrow("Probe", "y", 0, 1, 0)
            var first = openReadout(data.first)
            compare(first.x + first.width / 2, page.width / 2)
            compare(first.y + first.height, page.height - 30)
            var second = openReadout(data.second)
            compare(first.y + first.height, page.height - 30, "the first stays")
            compare(second.x, first.x)
            compare(second.y + second.height, first.y - 10)
            if (data.second === "anglePanel") {
                compare(findChild(second, "secondLine").text, "Angle: 90.000\u00b0 (1.570796 rad)")
                document.item.setActivePanel("")
                tryCompare(findChild(document.item, "intro"), "opacity", 0, 60000)
                tryCompare(second, "opacity", 1, 60000)
                tryCompare(first, "opacity", 1, 60000)
                grabImage(page).save(panelScene.screenshotPath("distance_and_angle_panels"))
            }
            // Opened again over the first, the second keeps its place; closed
            // and opened alone, it takes the place at the bottom.
            openReadout(data.second)
            compare(second.y + second.height, first.y - 10)
            first.hide()
            second.hide()
            openReadout(data.second)
            compare(second.y + second.height, page.height - 30)
        }
    }
}
