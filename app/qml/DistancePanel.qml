import QtQuick 2.3
import "BodyPresence.js" as BodyPresence

// Distance (or altitude) and relative speed between two bodies, recomputed
// as the simulated time moves while the panel is shown.
PanelFrame {
    id: panel
    width: 400
    // Taller where a line wraps.
    height: Math.max(90, lines.y + lines.height + 12)
    draggable: true
    title: "Distance"

    property variant target: false
    property variant center: false
    property bool showAltitude: false

    function show(target, center, showAltitude) {
        state = "visible"
        visible = true
        panel.target = target
        panel.center = center
        panel.showAltitude = showAltitude
        title = target.displayName + " \u2192 " + center.displayName
        compute()
    }

    function hide() {
        state = ""
        visible = false
    }

    function compute() {
        if (!target || !center)
            return
        var t = universeView.simulationTime
        // A body that is nowhere leaves no figure that would mean anything.
        var absence = BodyPresence.absenceText([target, center], t)
        if (absence !== "") {
            firstLine.text = absence
            secondLine.text = ""
            return
        }
        if (showAltitude)
            firstLine.text = "Altitude: " + orrelApp.formatDistance(target.altitudeAbove(center, t), 3)
        else
            firstLine.text = "Distance: " + orrelApp.formatDistance(target.distanceTo(center, t), 3)
        // A position held at the end of its data stands still: a speed
        // beside it would claim a motion that is not shown.
        var hold = BodyPresence.holdText([target, center], t)
        if (hold !== "")
            secondLine.text = hold
        else
            secondLine.text = "Relative speed: " + orrelApp.formatSpeed(target.relativeSpeed(center, t), 6)
    }

    Connections {
        target: universeView
        function onSimulationDateTimeChanged() {
            if (panel.visible && panel.opacity > 0)
                panel.compute()
        }
    }


    Column {
        id: lines
        x: 8
        y: 40
        width: panel.width - 16
        spacing: 4

        Text {
            id: firstLine
            objectName: "firstLine"
            font.family: "Arial"
            font.pixelSize: 14
            color: "#72c0ff"
            textFormat: Text.PlainText
            width: parent.width
            wrapMode: Text.Wrap
        }

        Text {
            id: secondLine
            objectName: "secondLine"
            font.family: "Arial"
            font.pixelSize: 14
            color: "#72c0ff"
            textFormat: Text.PlainText
            width: parent.width
            wrapMode: Text.Wrap
        }
    }
}
