import QtQuick 2.3

// A spacecraft's radiation: the dose rate on a dial and the accumulated dose
// on a bar, updated as the simulated time moves while the gauge is shown.
PanelFrame {
    id: gauge
    width: 180
    height: 220
    title: "Geiger"

    property variant body
    property real totalRadMin: 0.0
    property real totalRadMax: 3000000.0
    property real totalRadScale: 0.0
    property real iRadMin: 0.0
    property real iRadMax: 0.25
    property real iRadScale: 0.0

    // The dial's pivot, above the rate text.
    readonly property real pivotX: width / 2
    readonly property real pivotY: 130

    function show(body) {
        state = "visible"
        visible = true
        gauge.body = body
    }

    function hide() {
        state = ""
        visible = false
    }

    function update() {
        if (body && universeView.hasRadiationModel(body)) {
            var instant = universeView.instantRadiation(body)
            var total = universeView.totalRadiation(body)
            instantText.text = "Instant: " + orrelApp.formatScientificNumber(instant, 3) + " rad/s"
            totalText.text = "Total: " + orrelApp.formatScientificNumber(total, 4) + " rad"
            totalRadScale = (total - totalRadMin) / (totalRadMax - totalRadMin)
            iRadScale = (instant - iRadMin) / (iRadMax - iRadMin)
        } else {
            instantText.text = "NO DATA"
            totalText.text = "NO DATA"
            totalRadScale = 0
            iRadScale = 0
        }
    }

    Connections {
        target: universeView
        function onSimulationDateTimeChanged() {
            if (gauge.opacity > 0)
                gauge.update()
        }
    }


    Repeater {
        model: 11
        Rectangle {
            x: gauge.pivotX - 1
            y: gauge.pivotY - 85
            width: 2
            height: 10
            color: "white"
            transform: Rotation {
                origin.x: 1
                origin.y: 85
                angle: -50 + index * 10
            }
        }
    }

    Rectangle {
        id: needle
        objectName: "needle"
        x: gauge.pivotX - 1
        y: gauge.pivotY - 80
        width: 2
        height: 80
        color: "red"
        transform: Rotation {
            id: needleRotation
            objectName: "needleRotation"
            origin.x: 1
            origin.y: 80
            angle: (Math.max(0, Math.min(1, gauge.iRadScale)) - 0.5) * 100
        }
    }

    Text {
        id: instantText
        objectName: "instantText"
        anchors.horizontalCenter: parent.horizontalCenter
        y: gauge.pivotY + 6
        text: "NO DATA"
        font.family: "Arial"
        font.pixelSize: 15
        color: "#72c0ff"
        textFormat: Text.PlainText
    }

    Rectangle {
        id: divider
        x: 10
        y: instantText.y + instantText.height + 10
        width: gauge.width - 20
        height: 1
        color: "white"
        opacity: 0.1
    }

    Rectangle {
        id: bar
        objectName: "bar"
        anchors.horizontalCenter: parent.horizontalCenter
        y: divider.y + 8
        width: 130
        height: 13
        color: "transparent"
        border.color: "red"
        border.width: 1

        Rectangle {
            objectName: "barFill"
            width: Math.max(0, Math.min(1, gauge.totalRadScale)) * parent.width
            height: parent.height
            color: "red"
        }
    }

    Text {
        id: totalText
        objectName: "totalText"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        text: "NO DATA"
        font.family: "Arial"
        font.pixelSize: 15
        color: "#72c0ff"
        textFormat: Text.PlainText
    }
}
