import QtQuick 2.3
import Orrelis 1.0

// The view's display settings, guides and interface choices, and the add-on
// catalogs, on four tabs; a page taller than the panel scrolls. Each control reads its property when the panel is
// completed, writes it on every change made here, and (except the four noted
// below) follows the changes made elsewhere through the bridges' signals.
PanelFrame {
    id: panel
    width: Math.max(300, tabs.implicitWidth)
    height: 600
    title: "Settings"

    property string fontFamily: "Arial"
    property int fontSize: 14
    property color textColor: "#72c0ff"
    // The width of a page's rows: the scrolling pane's, inside its margins of 10 pixels.
    readonly property real rowWidth: width - 20

    // A slider 200 pixels wide, or narrower where the longest text of its
    // value (a hidden text) would not fit beside it in the row.
    function sliderWidth(row, longestValue) {
        return Math.min(200, rowWidth - row.labelWidth - 2 * row.spacing - longestValue.width);
    }

    // The longest texts of the slider values, measured and never seen.
    PanelText {
        id: longestGotoTime
        opacity: 0
        text: Math.round(universeView.sliderRanges.gotoObjectTime.maximum) + " sec"
    }
    PanelText {
        id: longestVectorScale
        opacity: 0
        text: "0.00"
    }

    // On/off settings: the bridge, the property, and the change signal the
    // toggle follows.
    readonly property var graphicsToggles: [
        { label: "Milky Way", property: "milkyWayVisible", signal: "milkyWayVisibilityChanged" },
        { label: "Clouds", property: "cloudsVisible", signal: "cloudsVisibilityChanged" },
        { label: "Atmospheres", property: "atmospheresVisible", signal: "atmospheresVisibilityChanged" },
        { label: "Eclipse Shadows", property: "eclipseShadows", signal: "eclipseShadowsVisibilityChanged" },
        { label: "Other Shadows", property: "shadows", signal: "shadowsVisibilityChanged" },
        { label: "Reflections", property: "reflections", signal: "reflectionsVisibilityChanged" },
        { label: "Sun Glare", property: "sunGlare", signal: "sunGlareVisibilityChanged" }
    ]
    readonly property var guideToggles: [
        { label: "Planet Orbits", property: "planetOrbitsVisible", signal: "planetOrbitsVisibilityChanged" },
        { label: "Equatorial Grid", property: "equatorialGridVisible", signal: "equatorialGridVisibilityChanged" },
        { label: "Ecliptic", property: "eclipticVisible", signal: "eclipticVisibilityChanged" },
        { label: "Center Indicator", property: "centerIndicatorVisible", signal: "centerIndicatorVisibilityChanged" },
        { label: "Info Text", property: "infoTextVisible", signal: "infoTextVisibilityChanged" },
        { label: "Labels", property: "labelsVisible", signal: "labelsVisibilityChanged" },
        { label: "Lat/Long Labels", property: "latLongLabelsVisible", signal: "latLongLabelsVisibilityChanged" },
        { label: "Surface Feature Labels", property: "surfaceFeatureLabelsVisible",
          signal: "surfaceLabelsVisibilityChanged" },
        { label: "Observation Labels", property: "observationLabelsVisible",
          signal: "observationLabelsVisibilityChanged" },
        { label: "Constellation Figures", property: "constellationFiguresVisible",
          signal: "constellationFiguresVisibilityChanged" },
        { label: "Constellation Names", property: "constellationNamesVisible",
          signal: "constellationNamesVisibilityChanged" },
        { label: "Star Names", property: "starNamesVisible", signal: "starNamesVisibilityChanged" },
        { label: "Status Messages", property: "statusMessagesVisible", signal: "statusMessagesVisibilityChanged" },
        { label: "Spice Messages", property: "spiceMessagesVisible", signal: "spiceMessagesVisibilityChanged" }
    ]

    function starStyleName(style) {
        switch (style) {
        case SimulationSettings.Points: return "Points";
        case SimulationSettings.Gaussian: return "Gaussian";
        case SimulationSettings.GaussianWithSpikes: return "Diffraction Spikes";
        }
        return "Unknown";
    }

    function stereoModeName(mode) {
        switch (mode) {
        case SimulationSettings.Mono: return "Disabled";
        case SimulationSettings.SideBySide: return "Side-By-Side";
        case SimulationSettings.AnaglyphRedCyan: return "Anaglyph";
        }
        return "Unknown";
    }

    // A labelled control of a page.
    component SettingRow: Row {
        property alias label: labelText.text
        property alias labelFormat: labelText.textFormat
        property int labelWidth: 150
        spacing: 8

        PanelText {
            id: labelText
            width: parent.labelWidth
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.WordWrap
            font.family: panel.fontFamily
            font.pixelSize: panel.fontSize
            color: panel.textColor
        }
    }

    // A toggle on a bridge's property that follows its change signal.
    component BridgeToggle: TextToggle {
        property QtObject bridge
        property string propertyName
        property string signalName

        function follow() {
            enabled = bridge[propertyName];
        }

        objectName: propertyName
        anchors.verticalCenter: parent.verticalCenter
        fontFamily: panel.fontFamily
        fontSize: panel.fontSize
        Component.onCompleted: {
            follow();
            bridge[signalName].connect(follow);
        }
        Component.onDestruction: bridge[signalName].disconnect(follow)
        onToggled: bridge[propertyName] = enabled
    }

    Connections {
        target: universeView
        function onStarStyleChanged() {
            starStyleChoice.currentIndex = universeView.starStyle;
        }
        function onStereoModeChanged() {
            stereoModeChoice.currentIndex = universeView.stereoMode;
        }
        function onLimitingMagnitudeChanged() {
            brightnessSlider.value = universeView.limitingMagnitude;
        }
        function onAmbientLightChanged() {
            extraLightSlider.value = universeView.ambientLight;
        }
    }

    TabWidget {
        id: tabs
        objectName: "settingsTabs"
        y: 36
        width: panel.width
        height: panel.height - 36

        Item {
            property string title: " Graphics"

            ScrollablePane {
                anchors.fill: parent
                contentWidth: graphicsRows.width
                contentHeight: graphicsRows.height

                Column {
                    id: graphicsRows
                    spacing: 8

                    Repeater {
                        model: panel.graphicsToggles
                        SettingRow {
                            labelWidth: 110
                            label: modelData.label
                            BridgeToggle {
                                bridge: universeView
                                propertyName: modelData.property
                                signalName: modelData.signal
                            }
                        }
                    }

                    SettingRow {
                        labelWidth: 110
                        label: "Star Style:"
                        ChoiceBox {
                            id: starStyleChoice
                            objectName: "starStyle"
                            maxIndex: 2
                            wrap: true
                            choiceTextWidth: 130
                            text: panel.starStyleName(currentIndex)
                            Component.onCompleted: currentIndex = universeView.starStyle
                            onCurrentIndexChanged: {
                                if (universeView.starStyle !== currentIndex)
                                    universeView.starStyle = currentIndex;
                            }
                        }
                    }

                    SettingRow {
                        labelWidth: 110
                        label: "Stereo Mode:"
                        ChoiceBox {
                            id: stereoModeChoice
                            objectName: "stereoMode"
                            maxIndex: 2
                            wrap: true
                            choiceTextWidth: 130
                            text: panel.stereoModeName(currentIndex)
                            Component.onCompleted: currentIndex = universeView.stereoMode
                            onCurrentIndexChanged: {
                                if (universeView.stereoMode !== currentIndex)
                                    universeView.stereoMode = currentIndex;
                            }
                        }
                    }

                    SettingRow {
                        labelWidth: 76
                        label: "Star Brightness"
                        Slider {
                            id: brightnessSlider
                            objectName: "limitingMagnitude"
                            width: 200
                            minValue: universeView.sliderRanges.limitingMagnitude.minimum
                            maxValue: universeView.sliderRanges.limitingMagnitude.maximum
                            Component.onCompleted: value = universeView.limitingMagnitude
                            onValueChanged: {
                                if (universeView.limitingMagnitude !== value)
                                    universeView.limitingMagnitude = value;
                            }
                        }
                    }

                    SettingRow {
                        labelWidth: 76
                        label: "Extra Light"
                        Slider {
                            id: extraLightSlider
                            objectName: "ambientLight"
                            width: 200
                            minValue: universeView.sliderRanges.ambientLight.minimum
                            maxValue: universeView.sliderRanges.ambientLight.maximum
                            Component.onCompleted: value = universeView.ambientLight
                            onValueChanged: {
                                if (universeView.ambientLight !== value)
                                    universeView.ambientLight = value;
                            }
                        }
                    }

                    SettingRow {
                        labelWidth: 110
                        label: "Anti-aliasing<br><font size=-1>(requires restarting Orrelis)</font>"
                        labelFormat: Text.StyledText
                        TextToggle {
                            objectName: "antialiasing"
                            anchors.verticalCenter: parent.verticalCenter
                            fontFamily: panel.fontFamily
                            fontSize: panel.fontSize
                            Component.onCompleted: enabled = universeView.antialiasingSamples > 1
                            onToggled: universeView.antialiasingSamples = enabled ? 4 : 1
                        }
                    }
                }
            }
        }

        Item {
            property string title: " Guides"

            ScrollablePane {
                anchors.fill: parent
                contentWidth: guideRows.width
                contentHeight: guideRows.height

                Column {
                    id: guideRows
                    spacing: 8

                    Repeater {
                        model: panel.guideToggles
                        SettingRow {
                            labelWidth: 180
                            label: modelData.label
                            BridgeToggle {
                                bridge: universeView
                                propertyName: modelData.property
                                signalName: modelData.signal
                            }
                        }
                    }

                    SettingRow {
                        id: vectorScaleRow
                        labelWidth: 56
                        spacing: 2
                        label: "Vector Scaling"
                        Slider {
                            id: vectorScaleSlider
                            objectName: "vectorScaleFactor"
                            width: panel.sliderWidth(vectorScaleRow, longestVectorScale)
                            minValue: universeView.sliderRanges.vectorScaleFactor.minimum
                            maxValue: universeView.sliderRanges.vectorScaleFactor.maximum
                            Component.onCompleted: value = universeView.vectorScaleFactor
                            onValueChanged: {
                                if (universeView.vectorScaleFactor !== value)
                                    universeView.vectorScaleFactor = value;
                            }
                        }
                        PanelText {
                            anchors.verticalCenter: parent.verticalCenter
                            objectName: "vectorScaleText"
                            color: panel.textColor
                            text: vectorScaleSlider.value.toFixed(2)
                        }
                    }
                }
            }
        }

        Item {
            property string title: " Interface"

            ScrollablePane {
                anchors.fill: parent
                contentWidth: interfaceRows.width
                contentHeight: interfaceRows.height

                Column {
                    id: interfaceRows
                    spacing: 8

                    SettingRow {
                        id: gotoTimeRow
                        labelWidth: 48
                        spacing: 2
                        label: "Goto Time"
                        Slider {
                            id: gotoTimeSlider
                            objectName: "gotoObjectTime"
                            width: panel.sliderWidth(gotoTimeRow, longestGotoTime)
                            minValue: universeView.sliderRanges.gotoObjectTime.minimum
                            maxValue: universeView.sliderRanges.gotoObjectTime.maximum
                            Component.onCompleted: value = universeView.gotoObjectTime
                            onValueChanged: {
                                if (universeView.gotoObjectTime !== value)
                                    universeView.gotoObjectTime = value;
                            }
                        }
                        PanelText {
                            anchors.verticalCenter: parent.verticalCenter
                            objectName: "gotoTimeText"
                            color: panel.textColor
                            text: Math.round(gotoTimeSlider.value) + " sec"
                        }
                    }

                    SettingRow {
                        labelWidth: 180
                        label: "Spice Driven Bodies"
                        BridgeToggle {
                            bridge: orrelApp
                            propertyName: "bodiesSpiceDriven"
                            signalName: "bodiesSpiceDrivenChanged"
                        }
                    }

                    SettingRow {
                        labelWidth: 180
                        label: "Auto-hide Tool Bar"
                        TextToggle {
                            objectName: "autoHideToolBar"
                            anchors.verticalCenter: parent.verticalCenter
                            fontFamily: panel.fontFamily
                            fontSize: panel.fontSize
                            Component.onCompleted: enabled = orrelApp.autoHideToolBar
                            onToggled: orrelApp.autoHideToolBar = enabled
                        }
                    }

                    PanelText {
                        text: "Units"
                        color: panel.textColor
                    }

                    Repeater {
                        model: [
                            { text: "Metric", name: "metric" },
                            { text: "Imperial (US)", name: "imperial" }
                        ]
                        CheckBox {
                            objectName: "units:" + modelData.name
                            x: 16
                            width: 200
                            text: modelData.text
                            checked: orrelApp.measurementSystem === modelData.name
                            onClicked: orrelApp.measurementSystem = modelData.name
                        }
                    }

                    PanelText {
                        text: "Recorded Video Resolution"
                        color: panel.textColor
                    }

                    Repeater {
                        model: [
                            { text: "1024 x 768 (XGA)", name: "xga" },
                            { text: "1280 x 960 (SXGA)", name: "sxga" },
                            { text: "1280 x 720 (720p)", name: "720p" },
                            { text: "1920 x 1080 (1080p)", name: "1080p" }
                        ]
                        CheckBox {
                            objectName: "video:" + modelData.name
                            x: 16
                            width: 200
                            text: modelData.text
                            checked: orrelApp.videoSize === modelData.name
                            onClicked: orrelApp.videoSize = modelData.name
                        }
                    }
                }
            }
        }

        Item {
            property string title: " Add-ons"

            AddonManager {
                objectName: "addonManager"
                y: 16
                width: parent.width
                height: parent.height - y
            }
        }
    }
}
