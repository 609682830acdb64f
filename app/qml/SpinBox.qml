import QtQuick 2.3

// A value between two arrows; the owner changes it on up() and down(). The
// arrows are as bright as the text; a frame shows the box that has the focus.
FocusScope {
    id: spinBox

    property string text
    property color color: "white"
    // The width of the text alone: fields this wide sit flush against each
    // other, so that their texts read as one.
    readonly property real textWidth: label.implicitWidth
    // Room for an arrow's image with a margin to click.
    readonly property real arrowWidth: 24

    signal up()
    signal down()

    implicitWidth: Math.max(arrowWidth, textWidth)
    implicitHeight: column.height

    Keys.onUpPressed: spinBox.up()
    Keys.onDownPressed: spinBox.down()

    Column {
        id: column

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(spinBox.arrowWidth, spinBox.width)
            height: 16

            Image {
                anchors.centerIn: parent
                width: 16
                height: 8
                source: "qrc:/icons/up.png"
            }

            MouseArea {
                anchors.fill: parent
                onPressed: {
                    spinBox.forceActiveFocus();
                    spinBox.up();
                }
            }
        }

        InfoText {
            id: label
            objectName: "spinBoxText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: spinBox.text
            color: spinBox.color

            MouseArea {
                anchors.fill: parent
                onPressed: spinBox.forceActiveFocus()
            }
        }

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(spinBox.arrowWidth, spinBox.width)
            height: 16

            Image {
                anchors.centerIn: parent
                width: 16
                height: 8
                source: "qrc:/icons/down.png"
            }

            MouseArea {
                anchors.fill: parent
                onPressed: {
                    spinBox.forceActiveFocus();
                    spinBox.down();
                }
            }
        }
    }

    // Around the box whose value the Up and Down keys step.
    Rectangle {
        objectName: "focusFrame"
        anchors.fill: column
        color: "transparent"
        border.color: "gray"
        border.width: 1
        visible: spinBox.activeFocus
    }
}
