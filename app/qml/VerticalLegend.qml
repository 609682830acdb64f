import QtQuick 2.3

// The colours of a radiation or resolution scheme, each with the value
// where it begins.
PanelFrame {
    id: panel
    width: 120
    height: 300
    title: "Distance"

    function show(observation, type) {
        if (!universeView.hasColorScheme(observation, type))
            return
        var scheme = universeView.getColorSchemeObject(observation, type)
        var factor = 1.0
        var units = ""
        if (type === "RadiationScheme") {
            title = "Exposure"
            units = "rad"
        } else if (universeView.hasResolutionData(observation)) {
            title = "Resolution"
            units = "m"
        } else {
            title = "Altitude"
            units = "km"
            factor = 0.001
        }
        rows.clear()
        for (var i = 0; i < scheme.numColors; ++i) {
            var color = scheme.colorAtIndex(i)
            var start = scheme.startValueAtIndex(i) * factor
            rows.append({ "R": color.x, "G": color.y, "B": color.z,
                "startValue": orrelApp.formatRoundedNumber(start), "units": units })
        }
        legendList.height = rows.count * 20
        panel.height = legendList.height + 60
        state = "visible"
        visible = true
    }

    function hide() {
        state = ""
        visible = false
    }

    ListModel {
        id: rows
    }


    ListView {
        id: legendList
        objectName: "legendList"
        x: 10
        y: 39
        width: 80
        height: 0
        interactive: false
        model: rows
        delegate: Item {
            width: 80
            height: 20

            ColorCell {
                height: 20
                cellColor: Qt.rgba(model.R, model.G, model.B, 1)
            }

            Text {
                x: 30
                anchors.verticalCenter: parent.verticalCenter
                text: " " + model.startValue + " " + model.units
                font.family: "Arial"
                font.pixelSize: 10
                color: "white"
                textFormat: Text.PlainText
            }
        }
    }
}
