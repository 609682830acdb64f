import QtQuick 2.3
import "MenuWidth.js" as MenuWidth

// The menu of an arrow of the selected body that the user right-clicked:
// the angle to the selected arrow, looking along the arrow, its reversed
// copy, hiding it and its properties.
Item {
    id: menu
    width: 250
    height: 348
    opacity: 0

    property variant selection
    property string selectionName: ""
    // The selected body, whose arrow this is.
    property variant body
    property string targetVisualizerName: ""
    property real rowHeight: 20
    // The labels start this far into a row, after the check mark; the
    // list's margins and as much again keep them, and the title, off the
    // border.
    readonly property int labelLeft: 16
    readonly property int labelMargins: 15

    signal showAngle(variant parent_body, variant source, string source_name, variant target, string target_name)

    function show(x, y, visualizer, name) {
        state = "visible"
        dismissal.open()
        entryList.enabled = true
        menu.x = x
        menu.y = y
        entryList.currentIndex = -1
        selection = visualizer
        selectionName = name
        body = universeView.getSelectedBody()
        var probe = probeText.createObject(menu)
        rowHeight = probe.height + 3
        probe.destroy()
        targetVisualizerName = universeView.getSelectedVisualizerName()
        rebuildEntries()
        width = MenuWidth.fittingWidth(entries, labelProbe, labelLeft + labelMargins, title, labelMargins,
            250, parent ? parent.width : Infinity)
        height = entries.count * rowHeight + 55
        // The rows exist before the pointer looks for one.
        entryList.forceLayout()
    }

    function hide() {
        state = ""
        dismissal.close()
        entryList.enabled = false
    }

    function rebuildEntries() {
        entries.clear()
        if (targetVisualizerName !== "" && targetVisualizerName !== selectionName)
            entries.append({ "action": "angle", "labelText": "Angle To " + orrelApp.quotedText(targetVisualizerName),
                "checked": false })
        entries.append({ "action": "lookAlong", "labelText": "Look Along ", "checked": false })
        entries.append({ "action": "lookOpposite", "labelText": "Look Opposite ", "checked": false })
        if (!selection.isAntiVector)
            entries.append({ "action": "antiVector", "labelText": "Show Anti-Vector ", "checked": false })
        entries.append({ "action": "hide", "labelText": "Hide ", "checked": false })
        entries.append({ "action": "properties", "labelText": "Set Properties... ", "checked": false })
    }

    function runAction(action) {
        // Nothing acts on an arrow of a body that has left the scene, or toward one.
        if ((body && body.removed) || (selection && selection.removed))
            return
        switch (action) {
        case "angle":
            showAngle(universeView.getSelectedBody(), selection, selectionName,
                universeView.castToVectorVisualizer(universeView.getSelectedVisualizer()), targetVisualizerName)
            break
        case "lookAlong":
            universeView.lookAlongVector(selection, false)
            break
        case "lookOpposite":
            universeView.lookAlongVector(selection, true)
            break
        case "antiVector":
            universeView.showAntiVector(universeView.getSelectedBody(), selection)
            break
        case "hide":
            universeView.hideVector(selection)
            break
        case "properties":
            universeView.setVectorProperties(selection)
            break
        }
    }

    ListModel {
        id: entries
    }

    Component {
        id: probeText
        InfoText {
            visible: false
            text: "Test"
        }
    }

    Text {
        id: labelProbe
        visible: false
        font.family: "Arial"
        font.pixelSize: 16
        textFormat: Text.PlainText
    }

    MenuDismissal {
        id: dismissal
        onDismissed: menu.hide()
    }

    PanelRectangle {
    }

    // The arrow's name over the entries, in the room the list's header
    // keeps; the menu's width is measured on it.
    Text {
        id: title
        objectName: "title"
        x: entryList.x
        y: entryList.y
        width: entryList.width
        text: orrelApp.quotedText(menu.selectionName)
        font.family: "Arial"
        font.pixelSize: 24
        color: "white"
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    ListView {
        id: entryList
        objectName: "entryList"
        anchors.fill: parent
        anchors.margins: 5
        anchors.topMargin: 10
        interactive: false
        enabled: false
        spacing: 3
        model: entries
        currentIndex: -1
        highlightMoveVelocity: 5000

        header: Item {
            width: entryList.width
            height: 40
        }

        highlight: Rectangle {
            x: -4
            width: menu.width
            color: "gray"
            opacity: 0.7
        }

        delegate: Item {
            // As wide as the menu, which the highlight takes from the current row.
            width: menu.width
            // With the list's spacing a row takes rowHeight.
            height: menu.rowHeight - 3
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                source: "icons/check.png"
                visible: model.checked
            }
            Text {
                objectName: "label"
                x: menu.labelLeft
                anchors.verticalCenter: parent.verticalCenter
                width: menu.width - menu.labelLeft - menu.labelMargins
                text: model.labelText
                font.family: "Arial"
                font.pixelSize: 16
                color: "white"
                elide: Text.ElideMiddle
                textFormat: Text.PlainText
            }
        }

        MouseArea {
            id: pointerArea
            objectName: "pointerArea"
            anchors.fill: parent
            hoverEnabled: true
            onEntered: entryList.currentIndex = entryList.indexAt(mouseX, mouseY - 40)
            onPositionChanged: entryList.currentIndex = entryList.indexAt(mouse.x, mouse.y - 40)
            onClicked: {
                var index = entryList.indexAt(mouse.x, mouse.y - 40)
                entryList.currentIndex = index
                menu.runAction(index >= 0 ? entries.get(index).action : "none")
                menu.hide()
            }
        }
    }

    states: State {
        name: "visible"
        PropertyChanges { target: menu; opacity: 1 }
    }

    transitions: Transition {
        NumberAnimation { property: "opacity"; duration: 125 }
    }
}
