import QtQuick 2.3
import Orrelis 1.0

// The page the main document's tests load the panel document into, as the
// program shows it: 1280 x 800 over the scene's empty sky, with an arrow's
// handle for the arrow menu. Nothing is loaded until load() is called.
Rectangle {
    id: page
    width: 1280
    height: 800
    color: "black"

    // Qt Quick's clock in milliseconds since the document was loaded: the
    // clock of the document's timers and animations, which a busy machine
    // slows down with them.
    property real clock: 0
    // An arrow's handle as the view hands it to the arrow menu.
    readonly property alias arrowHandle: arrowHandle
    readonly property alias document: document

    // Starts the clock and loads the document; returns the document's root.
    function load() {
        clockRun.start();
        document.active = true;
        return document.item;
    }

    NumberAnimation { id: clockRun; target: page; property: "clock"; from: 0; to: 3600000; duration: 3600000 }

    VectorVisualizer {
        id: arrowHandle
    }

    Loader {
        id: document
        anchors.fill: parent
        active: false
        source: "qrc:/main.qml"
    }
}
