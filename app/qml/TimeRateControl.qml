import QtQuick 2.3

// Buttons that reverse, slow down, pause and speed up simulated time. The
// rate moves in steps of ten between -1e10 and 1e10 and jumps between -1 and
// 1 across zero; a rate of 0 stays 0.
Row {
    id: rateControl
    spacing: 8

    // Largest rate either way.
    readonly property real rateLimit: 1e10

    function slower() {
        var rate = universeView.timeScale;
        if (universeView.paused)
            universeView.paused = false;
        else if (rate > 0 && rate <= 1)
            universeView.timeScale = -1;
        else if (rate < 0)
            universeView.timeScale = Math.max(-rateLimit, rate * 10);
        else
            universeView.timeScale = rate * 0.1;
    }

    function faster() {
        var rate = universeView.timeScale;
        if (universeView.paused)
            universeView.paused = false;
        else if (rate >= -1 && rate < 0)
            universeView.timeScale = 1;
        else if (rate > 0)
            universeView.timeScale = Math.min(rateLimit, rate * 10);
        else
            universeView.timeScale = rate * 0.1;
    }

    Image {
        objectName: "reverseButton"
        width: 21
        height: 14
        source: "qrc:/icons/reverse.png"
        MouseArea {
            anchors.fill: parent
            onClicked: universeView.timeScale = -universeView.timeScale
        }
    }

    Image {
        objectName: "slowerButton"
        width: 21
        height: 14
        source: "qrc:/icons/slower.png"
        MouseArea {
            anchors.fill: parent
            onClicked: rateControl.slower()
        }
    }

    Image {
        objectName: "pauseButton"
        width: 21
        height: 14
        source: universeView.paused ? "qrc:/icons/play.png" : "qrc:/icons/pause.png"
        MouseArea {
            anchors.fill: parent
            onClicked: universeView.paused = !universeView.paused
        }
    }

    Image {
        objectName: "fasterButton"
        width: 21
        height: 14
        source: "qrc:/icons/faster.png"
        MouseArea {
            anchors.fill: parent
            onClicked: rateControl.faster()
        }
    }
}
