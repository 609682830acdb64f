import QtQuick 2.3
import "OutsideLinks.js" as OutsideLinks

// A reader of one page without history. Its links apply a state URL
// ("orrel:"), replace the page with a help page ("help:"), ask the document
// for a panel ("panel:") or open a web or mail address outside.
PanelFrame {
    id: textPanel

    property string fontFamily: "Arial"
    property int fontSize: 14
    property color textColor: "#72c0ff"
    property alias text: page.text

    signal panelRequested(string panel)

    function activateLink(link) {
        linkNotice.text = "";
        if (link.indexOf("orrel:") === 0) {
            universeView.setStateFromUrl(link);
        } else if (link.indexOf("help:") === 0) {
            var html = helpCatalog.getHelpText(link.substring(5));
            if (html) {
                page.text = html;
                flickable.contentY = 0;
            }
        } else if (link.indexOf("panel:") === 0) {
            panelRequested(link.substring(6));
        } else {
            linkNotice.text = OutsideLinks.open(link);
        }
    }

    width: 500
    height: 600

    Flickable {
        id: flickable
        anchors.fill: parent
        anchors.topMargin: 20
        anchors.bottomMargin: 20
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: page.width
        contentHeight: page.height

        Text {
            id: page
            width: textPanel.width - 40
            wrapMode: Text.WordWrap
            // Rich text: the automatic choice would take pages for Qt's
            // smaller styled-text subset, which lacks most entities.
            textFormat: Text.RichText
            font.family: textPanel.fontFamily
            font.pixelSize: textPanel.fontSize
            color: textPanel.textColor
            linkColor: "#72c0ff"
            onTextChanged: linkNotice.text = ""
            onLinkActivated: textPanel.activateLink(link)
        }
    }

    // The arrows only show that there is more above or below.
    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 4
        width: 16
        height: 8
        source: "qrc:/icons/up.png"
        opacity: flickable.atYBeginning ? 0 : 1
    }

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 4
        width: 16
        height: 8
        source: "qrc:/icons/down.png"
        opacity: flickable.atYEnd ? 0 : 1
    }

    // Last, over the page and the arrows.
    LinkNotice {
        id: linkNotice
    }
}
