import QtQuick 2.3

// The frame every panel is built on: the translucent ground, a title bar
// with the panel's title and a close icon, and the two states "" (hidden,
// opacity 0) and "visible" between which show() and hide() fade. A panel's
// own items are declared inside it and drawn above the frame.
Item {
    id: frame

    property string title
    // Milliseconds of the fade between the states.
    property int fadeDuration: 250

    function show() {
        state = "visible";
    }

    function hide() {
        state = "";
    }

    opacity: 0

    // A closed panel, fading out and then unseen, takes no input, however it
    // was closed; whoever opens a panel enables it.
    onStateChanged: {
        if (state === "")
            enabled = false;
    }

    states: State {
        name: "visible"
        PropertyChanges { target: frame; opacity: 1 }
    }

    transitions: Transition {
        NumberAnimation { property: "opacity"; duration: frame.fadeDuration }
    }

    PanelRectangle {
        // Takes the clicks and wheel turns on the panel that none of its
        // controls takes (a scrolling area at its end leaves them), so that
        // they do not reach the view below.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onWheel: wheel.accepted = true
        }
    }

    PanelText {
        x: 8
        height: 36
        verticalAlignment: Text.AlignVCenter
        font.bold: true
        text: frame.title
    }

    Image {
        id: closeIcon
        // Above a panel's own items, which may reach under the title bar.
        z: 1
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 8
        width: 20
        height: 20
        source: "qrc:/icons/clear.png"

        MouseArea {
            anchors.fill: parent
            onClicked: frame.hide()
        }
    }
}
