import QtQuick 2.3

// An on/off switch shown as a word. `enabled` is the switch's state (in place
// of the item's own flag, which stays true); a click inverts it, emits
// toggled() with the new state and flashes the text white for 300 ms.
Text {
    id: toggle

    property bool enabled: false
    property string enabledText: "On"
    property string disabledText: "Off"
    property string fontFamily: "Arial"
    property int fontSize: 14
    property color textColor: "#72c0ff"
    // 1 right after a click (white), back to 0 (the text colour).
    property real flash: 0

    signal toggled(bool enabled)

    width: 60
    text: enabled ? enabledText : disabledText
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignRight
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
            toggle.enabled = !toggle.enabled;
            toggle.toggled(toggle.enabled);
            flashBack.restart();
        }
    }
}
