import QtQuick 2.3

// A fixed row of resolution colours with the largest, middle and smallest
// resolution of an observation's map; whoever places the legend gives it
// the map's scale.
PanelFrame {
    id: panel
    width: 400
    height: 90
    title: "Resolution Map"

    // Smallest and largest resolution of the map, km.
    property variant resolutionScale: [0, 0]

    function show(observation) {
        title = observation.displayName + " Resolution Map "
        var smallest = resolutionScale[0]
        var largest = resolutionScale[1]
        leftValue.text = String(largest)
        middleValue.text = String(largest + (smallest - largest) / 2)
        rightValue.text = String(smallest)
        state = "visible"
    }


    Row {
        id: swatches
        objectName: "swatches"
        x: 10
        y: 42
        Repeater {
            model: [
                [0.4, 0.0, 0.0], [0.3, 0.3, 0.0], [0.65, 0.65, 0.0], [1.0, 1.0, 0.0],
                [0.5, 1.0, 0.0], [0.0, 1.0, 0.0], [0.0, 1.0, 0.5], [0.0, 1.0, 1.0],
                [0.0, 0.0, 1.0], [0.5, 0.0, 1.0], [1.0, 0.0, 1.0]
            ]
            ColorCell {
                cellColor: Qt.rgba(modelData[0], modelData[1], modelData[2], 1)
            }
        }
    }

    Text {
        anchors.left: swatches.right
        anchors.leftMargin: 6
        anchors.verticalCenter: swatches.verticalCenter
        text: "km"
        font.family: "Arial"
        font.pixelSize: 14
        color: "#72c0ff"
    }

    Text {
        id: leftValue
        objectName: "leftValue"
        x: swatches.x
        y: swatches.y + swatches.height + 4
        font.family: "Arial"
        font.pixelSize: 14
        color: "#72c0ff"
    }

    Text {
        id: middleValue
        objectName: "middleValue"
        x: swatches.x + (swatches.width - width) / 2
        y: leftValue.y
        font.family: "Arial"
        font.pixelSize: 14
        color: "#72c0ff"
    }

    Text {
        id: rightValue
        objectName: "rightValue"
        x: swatches.x + swatches.width - width
        y: leftValue.y
        font.family: "Arial"
        font.pixelSize: 14
        color: "#72c0ff"
    }
}
