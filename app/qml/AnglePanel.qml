import QtQuick 2.3
import "BodyPresence.js" as BodyPresence

// The angle between two arrows of a body, recomputed as the simulated time
// moves while the panel is shown.
PanelFrame {
    id: panel
    width: 400
    // Taller with a note, or where a line wraps.
    height: Math.max(90, lines.y + lines.height + 12)
    draggable: true
    title: "Unknown Body"

    property variant sourceVector: false
    property variant targetVector: false
    property variant parentBody: false
    property string sourceName
    property string targetName

    function show(parent_body, source, source_name, target, target_name) {
        state = "visible"
        parentBody = parent_body
        sourceVector = source
        targetVector = target
        sourceName = source_name
        targetName = target_name
        if (parent_body && parent_body.name !== "")
            title = parent_body.displayName
        firstLine.text = orrelApp.quotedText(source_name) + " \u2192 " + orrelApp.quotedText(target_name)
        compute()
    }

    function compute() {
        if (!sourceVector || !targetVector || !parentBody)
            return
        var t = universeView.simulationTime
        // Arrows from a body that is nowhere, or toward one, have no
        // direction to measure.
        var bodies = [parentBody]
        var targets = [sourceVector.targetBody(), targetVector.targetBody()]
        for (var i = 0; i < targets.length; ++i) {
            if (targets[i])
                bodies.push(targets[i])
        }
        noteLine.text = ""
        var absence = BodyPresence.absenceText(bodies, t)
        if (absence !== "") {
            secondLine.text = absence
            return
        }
        var d1 = sourceVector.direction(parentBody, t)
        var d2 = targetVector.direction(parentBody, t)
        // An arrow whose frame has no state then points nowhere.
        var lost = !isFinite(d1[0] + d1[1] + d1[2]) ? sourceName : !isFinite(d2[0] + d2[1] + d2[2]) ? targetName : ""
        if (lost !== "") {
            secondLine.text = orrelApp.quotedText(lost) + " has no direction at this time"
            return
        }
        // Unit vectors can square to just above 1, where acos would give NaN.
        var cosine = Math.max(-1, Math.min(1, d1[0] * d2[0] + d1[1] * d2[1] + d1[2] * d2[2]))
        var angle = Math.acos(cosine)
        secondLine.text = "Angle: " + orrelApp.formatNumber(angle * 180 / Math.PI, 3) + "\u00b0 ("
            + orrelApp.formatNumber(angle, 6) + " rad)"
        // The angle between held positions is the one at the end of their data.
        noteLine.text = BodyPresence.holdText(bodies, t)
    }

    Connections {
        target: universeView
        function onSimulationDateTimeChanged() {
            if (panel.opacity > 0)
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

        Text {
            id: noteLine
            objectName: "noteLine"
            visible: text !== ""
            font.family: "Arial"
            font.pixelSize: 14
            color: "#72c0ff"
            textFormat: Text.PlainText
            width: parent.width
            wrapMode: Text.Wrap
        }
    }
}
