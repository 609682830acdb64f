// 2.4 for TextMetrics, which elides the names.
import QtQuick 2.4

// Looks bodies up by name as the user types: the body's description and the
// commands on it when the text names one, else the names that begin with it.
PanelFrame {
    id: panel
    width: 400
    height: 300
    title: "Find Object"

    property alias searchText: input.text
    // The height that shows the whole text and the buttons without scrolling.
    readonly property real fullHeight: pane.y + pane.fullHeight
    property bool observationFound: false
    property bool sensorFound: false

    signal showInfo()
    signal showResLegend(variant observation)

    function show() {
        state = "visible"
        enabled = true
        input.forceActiveFocus()
        input.text = universeView.getSelectedBody().name
        input.selectAll()
        buttons.opacity = 1
    }

    function hide() {
        state = ""
        input.focus = false
    }

    // The text as rich text shows it literally.
    function escapeMarkup(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    // A name, quoted as texts show names, as the information shows it: whole
    // where it fits on a line with `after` (what follows it there), else
    // elided at its end, so that no name runs past the panel's margin.
    function shownName(quoted, metrics, after) {
        plainMetrics.text = after
        metrics.elideWidth = information.width - plainMetrics.advanceWidth
        metrics.text = quoted
        return escapeMarkup(metrics.elidedText)
    }

    function lookUp(text) {
        var body = universeCatalog.lookupBody(text)
        observationFound = universeView.isObservation(body)
        sensorFound = universeView.isSensor(body)
        if (body !== null) {
            information.text = "<b>" + shownName(orrelApp.quotedText(body.name), headingMetrics, "") + "</b><br>"
                + universeCatalog.getDescription(body)
            buttons.opacity = 1
        } else if (text === "") {
            information.text = ""
            buttons.opacity = 0
        } else {
            var names = universeCatalog.getCompletionNames(text, 6)
            var shown = []
            for (var i = 0; i < names.length; ++i)
                shown.push(shownName(names[i], plainMetrics, i + 1 < names.length ? "," : ""))
            information.text = shown.length > 0
                ? shown.join(", ")
                : "No object is named \u201c" + shownName(orrelApp.quotedText(text), plainMetrics, "\u201c\u201d.")
                    + "\u201d."
            buttons.opacity = 0
        }
    }

    function typedBody() {
        return universeCatalog.lookupBody(input.text)
    }

    function selectTypedBody() {
        universeView.setSelectedBody(typedBody())
    }

    // Once a button's command is done the keys go back to the view, so that
    // its keys and the menus' shortcuts act on what the panel chose.
    function commandDone() {
        input.focus = false
    }

    // What the text names changes as bodies leave the scene (a catalog
    // unloaded) or come into it: the panel looks it up again, so that it
    // offers no commands on a body that has gone and shows one that came.
    Connections {
        target: universeView
        function onBodiesRemoved() {
            panel.lookUp(input.text)
        }
        function onBodiesArrived() {
            panel.lookUp(input.text)
        }
    }

    TextMetrics {
        id: plainMetrics
        font: information.font
        elide: Text.ElideRight
    }

    TextMetrics {
        id: headingMetrics
        font.family: information.font.family
        font.pixelSize: information.font.pixelSize
        font.bold: true
        elide: Text.ElideRight
    }

    // Below the title bar; scrolls in a window too short for it.
    ScrollablePane {
        id: pane
        y: 36
        width: panel.width
        height: panel.height - 36
        contentWidth: rows.width
        contentHeight: rows.height

        Column {
            id: rows
            spacing: 4

            PanelText {
                text: "Enter object name:"
            }

            Item {
                width: 204
                height: input.height + 4

                Rectangle {
                    anchors.fill: parent
                    color: "transparent"
                    border.color: "gray"
                    border.width: 1
                }

                TextInput {
                    id: input
                    objectName: "findObjectTextInput"
                    x: 2
                    y: 2
                    width: 200
                    selectByMouse: true
                    font.family: "Arial"
                    font.pixelSize: 14
                    color: "white"
                    onTextChanged: panel.lookUp(text)
                    Keys.onReturnPressed: {
                        var body = panel.typedBody()
                        if (body !== null)
                            universeView.selectAndPointAt(body)
                        else
                            universeView.setSelectedBody(null)
                        panel.hide()
                    }
                    Keys.onEscapePressed: panel.hide()
                }
            }

            Item {
                width: 1
                height: 12
            }

            // Grows with a long description, pushing the buttons down.
            Text {
                id: information
                objectName: "information"
                width: 300
                height: Math.max(40, implicitHeight)
                wrapMode: Text.WordWrap
                textFormat: Text.RichText
                font.family: "Arial"
                font.pixelSize: 14
                color: "white"
            }

            Item {
                width: 1
                height: 12
            }

            Column {
                id: buttons
                objectName: "buttons"
                opacity: 0
                // Hidden, as while the text names no body, they take no
                // clicks: a command on a body nobody sees would act unseen.
                enabled: opacity > 0
                spacing: 25

                Row {
                    spacing: 5
                    Button {
                        objectName: "selectButton"
                        text: "Select"
                        onPressed: {
                            panel.selectTypedBody()
                            panel.commandDone()
                        }
                    }
                    Button {
                        objectName: "pointAtButton"
                        text: "Point At"
                        onPressed: {
                            universeView.selectAndPointAt(panel.typedBody())
                            panel.commandDone()
                        }
                    }
                    Button {
                        objectName: "goToButton"
                        text: "Go To"
                        onPressed: {
                            universeView.selectAndGoto(panel.typedBody())
                            panel.commandDone()
                        }
                    }
                }

                Row {
                    spacing: 5
                    Button {
                        objectName: "descriptionButton"
                        text: "Description"
                        onPressed: {
                            panel.selectTypedBody()
                            panel.showInfo()
                        }
                    }
                    Button {
                        objectName: "showHideButton"
                        text: "Show/Hide"
                        onPressed: {
                            panel.selectTypedBody()
                            universeView.toggleSelectedObject()
                            panel.commandDone()
                        }
                    }
                    Button {
                        objectName: "resMapButton"
                        text: "ResMap"
                        visible: panel.observationFound
                        onPressed: {
                            panel.selectTypedBody()
                            panel.showResLegend(universeView.getSelectedBody())
                            panel.commandDone()
                        }
                    }
                    Button {
                        objectName: "boresightButton"
                        text: "Boresight"
                        visible: panel.sensorFound
                        onPressed: {
                            panel.selectTypedBody()
                            universeView.toggleBoresightVisibility(universeView.getSelectedBody())
                            panel.commandDone()
                        }
                    }
                }
            }
        }
    }
}
