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

    SignalSpy { id: angleSpy; signalName: "showAngle" }

    // As the panel document does: a right click on an arrow opens its menu.
    Connections {
        target: universeView
        function onVectorMenuTriggered(x, y, visualizer, name) {
            if (test.menu)
                test.menu.show(x, y, visualizer, name)
        }
    }

    TestCase {
        id: test
        name: "VectorContextMenu"
        when: windowShown

        property var menu: null

        function init() {
            panelScene.reset()
            panelScene.addFixedArrow("Probe", "arrow A", 1, 0, 0)
            panelScene.addFixedArrow("Probe", "arrow B", 0, 1, 0)
            panelScene.addFixedArrow("Probe", "Anti-arrow A", 1, 0, 0, true)
            // The menu opens on arrows of the selected body.
            universeView.setSelectedBody(universeCatalog.lookupBody("Probe"))
            menu = createTemporaryObject(Qt.createComponent("qrc:/VectorContextMenu.qml"), page)
            verify(menu !== null)
            angleSpy.target = menu
            angleSpy.clear()
        }

        function open(tag) {
            menu.show(30, 40, panelScene.arrow("Probe", tag), tag)
        }

        function rows() {
            var model = findChild(menu, "entryList").model
            var result = []
            for (var i = 0; i < model.count; ++i)
                result.push(model.get(i).action + "|" + model.get(i).labelText)
            return result
        }

        function clickEntry(action) {
            var all = rows()
            var index = -1
            for (var i = 0; i < all.length; ++i) {
                if (all[i].split("|")[0] === action)
                    index = i
            }
            verify(index >= 0, action + " is not in the menu")
            mouseClick(menu, 100, 10 + 40 + index * menu.rowHeight + (menu.rowHeight - 3) / 2)
            compare(menu.state, "")
        }

        function test_entries_data() {
            return [
                { tag: "nothing selected", selected: "", clicked: "arrow A",
                  rows: ["lookAlong|Look Along ", "lookOpposite|Look Opposite ", "antiVector|Show Anti-Vector ",
                         "hide|Hide ", "properties|Set Properties... "] },
                { tag: "another arrow selected", selected: "arrow B", clicked: "arrow A",
                  rows: ["angle|Angle To arrow B", "lookAlong|Look Along ", "lookOpposite|Look Opposite ",
                         "antiVector|Show Anti-Vector ", "hide|Hide ", "properties|Set Properties... "] },
                { tag: "the selected arrow itself", selected: "arrow B", clicked: "arrow B",
                  rows: ["lookAlong|Look Along ", "lookOpposite|Look Opposite ", "antiVector|Show Anti-Vector ",
                         "hide|Hide ", "properties|Set Properties... "] },
                { tag: "a reversed copy", selected: "arrow B", clicked: "Anti-arrow A",
                  rows: ["angle|Angle To arrow B", "lookAlong|Look Along ", "lookOpposite|Look Opposite ",
                         "hide|Hide ", "properties|Set Properties... "] }
            ]
        }

        function test_entries(data) {
            if (data.selected !== "")
                verify(panelScene.selectArrow(data.selected))
            open(data.clicked)
            compare(rows(), data.rows)
            compare(menu.selectionName, data.clicked)
            compare(menu.targetVisualizerName, data.selected)
            compare(menu.height, data.rows.length * menu.rowHeight + 55)
        }

        // Arrows' names show on one line, quoted as every name is: in the
        // title and in the entry of the angle to the selected arrow, which
        // the menu is wide enough to show whole.
        function test_namesShowOnOneLineAndWhole() {
            var selected = "Lunar\nProbe direction toward the Lunar Reconnaissance Orbiter"
            var clicked = "Probe \u202eEarth direction"
            panelScene.addFixedArrow("Probe", selected, 1, 0, 0)
            panelScene.addFixedArrow("Probe", clicked, 0, 1, 0)
            verify(panelScene.selectArrow(selected))
            open(clicked)
            compare(findChild(menu, "title").text, "Probe \\u202eEarth direction")
            var angle = "Angle To " + "Lunar\\nProbe direction toward the Lunar Reconnaissance Orbiter".substring(0, 60)
                + "..."
            compare(rows()[0], "angle|" + angle)
            var label = findChild(findChild(menu, "entryList").contentItem, "label")
            compare(label.text, angle)
            verify(!label.truncated)
            verify(label.mapToItem(menu, label.implicitWidth, 0).x <= menu.width - 10)
            tryCompare(menu, "opacity", 1, 60000)
            grabImage(menu).save(panelScene.screenshotPath("vector-menu-quoted-names"))
        }

        // The menu is as wide as its title needs, and no wider, the arrow's
        // name quoted, above entries far shorter: the name reads whole inside
        // the frame.
        function test_wideEnoughForItsTitle() {
            var clicked = "Line\nBreak Probe direction of the Orbiter"
            panelScene.addFixedArrow("Probe", clicked, 0, 0, 1)
            open(clicked)
            var title = findChild(menu, "title")
            compare(title.text, "Line\\nBreak Probe direction of the Orbiter")
            verify(!title.truncated)
            var titleEnd = title.mapToItem(menu, title.implicitWidth, 0).x
            verify(titleEnd <= menu.width - 10, "the title reads to " + titleEnd + " of " + menu.width)
            verify(titleEnd > menu.width - 11, "the title reads to " + titleEnd + " of " + menu.width)
            verify(menu.width < page.width, menu.width)
        }

        function test_angleToTheSelectedArrow() {
            verify(panelScene.selectArrow("arrow B"))
            open("arrow A")
            tryCompare(menu, "opacity", 1, 60000)
            grabImage(menu).save(panelScene.screenshotPath("vector-menu"))
            clickEntry("angle")
            compare(angleSpy.count, 1)
            var args = angleSpy.signalArguments[0]
            compare(args[0].name, "Probe")
            compare(args[2], "arrow A")
            compare(args[4], "arrow B")
            compare(args[1].direction(args[0], 0), [1, 0, 0])
            compare(args[3].direction(args[0], 0), [0, 1, 0])
        }

        function test_actions() {
            var before = panelScene.visualizerTags("Probe").length
            open("arrow A")
            clickEntry("antiVector")
            compare(panelScene.visualizerTags("Probe").length, before + 1)

            open("arrow B")
            clickEntry("hide")
            verify(!panelScene.visualizerVisible("Probe", "arrow B"))

            open("arrow A")
            clickEntry("properties")
            verify(panelScene.vectorDialogVisible())

            panelScene.reset()
            panelScene.addFixedArrow("Probe", "arrow A", 1, 0, 0)
            universeView.setSelectedBody(universeCatalog.lookupBody("Probe"))
            open("arrow A")
            clickEntry("lookAlong")
            verify(panelScene.cameraActionRunning())

            panelScene.reset()
            panelScene.addFixedArrow("Probe", "arrow A", 1, 0, 0)
            universeView.setSelectedBody(universeCatalog.lookupBody("Probe"))
            open("arrow A")
            clickEntry("lookOpposite")
            verify(panelScene.cameraActionRunning())
        }

        function test_rightClickInTheView() {
            verify(panelScene.selectArrow("arrow B"))
            verify(panelScene.rightClickArrow("arrow A"))
            compare(menu.state, "visible")
            compare(menu.selectionName, "arrow A")
            compare(menu.targetVisualizerName, "arrow B")
            compare(rows()[0], "angle|Angle To arrow B")
            compare(menu.selection.direction(universeView.getSelectedBody(), 0), [1, 0, 0])
        }

        // Escape closes the menu and runs none of its entries.
        function test_escapeClosesTheMenu() {
            open("arrow A")
            keyClick(Qt.Key_Escape)
            compare(menu.state, "")
            verify(!findChild(menu, "dismissArea").enabled)
            verify(panelScene.visualizerVisible("Probe", "arrow A"))
            verify(!panelScene.cameraActionRunning())
        }

        function test_clickOutsideRunsNothing() {
            open("arrow A")
            mouseClick(page, 700, 650)
            compare(menu.state, "")
            verify(!findChild(menu, "dismissArea").enabled)
            verify(panelScene.visualizerVisible("Probe", "arrow A"))
            verify(!panelScene.vectorDialogVisible())
            verify(!panelScene.cameraActionRunning())
        }
    }
}
