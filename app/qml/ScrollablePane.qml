import QtQuick 2.3

// A clipping, vertically flickable area for content taller than the pane,
// with arrows at the top and bottom that are bright while there is more to
// see that way; pressing one scrolls 100 pixels.
Item {
    id: pane

    property alias contentWidth: flickable.contentWidth
    property alias contentHeight: flickable.contentHeight
    default property alias content: flickable.flickableData
    // The pane's height that shows all of the content without scrolling.
    readonly property real fullHeight: flickable.contentHeight + flickable.anchors.topMargin
        + flickable.anchors.bottomMargin

    Flickable {
        id: flickable
        anchors.fill: parent
        anchors.topMargin: 20
        anchors.bottomMargin: 20
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        clip: true
        flickableDirection: Flickable.VerticalFlick
        // Scrolling ends where the content's end meets the bottom.
        boundsBehavior: Flickable.StopAtBounds
    }

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 4
        width: 16
        height: 8
        source: "qrc:/icons/up.png"
        opacity: flickable.atYBeginning ? 0.1 : 1

        MouseArea {
            anchors.fill: parent
            onPressed: flickable.contentY = Math.max(0, flickable.contentY - 100)
        }
    }

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 4
        width: 16
        height: 8
        source: "qrc:/icons/down.png"
        opacity: flickable.atYEnd ? 0.1 : 1

        MouseArea {
            anchors.fill: parent
            onPressed: flickable.contentY = Math.min(Math.max(0, flickable.contentHeight - flickable.height),
                                                     flickable.contentY + 100)
        }
    }
}
