import QtQuick 2.3

// A line of the panels' white text. Plain text: a name that holds markup
// shows as it was typed.
Text {
    font.family: "Arial"
    font.pixelSize: 14
    color: "white"
    textFormat: Text.PlainText
}
