import QtQuick 2.3

// Pages under a row of tabs; each page names its tab with a string property
// `title`. Only the current page is shown and takes input.
Item {
    id: tabWidget

    property int current: 0
    default property alias pages: pageArea.data

    function updatePages() {
        for (var i = 0; i < pageArea.children.length; ++i) {
            var page = pageArea.children[i];
            page.opacity = i === current ? 1 : 0;
            page.enabled = i === current;
        }
    }

    onCurrentChanged: updatePages()
    Component.onCompleted: updatePages()

    // Each tab is as wide as its title in bold, with the width left over
    // shared out; the widget is never narrower than the titles need.
    implicitWidth: {
        var total = 0;
        for (var i = 0; i < tabRepeater.count; ++i) {
            var tab = tabRepeater.itemAt(i);
            if (tab)
                total += tab.naturalWidth;
        }
        return total;
    }

    Row {
        id: header

        Repeater {
            id: tabRepeater
            model: pageArea.children.length

            Item {
                readonly property bool isCurrent: index === tabWidget.current
                readonly property real naturalWidth: Math.ceil(boldTitle.implicitWidth) + 2 * titleMargin
                readonly property int titleMargin: 6

                width: naturalWidth + Math.max(0, tabWidget.width - tabWidget.implicitWidth) / tabRepeater.count
                height: 32

                InfoText {
                    id: boldTitle
                    visible: false
                    font.pixelSize: 14
                    font.bold: true
                    text: title.text
                }

                InfoText {
                    id: title
                    anchors.fill: parent
                    anchors.leftMargin: titleMargin
                    anchors.rightMargin: titleMargin
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    font.bold: isCurrent
                    color: isCurrent ? "white" : "#72c0ff"
                    text: pageArea.children[index] && pageArea.children[index].title ? pageArea.children[index].title : ""
                }

                // The current tab is open towards its page; the others are closed at the bottom.
                Rectangle { visible: isCurrent; width: parent.width; height: 1; color: "gray" }
                Rectangle { visible: isCurrent; width: 1; height: parent.height; color: "gray" }
                Rectangle { visible: isCurrent; x: parent.width - 1; width: 1; height: parent.height; color: "gray" }
                Rectangle { visible: !isCurrent; y: parent.height - 1; width: parent.width; height: 1; color: "gray" }

                MouseArea {
                    anchors.fill: parent
                    onClicked: tabWidget.current = index
                }
            }
        }
    }

    Item {
        id: pageArea
        y: 32
        width: tabWidget.width
        height: tabWidget.height - 32

        onChildrenChanged: {
            for (var i = 0; i < children.length; ++i) {
                children[i].width = Qt.binding(function() { return pageArea.width; });
                children[i].height = Qt.binding(function() { return pageArea.height; });
            }
            tabWidget.updatePages();
        }
    }
}
