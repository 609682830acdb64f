import QtQuick 2.3
import "LinkStack.js" as LinkStack
import "OutsideLinks.js" as OutsideLinks

// Shows the help catalog's pages with back, forward and home. Links in a page
// apply a state URL ("orrel:"), select and fly to a body ("goto:"), move
// within the help ("help:") or open a web or mail address outside.
PanelFrame {
    id: browser

    property string homeLink: "help:help"
    property string fontFamily: "Arial"
    property int fontSize: 14
    property color textColor: "#72c0ff"
    property alias text: page.text

    function setHome() {
        LinkStack.setHome(homeLink);
        updateNavigationButtons();
    }

    // Goes to a "help:" link whose page is not empty; anything else changes nothing.
    function navigateTo(link) {
        link = String(link);
        if (link.indexOf("help:") !== 0)
            return;
        var html = helpCatalog.getHelpText(link.substring(5));
        if (!html)
            return;
        LinkStack.navigateTo(link);
        updateNavigationButtons();
        page.text = html;
        flickable.contentY = 0;
    }

    function updateNavigationButtons() {
        backButton.opacity = LinkStack.atBeginning() ? 0.3 : 1.0;
        forwardButton.opacity = LinkStack.atEnd() ? 0.3 : 1.0;
        homeButton.opacity = LinkStack.currentLink() === homeLink ? 0.3 : 1.0;
    }

    // Shows the page of a history entry without adding to the history.
    function updateContents(helpUrl) {
        page.text = helpCatalog.getHelpText(String(helpUrl).substring(5));
        flickable.contentY = 0;
    }

    function activateLink(link) {
        linkNotice.text = "";
        if (link.indexOf("orrel:") === 0) {
            universeView.setStateFromUrl(link);
        } else if (link.indexOf("goto:") === 0) {
            var body = universeCatalog.lookupBody(link.substring(5));
            if (body)
                universeView.selectAndGoto(body);
        } else if (link.indexOf("help:") === 0) {
            navigateTo(link);
        } else {
            linkNotice.text = OutsideLinks.open(link);
        }
    }

    width: 500
    height: 600

    Image {
        id: backButton
        x: 8
        y: 10
        width: 16
        height: 16
        source: "qrc:/icons/previous.png"

        MouseArea {
            anchors.fill: parent
            onClicked: {
                var link = LinkStack.navigateBackward();
                if (link !== "")
                    browser.updateContents(link);
                browser.updateNavigationButtons();
            }
        }
    }

    Image {
        id: forwardButton
        x: 36
        y: 10
        width: 16
        height: 16
        source: "qrc:/icons/next.png"

        MouseArea {
            anchors.fill: parent
            onClicked: {
                var link = LinkStack.navigateForward();
                if (link !== "")
                    browser.updateContents(link);
                browser.updateNavigationButtons();
            }
        }
    }

    Image {
        id: homeButton
        x: 64
        y: 8
        width: 20
        height: 20
        source: "qrc:/icons/home.png"

        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (LinkStack.currentLink() !== browser.homeLink)
                    browser.navigateTo(browser.homeLink);
            }
        }
    }

    Flickable {
        id: flickable
        anchors.fill: parent
        anchors.topMargin: 40
        anchors.bottomMargin: 20
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        clip: true
        flickableDirection: Flickable.VerticalFlick
        // Scrolling ends where the page's end meets the bottom.
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: page.width
        contentHeight: page.height

        Text {
            id: page
            width: browser.width - 40
            wrapMode: Text.WordWrap
            textFormat: Text.RichText
            font.family: browser.fontFamily
            font.pixelSize: browser.fontSize
            color: browser.textColor
            linkColor: "#72c0ff"
            onTextChanged: linkNotice.text = ""
            onLinkActivated: browser.activateLink(link)
        }
    }

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        width: 16
        height: 8
        source: "qrc:/icons/up.png"
        opacity: flickable.atYBeginning ? 0 : 1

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
        opacity: flickable.atYEnd ? 0 : 1

        MouseArea {
            anchors.fill: parent
            onPressed: flickable.contentY = Math.min(Math.max(0, flickable.contentHeight - flickable.height),
                                                     flickable.contentY + 100)
        }
    }

    // Last, over the page and the arrows.
    LinkNotice {
        id: linkNotice
    }
}
