import QtQuick 2.3

// A note over the foot of a page panel saying that a link could not be
// opened outside the program; unseen while its text is empty. A click on it
// puts it away.
Rectangle {
    id: notice

    property alias text: message.text

    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    anchors.margins: 16
    height: message.height + 12
    radius: 4
    color: "#202020"
    border.color: "#808080"
    visible: text !== ""

    PanelText {
        id: message
        objectName: "linkNotice"
        x: 6
        y: 6
        width: notice.width - 12
        // Between words where it can, else within a long address.
        wrapMode: Text.Wrap
    }

    MouseArea {
        anchors.fill: parent
        onClicked: notice.text = ""
    }
}
