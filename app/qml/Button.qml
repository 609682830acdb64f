import QtQuick 2.3

// A framed push button. A click emits pressed() and flashes the label white,
// fading back to its colour over 300 ms.
Item {
    id: button

    property string text: "Button"
    property string fontFamily: "Arial"
    property int fontSize: 14
    property color textColor: "#72c0ff"
    // Kept for the panels that set it; input is not affected.
    property bool enabled: false

    signal pressed()

    width: 90
    height: 25

    Rectangle {
        anchors.fill: parent
        color: "#808080"
        opacity: 0.2
        border.color: "#d0d0d0"
        radius: 3
    }

    Text {
        id: label
        // 1 right after a click (white), back to 0 (the text colour).
        property real flash: 0

        anchors.centerIn: parent
        text: button.text
        textFormat: Text.PlainText
        font.family: button.fontFamily
        font.pixelSize: button.fontSize
        font.bold: true
        color: Qt.tint(button.textColor, Qt.rgba(1, 1, 1, flash))

        NumberAnimation on flash {
            id: flashBack
            running: false
            from: 1
            to: 0
            duration: 300
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: {
            button.pressed();
            flashBack.restart();
        }
    }
}
