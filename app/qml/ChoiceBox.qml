import QtQuick 2.3

// One of `maxIndex` + 1 choices, stepped with the arrows beside its text or
// with the Up and Down keys. The owner shows the choice's name in `text`.
FocusScope {
    id: choiceBox

    property string text
    property color color: "white"
    property int currentIndex: 0
    property int maxIndex: 0
    property int choiceTextWidth: 60
    // Whether stepping past either end comes round to the other.
    property bool wrap: false

    function up() {
        if (wrap)
            currentIndex = (currentIndex + 1) % (maxIndex + 1);
        else
            currentIndex = Math.min(maxIndex, currentIndex + 1);
    }

    function down() {
        if (wrap)
            currentIndex = currentIndex === 0 ? maxIndex : currentIndex - 1;
        else
            currentIndex = Math.max(0, currentIndex - 1);
    }

    width: row.width
    height: row.height

    Keys.onUpPressed: up()
    Keys.onDownPressed: down()

    Row {
        id: row
        spacing: 10

        PanelText {
            anchors.verticalCenter: parent.verticalCenter
            width: choiceBox.choiceTextWidth
            text: choiceBox.text
            color: choiceBox.color
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3

            Image {
                width: 12
                height: 8
                source: "qrc:/icons/up.png"

                MouseArea {
                    anchors.fill: parent
                    onPressed: choiceBox.up()
                }
            }

            Image {
                width: 12
                height: 8
                source: "qrc:/icons/down.png"

                MouseArea {
                    anchors.fill: parent
                    onPressed: choiceBox.down()
                }
            }
        }
    }
}
