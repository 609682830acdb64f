import QtQuick 2.3

// The panels over the 3-D view: the tool bar, the five left-hand panels of
// which at most one is active, the read-outs and menus opened from the scene,
// and the introduction shown at start. The view sizes this item to itself
// and hands it only the input the panels take; the page area below all
// panels tells the view which clicks and moves nobody took.
Item {
    id: main
    objectName: "main"
    width: 1680
    height: 1050

    // The top of the tool bar and of the left-hand panels.
    property int panelY: 100
    // The height a left-hand panel may take: down to a small margin above
    // the page's bottom. Panels shorter than they would like scroll.
    readonly property int panelRoom: height - panelY - 8

    function showFindObject() {
        setActivePanel("findObjectPanel");
    }

    // Makes one of the left-hand panels the only one shown and taking input,
    // or none for any other name; the gallery is shown for "gallery" only.
    function setActivePanel(name) {
        var panels = [
            { name: "findObjectPanel", panel: findObjectPanel },
            { name: "infoPanel", panel: infoPanel },
            { name: "settingsPanel", panel: settingsPanel },
            { name: "helpPanel", panel: helpPanel },
            { name: "timePanel", panel: timePanel }
        ];
        for (var i = 0; i < panels.length; ++i) {
            var panel = panels[i].panel;
            if (panels[i].name === name) {
                if (panel === findObjectPanel)
                    findObjectPanel.searchText = "";
                panel.show();
                panel.enabled = true;
            } else {
                panel.hide();
                panel.enabled = false;
            }
        }
        universeView.galleryVisible = name === "gallery";
    }

    // Places an opened menu at the pointer, or left of it and up against the
    // page's bottom where it would run off the page; the menu has already
    // taken the height of its new entries.
    function placeMenu(menu, x, y) {
        menu.x = Math.max(0, x + menu.width > main.width ? x - menu.width : x);
        menu.y = Math.max(0, y + menu.height > main.height ? main.height - menu.height : y);
    }

    // An announcement that arrives while a left-hand panel is open (the
    // first run's introduction, say) waits until none is: the information
    // panel that shows it takes the same place.
    property bool announcementWaiting: false
    readonly property bool leftPanelsClosed: findObjectPanel.state === "" && infoPanel.state === ""
        && settingsPanel.state === "" && helpPanel.state === "" && timePanel.state === ""

    function showAnnouncement() {
        if (!leftPanelsClosed) {
            announcementWaiting = true;
            return;
        }
        announcementWaiting = false;
        infoPanel.show();
        infoPanel.navigateTo("help:announcement");
    }

    // Checked once the change is over: a switch between two panels closes
    // one before it opens the other.
    onLeftPanelsClosedChanged: {
        if (leftPanelsClosed && announcementWaiting)
            Qt.callLater(showAnnouncement);
    }

    // The distance and angle read-outs open at one place, centred above the
    // page's bottom, wherever they were dragged before; one opened while the
    // other is open there goes right above it. One opened again while it is
    // open stays where it was dragged, moved wholly into the page. No
    // anchors: they would hold a panel against a drag.
    function openReadout(panel, other) {
        if (panel.state !== "visible") {
            panel.raised = other.state === "visible" && !other.raised;
            panel.x = Qt.binding(function() { return (main.width - panel.width) / 2; });
            panel.y = Qt.binding(function() {
                return main.height - 30 - panel.height - (panel.raised ? other.height + 10 : 0);
            });
        } else {
            panel.bringIntoView();
        }
        panel.enabled = true;
    }

    function showInfoPage(suffix) {
        var body = universeView.getSelectedBody();
        if (body !== null)
            infoPanel.navigateTo("help:" + body.name + suffix);
        setActivePanel("infoPanel");
    }

    // One button of the bar: an icon and what a click on it does.
    component ToolButton: Image {
        signal activated()
        width: 32
        height: 32
        smooth: true

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.CrossCursor
            onClicked: parent.activated()
        }
    }

    MouseArea {
        id: pageArea
        objectName: "pageArea"
        anchors.fill: parent
        cursorShape: Qt.CrossCursor
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: {
            timePanel.unfocus();
            universeView.setMouseClickEventProcessed(false);
        }
        onPositionChanged: universeView.setMouseMoveEventProcessed(false)
    }

    TimePanel {
        id: timePanel
        objectName: "timePanel"
        x: 32
        y: main.panelY
        height: Math.min(200, main.panelRoom)
        opacity: 0
        textColor: "white"
        enabled: false
    }

    SettingsPanel {
        id: settingsPanel
        objectName: "settingsPanel"
        x: 32
        y: main.panelY
        height: Math.min(600, main.panelRoom)
        opacity: 0
        textColor: "white"
        enabled: false
    }

    HelpBrowser {
        id: helpPanel
        objectName: "helpPanel"
        width: 400
        height: Math.min(600, main.panelRoom)
        x: 32
        y: main.panelY
        opacity: 0
        textColor: "white"
        homeLink: "help:help"
        enabled: false
    }

    HelpBrowser {
        id: infoPanel
        objectName: "infoPanel"
        width: 400
        height: Math.min(600, main.panelRoom)
        x: 32
        y: main.panelY
        opacity: 0
        textColor: "white"
        homeLink: "help:solarsysguide"
        enabled: false
    }

    FindObjectPanel {
        id: findObjectPanel
        objectName: "searchBox"
        width: 350
        // Taller for a long description while the page has room; it scrolls beyond.
        height: Math.min(Math.max(300, findObjectPanel.fullHeight), main.panelRoom)
        x: 32
        y: main.panelY
        opacity: 0
        enabled: false
        onShowInfo: main.showInfoPage("")
        onShowResLegend: {
            if (universeView.getSelectedBody().name !== "")
                resolutionLegend.show(observation, "ResolutionScheme");
        }
    }

    DistancePanel {
        id: distancePanel
        objectName: "distancePanel"
        // Whether openReadout put it above the other read-out.
        property bool raised: false
        opacity: 0
        enabled: false
    }

    AnglePanel {
        id: anglePanel
        objectName: "anglePanel"
        // Whether openReadout put it above the other read-out.
        property bool raised: false
        opacity: 0
        enabled: false
    }

    VerticalLegend {
        id: resolutionLegend
        objectName: "resolutionLegend"
        anchors.right: parent.right
        anchors.rightMargin: 30
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 30
        opacity: 0
        enabled: false
    }

    EquipmentList {
        id: sensorList
        objectName: "sensorList"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 30
        opacity: 0
        enabled: false
        visible: false
    }

    GeigerCounter {
        id: geigerCounter
        objectName: "geigerCounter"
        anchors.right: parent.right
        anchors.rightMargin: 30
        anchors.top: parent.top
        anchors.topMargin: 100
        opacity: 0
        enabled: false
    }

    // The right edge of the open left-hand panel; 0 while none is open.
    readonly property real leftPanelRight: {
        var panels = [findObjectPanel, infoPanel, settingsPanel, helpPanel, timePanel];
        var right = 0;
        for (var i = 0; i < panels.length; ++i) {
            if (panels[i].state === "visible")
                right = Math.max(right, panels[i].x + panels[i].width);
        }
        return right;
    }

    Item {
        id: spiceIntro
        objectName: "intro"
        // Centred in the page, or in the room right of an open left-hand
        // panel (the first run's introduction) rather than over it, and
        // made smaller where that room is narrower than the overlay.
        readonly property int margin: 20
        readonly property real roomLeft: main.leftPanelRight > 0 ? main.leftPanelRight + margin : 0
        readonly property real roomWidth: main.width - roomLeft - (main.leftPanelRight > 0 ? margin : 0)
        x: roomLeft + (roomWidth - width) / 2
        y: (main.height - height) / 2
        width: Math.max(editionLine.width, productName.width)
        height: productName.y + productName.height
        scale: Math.min(1, roomWidth / width)
        opacity: 0

        function show() {
            state = "visible";
        }

        function hide() {
            state = "";
        }

        states: State {
            name: "visible"
            PropertyChanges { target: spiceIntro; opacity: 1 }
        }

        transitions: Transition {
            NumberAnimation { property: "opacity"; duration: 1200 }
        }

        Text {
            id: editionLine
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Solar System and Mission Viewer"
            textFormat: Text.PlainText
            font.family: "Arial Narrow"
            font.pixelSize: 24
            font.bold: true
            color: "white"
            style: Text.Outline
            styleColor: "black"
            opacity: 0.8
        }

        Text {
            id: productName
            // The name's tallest letters (a sans serif's reach at most 0.8 of
            // the size above the baseline) begin a small gap below the edition
            // line's lowest (the "y" of "System"), which stay within its line.
            readonly property int gap: 6
            y: editionLine.height + gap - (baselineOffset - Math.ceil(0.8 * font.pixelSize))
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Orrelis"
            textFormat: Text.PlainText
            font.family: "Arial Narrow"
            font.pixelSize: 60
            color: "#72c0ff"
            style: Text.Outline
            styleColor: "black"
            opacity: 0.8
        }

        // A single-shot timer on Qt Quick's animation clock, the clock of the
        // fades, rather than the wall clock: when frames come slowly the
        // overlay still shows fully before it fades out.
        SequentialAnimation {
            id: introTimer
            PauseAnimation { duration: 2500 }
            ScriptAction { script: spiceIntro.hide() }
        }

        Component.onCompleted: introTimer.start()
    }

    // The parts of the window that the open panels, the menus and the title
    // cover, as rects in its coordinates: the view keeps its messages out of
    // them. The tool bar and the quit button keep to the 32 pixels at the
    // left edge, where the messages never go.
    readonly property var panelAreas: {
        var items = [timePanel, settingsPanel, helpPanel, infoPanel, findObjectPanel, distancePanel, anglePanel,
            resolutionLegend, sensorList, geigerCounter, spiceIntro, contextMenu, vectorMenu];
        var areas = [];
        for (var i = 0; i < items.length; ++i) {
            var item = items[i];
            // Read for the binding: mapping the rect alone would not follow a move.
            var place = [item.x, item.y, item.scale];
            if (item.visible && item.opacity > 0 && item.width > 0 && item.height > 0) {
                var area = item.mapToItem(null, 0, 0, item.width, item.height);
                areas.push(Qt.rect(area.x, area.y, area.width, area.height));
            }
        }
        return areas;
    }

    Binding {
        target: universeView
        property: "panelAreas"
        value: main.panelAreas
    }

    Column {
        id: toolBar
        objectName: "toolBar"
        x: 0
        y: main.panelY
        spacing: 10
        opacity: 0
        state: (pageArea.mouseX < 32 || !orrelApp.autoHideToolBar) && !orrelApp.hideToolBar ? "visible" : ""

        states: State {
            name: "visible"
            PropertyChanges { target: toolBar; opacity: 1 }
        }

        transitions: Transition {
            NumberAnimation { property: "opacity" }
        }

        ToolButton {
            objectName: "galleryButton"
            source: "qrc:/icons/gallery.png"
            onActivated: {
                universeView.toggleGallery();
                main.setActivePanel("gallery");
            }
        }

        ToolButton {
            objectName: "searchButton"
            source: "qrc:/icons/search.png"
            onActivated: main.setActivePanel("findObjectPanel")
        }

        ToolButton {
            objectName: "timeButton"
            source: "qrc:/icons/clock.png"
            onActivated: main.setActivePanel("timePanel")
        }

        ToolButton {
            objectName: "settingsButton"
            source: "qrc:/icons/config.png"
            onActivated: main.setActivePanel("settingsPanel")
        }

        ToolButton {
            objectName: "helpButton"
            source: "qrc:/icons/help.png"
            onActivated: {
                helpPanel.text = helpCatalog.getHelpText("help");
                main.setActivePanel("helpPanel");
            }
        }

        Image {
            width: 32
            height: 8
            opacity: 0.5
            smooth: true
            source: "qrc:/icons/separator.png"
        }

        ToolButton {
            objectName: "homeButton"
            source: "qrc:/icons/solarsys.png"
            onActivated: {
                universeView.gotoHome();
                main.setActivePanel("");
            }
        }
    }

    Image {
        id: quitButton
        objectName: "quitButton"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        width: 32
        height: 32
        smooth: true
        source: "qrc:/icons/power.png"
        opacity: toolBar.opacity

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.CrossCursor
            onClicked: Qt.quit()
        }
    }

    ContextMenu {
        id: contextMenu
        opacity: 0
        enabled: false
        onShowInfo: main.showInfoPage("")
        onShowProperties: main.showInfoPage("?data")
        onShowDistancePanel: {
            main.openReadout(distancePanel, anglePanel);
            distancePanel.show(target, center, showAltitude);
            distancePanel.opacity = 1;
        }
        onShowExposure: {
            geigerCounter.show(body);
            geigerCounter.opacity = 1;
            geigerCounter.enabled = true;
        }
        onShowSensors: {
            sensorList.show(body);
            sensorList.opacity = 1;
            sensorList.visible = true;
            sensorList.enabled = true;
        }
    }

    VectorContextMenu {
        id: vectorMenu
        objectName: "vectorMenu"
        opacity: 0
        enabled: false
        onShowAngle: {
            main.openReadout(anglePanel, distancePanel);
            anglePanel.show(parent_body, source, source_name, target, target_name);
        }
    }

    Connections {
        target: universeView
        function onContextMenuTriggered(x, y, body) {
            if (vectorMenu.state === "visible") {
                vectorMenu.enabled = false;
                vectorMenu.hide();
            }
            contextMenu.enabled = true;
            contextMenu.show(x, y, body);
            main.placeMenu(contextMenu, x, y);
        }
        function onVectorMenuTriggered(x, y, visualizer, name) {
            if (contextMenu.state === "visible") {
                contextMenu.enabled = false;
                contextMenu.hide();
            }
            vectorMenu.enabled = true;
            vectorMenu.show(x, y, visualizer, name);
            main.placeMenu(vectorMenu, x, y);
        }
    }

    // A menu or read-out about a body that has left the scene (its catalog
    // unloaded, or the body replaced), or about an arrow toward one, closes,
    // as a click outside would close it: its commands and figures are about
    // what can no longer be seen. The sensor list keeps the sensors still there.
    Connections {
        target: universeView
        function onBodiesRemoved() {
            function removed(handle) {
                return !!handle && handle.removed === true;
            }
            if (contextMenu.state === "visible" && removed(contextMenu.selection))
                contextMenu.hide();
            if (vectorMenu.state === "visible" && (removed(vectorMenu.body) || removed(vectorMenu.selection)))
                vectorMenu.hide();
            if (distancePanel.state === "visible" && (removed(distancePanel.target) || removed(distancePanel.center)))
                distancePanel.hide();
            if (anglePanel.state === "visible"
                    && (removed(anglePanel.parentBody) || removed(anglePanel.sourceVector)
                        || removed(anglePanel.targetVector)))
                anglePanel.hide();
            if (geigerCounter.state === "visible" && removed(geigerCounter.body))
                geigerCounter.hide();
            if (sensorList.state === "visible")
                sensorList.refresh();
        }

        // The bodies were read again (the SPICE switch), and what the user put
        // on them is on the bodies of the same names: so go the read-outs of
        // a distance and of the angle between two arrows, the angle with its
        // arrows, the radiation gauge and the sensor list. Those whose bodies
        // or arrows did not come along keep the old ones, and close as the
        // old ones leave.
        function onBodiesCarriedAcross() {
            function namesake(handle) {
                return handle && handle.removed ? universeCatalog.findBody(handle.name) : handle;
            }
            if (distancePanel.state === "visible") {
                var target = namesake(distancePanel.target);
                var center = namesake(distancePanel.center);
                if (target && center)
                    distancePanel.show(target, center, distancePanel.showAltitude);
            }
            if (anglePanel.state === "visible") {
                var parentBody = namesake(anglePanel.parentBody);
                var sourceArrow = parentBody ? parentBody.arrow(anglePanel.sourceName) : null;
                var targetArrow = parentBody ? parentBody.arrow(anglePanel.targetName) : null;
                if (sourceArrow && targetArrow)
                    anglePanel.show(parentBody, sourceArrow, anglePanel.sourceName, targetArrow, anglePanel.targetName);
            }
            if (geigerCounter.state === "visible") {
                var measured = namesake(geigerCounter.body);
                if (measured) {
                    geigerCounter.show(measured);
                    geigerCounter.update();
                }
            }
            if (sensorList.state === "visible") {
                var spacecraft = namesake(sensorList.body);
                if (spacecraft)
                    sensorList.show(spacecraft);
            }
        }
    }

    Connections {
        target: orrelApp
        function onAnnouncementReceived(text) {
            main.showAnnouncement();
        }
    }

    Component.onCompleted: {
        spiceIntro.show();
        helpPanel.setHome();
        infoPanel.setHome();
        // Absent on a first run; the settings file may hold the word.
        var previouslyRun = orrelApp.getSetting("previouslyRun");
        if (previouslyRun === undefined || String(previouslyRun) === "false") {
            helpPanel.navigateTo("help:intro");
            setActivePanel("helpPanel");
        }
    }
}
