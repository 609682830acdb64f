import QtQuick 2.3

// A line of the panels' light-blue text. Plain text: a name that holds
// markup shows as it was typed.
Text {
    font.family: "Arial"
    font.pixelSize: 16
    color: "#72c0ff"
    textFormat: Text.PlainText
}
