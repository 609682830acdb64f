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
    // Whether a drag on the ground moves the panel over its parent. However
    // it is dragged, and when the parent shrinks, the title bar stays within
    // the parent's height and `grabbableWidth` of the panel within its
    // width: enough to grab it again.
    property bool draggable: false
    readonly property int titleHeight: 36
    readonly property int grabbableWidth: 100

    function show() {
        state = "visible";
    }

    function hide() {
        state = "";
    }

    // Moves the panel the least that puts it wholly within its parent (its
    // left or top edge on the parent's where it is the larger).
    function bringIntoView() {
        if (!parent)
            return;
        var left = Math.max(0, Math.min(x, parent.width - width));
        var top = Math.max(0, Math.min(y, parent.height - height));
        if (left !== x)
            x = left;
        if (top !== y)
            y = top;
    }

    function keepGrabbable() {
        if (!parent)
            return;
        var left = Math.max(grabbableWidth - width, Math.min(x, parent.width - grabbableWidth));
        var top = Math.max(0, Math.min(y, parent.height - titleHeight));
        if (left !== x)
            x = left;
        if (top !== y)
            y = top;
    }

    // After the parent's own layout has followed its new size, so that a
    // panel placed by a binding is judged where the binding puts it.
    Connections {
        target: frame.draggable ? frame.parent : null
        function onWidthChanged() {
            Qt.callLater(frame.keepGrabbable);
        }
        function onHeightChanged() {
            Qt.callLater(frame.keepGrabbable);
        }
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
            drag.target: frame.draggable ? frame : null
            drag.minimumX: frame.grabbableWidth - frame.width
            drag.maximumX: frame.parent ? frame.parent.width - frame.grabbableWidth : 0
            drag.minimumY: 0
            drag.maximumY: frame.parent ? frame.parent.height - frame.titleHeight : 0
        }
    }

    PanelText {
        x: 8
        height: frame.titleHeight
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
