import QtQuick 2.3

// The translucent rounded ground of every panel, filling its parent.
Item {
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: "#303030"
        border.color: "#505050"
        opacity: 0.7
        radius: 8
    }
}
