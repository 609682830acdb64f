import QtQuick 2.3

// A check mark and its label. A click emits clicked() only: the owner binds
// `checked` to the value the box shows.
Item {
    id: checkBox

    property string text
    property bool checked: false

    signal clicked()

    width: 80
    height: 20

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5

        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            source: "qrc:/icons/check.png"
            // Kept faintly there, so that the box's place shows.
            opacity: checkBox.checked ? 1 : 0.01
        }

        PanelText {
            anchors.verticalCenter: parent.verticalCenter
            text: checkBox.text
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: checkBox.clicked()
    }
}
