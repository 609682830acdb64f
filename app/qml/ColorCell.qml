import QtQuick 2.3

// A colour swatch. It takes the clicks on it, so they do not reach the view.
Item {
    property color cellColor: "white"

    width: 30
    height: 12

    Rectangle {
        anchors.fill: parent
        color: cellColor
        border.color: cellColor
    }

    MouseArea {
        anchors.fill: parent
    }
}
