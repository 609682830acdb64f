import QtQuick 2.3
import QtQuick.Window 2.2

// What closes an open menu from outside it: a click anywhere else, and
// Escape. A left click only closes the menu; a right click goes on to what
// lies under the pointer, so that the menu of another body opens at once.
// While the menu is open it has the keys (under it they would turn the
// camera), and where they went before it opened they go once it closes.
// Declared first in the menu, under its own items.
Item {
    id: dismissal

    signal dismissed()

    // Between open() and close().
    property bool isOpen: false
    // The item that had the keys when the menu opened.
    property Item keysBefore: null

    // Called by the menu as it opens.
    function open() {
        area.enabled = true;
        if (!isOpen) {
            isOpen = true;
            keysBefore = Window.activeFocusItem;
        }
        keys.forceActiveFocus();
    }

    // Called by the menu as it closes, however it closes: by an entry, by a
    // click or Escape, disabled first for another menu, or with the window
    // inactive behind a dialog an entry opened. The key item gives up its
    // focus (not only the active one), so that nothing gives it the keys
    // while the menu is closed: an item that keeps its focus takes the keys
    // again when it is enabled or its window becomes active. The keys then go
    // to the scene, or back to the item that had them when the menu opened,
    // unless a command of the menu gave them to another item meanwhile.
    function close() {
        area.enabled = false;
        if (!isOpen)
            return;
        isOpen = false;
        var keysWereHere = keys.focus;
        keys.focus = false;
        if (keysWereHere && keysBefore && keysBefore.visible && keysBefore.enabled)
            keysBefore.forceActiveFocus();
        keysBefore = null;
    }

    MouseArea {
        id: area
        objectName: "dismissArea"
        x: -5000
        y: -5000
        width: 10000
        height: 10000
        enabled: false
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: {
            if (mouse.button === Qt.RightButton) {
                dismissal.dismissed();
                mouse.accepted = false;
            }
        }
        onClicked: dismissal.dismissed()
    }

    // Named, so that the view hands it the keys. Escape closes the menu as
    // it is let go, so that its release does not reach the view, which would
    // stop the camera's flight.
    Item {
        id: keys
        objectName: "menuKeys"
        Keys.onPressed: event.accepted = true
        Keys.onReleased: {
            event.accepted = true;
            if (event.key === Qt.Key_Escape && !event.isAutoRepeat)
                dismissal.dismissed();
        }
    }
}
