import QtQuick 2.15

Rectangle {
    color: "black"

    Text {
        x: 10
        y: 10
        width: 360
        wrapMode: Text.WordWrap
        textFormat: Text.RichText
        color: "white"
        font.pixelSize: 14
        text: pageText
    }
}
