import QtQuick 2.3

// A spacecraft's sensors with their colours; the rows of the sensors shown
// now are tinted, updated as the simulated time moves.
PanelFrame {
    id: panel
    width: 120
    height: 300
    title: "Sensors"

    property variant body: false
    property variant bodies: []
    property int numBodies: 0

    function show(spacecraft) {
        body = spacecraft
        bodies = universeView.getSensorsForBody(spacecraft)
        numBodies = bodies.length
        rows.clear()
        for (var i = 0; i < bodies.length; ++i) {
            var color = universeView.colorForBodyLegend(bodies[i])
            rows.append({ "R": color.x, "G": color.y, "B": color.z, "name": bodies[i],
                "isVisible": universeView.isSensorOn(bodies[i]) })
        }
        if (rows.count > 0) {
            sensorList.height = rows.count * 22
            panel.height = sensorList.height + 46
            panel.width = sensorList.width
            state = "visible"
            visible = true
        }
    }

    function hide() {
        state = ""
        visible = false
    }

    // Once bodies have left the scene: the sensors still in it, or none
    // shown when none is left or the spacecraft has gone.
    function refresh() {
        show(body)
        if (rows.count === 0)
            hide()
    }

    function update() {
        for (var i = 0; i < rows.count; ++i) {
            var on = universeView.isSensorOn(rows.get(i).name)
            if (rows.get(i).isVisible !== on)
                rows.setProperty(i, "isVisible", on)
        }
    }

    Connections {
        target: universeView
        function onSimulationDateTimeChanged() {
            if (panel.opacity > 0)
                panel.update()
        }
    }

    ListModel {
        id: rows
    }

    MouseArea {
        anchors.fill: parent
        drag.target: panel
    }


    ListView {
        id: sensorList
        objectName: "sensorList"
        y: 40
        width: 220
        height: 0
        interactive: false
        model: rows
        delegate: Rectangle {
            width: 220
            height: 22
            radius: 1
            color: model.isVisible ? Qt.rgba(0.678431, 0.847059, 0.901961, 0.3) : "transparent"

            ColorCell {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                height: 17
                cellColor: Qt.rgba(model.R, model.G, model.B, 1)
            }

            Text {
                x: 44
                anchors.verticalCenter: parent.verticalCenter
                text: " " + orrelApp.quotedText(model.name)
                font.family: "Arial"
                font.pixelSize: 12
                color: "white"
                textFormat: Text.PlainText
            }
        }
    }
}
