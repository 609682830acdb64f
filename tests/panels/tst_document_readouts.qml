import QtQuick 2.3
import QtTest 1.1

// The panel document's reactions that need an observation and sensors: the
// find panel's resolution legend and the body menu's sensor list.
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
    }
}
