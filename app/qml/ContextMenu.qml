import QtQuick 2.3
import "MenuWidth.js" as MenuWidth

// The menu of a body the user right-clicked: camera commands, frames and
// arrows on the body, distance read-outs to the selected body, and the
// body's panels. Rebuilt from the scene each time it opens.
Item {
    id: menu
    objectName: "contextMenu"
    width: 200
    height: 492
    opacity: 0

    property variant selection
    property string selectionName: ""
    property string targetBodyName: ""
    // The two names as texts show them, on one line (the names above also
    // make the arrows' tags).
    property string selectionShownName: ""
    property string targetBodyShownName: ""
    property real rowHeight: 20
    // The labels start this far into a row, after the check mark; the
    // list's margins and as much again keep them, and the title, off the
    // border.
    readonly property int labelLeft: 16
    readonly property int labelMargins: 15

    signal showInfo()
    signal showProperties()
    signal showDistancePanel(variant target, variant center, bool showAltitude)
    signal showExposure(variant body)
    signal showSensors(variant body)

    function show(x, y, body) {
        state = "visible"
        entryList.enabled = true
        dismissal.open()
        menu.x = x
        menu.y = y
        entryList.currentIndex = -1
        selection = body
        selectionName = body.name
        selectionShownName = body.displayName
        var target = universeView.getSelectedBody()
        targetBodyName = target.name
        targetBodyShownName = target.displayName
        var probe = probeText.createObject(menu)
        rowHeight = probe.height + 3
        probe.destroy()
        rebuildEntries()
        width = MenuWidth.fittingWidth(entries, labelProbe, labelLeft + labelMargins, title, labelMargins,
            200, parent ? parent.width : Infinity)
        height = entries.count * rowHeight + 55
        // The rows exist before the pointer looks for one.
        entryList.forceLayout()
    }

    function hide() {
        state = ""
        entryList.enabled = false
        dismissal.close()
    }

    function addEntry(action, label, checked) {
        entries.append({ "action": action, "labelText": label, "checked": checked })
    }

    function addSeparator() {
        addEntry("none", " ", false)
    }

    function rebuildEntries() {
        entries.clear()
        var body = selection
        var name = selectionName
        var hasTarget = targetBodyName !== "" && targetBodyName !== name

        addEntry("pointat", "Point At", false)
        addEntry("goto", "Go To", false)
        addEntry("center", "Set As Center", false)
        addEntry("fixcenter", "Set As Fixed Center", false)
        addEntry("track", "Track", false)
        addSeparator()

        addEntry("icrf", "ICRF", body.icrfFrame)
        if (universeView.hasUniqueRotationModel(body))
            addEntry("intermediateframe", "Intermediate Frame", body.intermediateFrame)
        addEntry("bodyfixedframe", "Body Fixed Frame", body.bodyFixedFrame)
        if (universeView.isSpiceEnabled())
            addEntry("spiceframes", "Spice Frames...", false)
        addSeparator()

        addEntry("velocity", "Velocity Direction", body.velocityArrow)
        if (name !== "Sun")
            addEntry("sun", "Sun Direction", body.hasVisualizer("Sun direction"))
        if (name !== "Earth")
            addEntry("earth", "Earth Direction", body.hasVisualizer("Earth direction"))
        if (hasTarget && targetBodyName !== "Sun" && targetBodyName !== "Earth")
            addEntry("direction", targetBodyShownName + " Direction", body.hasVisualizer(targetBodyName + " direction"))
        addSeparator()

        if (hasTarget) {
            addEntry("distance", "Distance to " + targetBodyShownName, false)
            if (!body.isEllipsoid && universeView.getSelectedBody().isEllipsoid)
                addEntry("altitude", "Altitude above " + targetBodyShownName, false)
            addSeparator()
        }

        addEntry("plot", "Trajectory", universeView.hasTrajectoryPlots(body))
        if (body.isEllipsoid) {
            addEntry("grid", "Long/Lat Grid", body.longLatGrid)
            addEntry("terminator", "Terminator", body.hasVisualizer("sun terminator"))
        }
        addSeparator()

        addEntry("description", "Show Description", false)
        if (universeView.isSpacecraft(body))
            addEntry("sensors", "Show Sensors", false)
        if (universeView.hasRadiationModel(body))
            addEntry("exposure", "Show Gieger Counter", false)
        addEntry("properties", "Show Properties", false)
    }

    // Removes the three axes (and their reversed copies) when any axis is
    // shown, else shows the three axes made by createAxis.
    function toggleAxes(prefix, createAxis) {
        var body = selection
        if (body.hasVisualizer(prefix + "X") || body.hasVisualizer(prefix + "Y") || body.hasVisualizer(prefix + "Z")) {
            var axes = ["X", "Y", "Z", "-X", "-Y", "-Z"]
            for (var i = 0; i < axes.length; ++i)
                body.removeVisualizer(prefix + axes[i])
        } else {
            body.setVisualizer(prefix + "X", createAxis("X"))
            body.setVisualizer(prefix + "Y", createAxis("Y"))
            body.setVisualizer(prefix + "Z", createAxis("Z"))
        }
    }

    // Removes the arrow and its reversed copy when shown, else shows the arrow.
    function toggleArrow(tag, createArrow) {
        var body = selection
        if (body.hasVisualizer(tag)) {
            body.removeVisualizer(tag)
            body.removeVisualizer("Anti-" + tag)
        } else {
            body.setVisualizer(tag, createArrow())
        }
    }

    function runAction(action) {
        var body = selection
        // Nothing acts on a body that has left the scene, nor tells of it.
        if (body.removed)
            return
        switch (action) {
        case "pointat":
            universeView.pointAtObject(body)
            break
        case "goto":
            universeView.selectAndGoto(body)
            break
        case "center":
            universeView.setCentralBody(body)
            break
        case "fixcenter":
            universeView.setCentralBodyFixed(body)
            break
        case "track":
            universeView.trackBody(body)
            break
        case "icrf":
            toggleAxes("ICRF: ", function(axis) { return universeView.createInertialFrameVisualizer(body, "ICRF", axis) })
            break
        case "intermediateframe":
            toggleAxes("Intermediate: ", function(axis) { return universeView.createIntermediateFrameVisualizer(body, axis) })
            break
        case "bodyfixedframe":
            toggleAxes("Body Fixed: ", function(axis) { return universeView.createBodyFixedFrameVisualizer(body, axis) })
            break
        case "spiceframes":
            universeView.showFrameDialog(body)
            break
        case "velocity":
            toggleArrow("Velocity direction", function() { return universeView.createVelocityArrowVisualizer(body) })
            break
        case "sun":
            toggleArrow("Sun direction", function() {
                return universeView.createBodyDirectionVisualizer(body, universeCatalog.getSun())
            })
            break
        case "earth":
            toggleArrow("Earth direction", function() {
                return universeView.createBodyDirectionVisualizer(body, universeCatalog.getEarth())
            })
            break
        case "direction":
            toggleArrow(targetBodyName + " direction", function() {
                return universeView.createBodyDirectionVisualizer(body, universeView.getSelectedBody())
            })
            break
        case "terminator":
            if (body.hasVisualizer("sun terminator"))
                body.removeVisualizer("sun terminator")
            else
                body.setVisualizer("sun terminator", universeView.createViewEllipseVisualizer(body, universeCatalog.getSun()))
            break
        case "grid":
            body.longLatGrid = !body.longLatGrid
            break
        case "plot":
            universeView.selectAndTogglePlots(body)
            break
        case "distance":
            showDistancePanel(body, universeView.getSelectedBody(), false)
            break
        case "altitude":
            showDistancePanel(body, universeView.getSelectedBody(), true)
            break
        case "description":
            universeView.setSelectedBody(body)
            showInfo()
            break
        case "properties":
            universeView.setSelectedBody(body)
            showProperties()
            break
        case "exposure":
            showExposure(body)
            break
        case "sensors":
            showSensors(body)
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
            font.pixelSize: 15
        }
    }

    Text {
        id: labelProbe
        visible: false
        font.family: "Arial"
        font.pixelSize: 15
        textFormat: Text.PlainText
    }

    MenuDismissal {
        id: dismissal
        onDismissed: menu.hide()
    }

    PanelRectangle {
    }

    // The clicked body's name over the entries, in the room the list's
    // header keeps; the menu's width is measured on it.
    Text {
        id: title
        objectName: "title"
        x: entryList.x
        y: entryList.y
        width: entryList.width
        text: menu.selectionShownName
        font.family: "Arial"
        font.pixelSize: 24
        color: "white"
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    Rectangle {
        x: entryList.x
        y: entryList.y + 32
        width: entryList.width
        height: 1
        color: "white"
        opacity: 0.5
    }

    ListView {
        id: entryList
        objectName: "entryList"
        anchors.fill: parent
        anchors.margins: 5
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
                visible: model.action !== "none"
                text: model.labelText
                font.family: "Arial"
                font.pixelSize: 15
                color: "white"
                elide: Text.ElideMiddle
                textFormat: Text.PlainText
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: menu.width - 10
                height: 1
                color: "white"
                opacity: 0.1
                visible: model.action === "none"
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
                var action = index >= 0 ? entries.get(index).action : "none"
                menu.runAction(action)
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
