import QtQuick 2.3

// A handle on a horizontal bar. The handle follows `value` (unclamped, so a
// value outside the limits puts it beyond the bar's ends); dragging it between
// `xMin` and `xMax` sets `value` within `minValue` .. `maxValue`.
Item {
    id: slider

    property real minValue: 0
    property real maxValue: 10
    property real value: 0
    property real xMin: 0
    property real xMax: width - handle.width
    readonly property real barWidth: width - handle.width

    function placeHandle() {
        if (maxValue !== minValue)
            handle.x = (value - minValue) / (maxValue - minValue) * barWidth;
    }

    width: 400
    height: 20

    onValueChanged: placeHandle()
    onMinValueChanged: placeHandle()
    onMaxValueChanged: placeHandle()
    onBarWidthChanged: placeHandle()
    Component.onCompleted: placeHandle()

    Rectangle {
        id: bar
        x: handle.width / 2
        y: Math.round(slider.height / 2)
        width: slider.barWidth
        height: 1
        color: "#72c0ff"
    }

    Rectangle {
        x: bar.x
        y: Math.round(slider.height / 4)
        width: 1
        height: Math.round(slider.height / 2)
        color: "#72c0ff"
    }

    Rectangle {
        x: bar.x + bar.width - 1
        y: Math.round(slider.height / 4)
        width: 1
        height: Math.round(slider.height / 2)
        color: "#72c0ff"
    }

    Image {
        id: handle
        objectName: "handle"
        y: bar.y - height
        width: 12
        height: 12
        source: "qrc:/icons/down.png"

        onXChanged: {
            if (dragArea.drag.active && slider.barWidth > 0)
                slider.value = slider.minValue + (slider.maxValue - slider.minValue) * x / slider.barWidth;
        }

        MouseArea {
            id: dragArea
            anchors.fill: parent
            drag.target: handle
            drag.axis: Drag.XAxis
            drag.minimumX: slider.xMin
            drag.maximumX: slider.xMax
            // The handle moves with the first pixel and lands where the pointer is.
            drag.threshold: 0
            drag.smoothed: false
        }
    }
}
