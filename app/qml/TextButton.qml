import QtQuick 2.3

// A button that is only its bold text. A click emits pressed() and flashes the
// text white, fading back to its colour over 300 ms.
Text {
    id: button

    property string fontFamily: "Arial"
    property int fontSize: 14
    property color textColor: "#72c0ff"
    // Kept for the panels that set it; input is not affected.
    property bool enabled: false
    // 1 right after a click (white), back to 0 (the text colour).
    property real flash: 0

    signal pressed()

    width: 60
    text: "Button"
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    font.family: fontFamily
    font.pixelSize: fontSize
    font.bold: true
    color: Qt.tint(textColor, Qt.rgba(1, 1, 1, flash))

    NumberAnimation on flash {
        id: flashBack
        running: false
        from: 1
        to: 0
        duration: 300
    }

    MouseArea {
        anchors.fill: parent
        onClicked: {
            button.pressed();
            flashBack.restart();
        }
    }
}
