import QtQuick 2.3
import "addons.js" as Addons

// The add-on catalogs, each with a switch that loads or unloads it. A switch
// shows whether its catalog is loaded, whatever loaded or unloaded it (the
// switch, the File menu, the SPICE switch that reloads the user's catalogs).
Item {
    id: manager
    width: 300
    height: 500

    ScrollablePane {
        anchors.fill: parent
        contentWidth: rows.width
        contentHeight: rows.height

        Column {
            id: rows
            objectName: "addonRows"
            spacing: 10

            Repeater {
                model: Addons.InstalledAddons

                Row {
                    objectName: "addon:" + modelData.source
                    spacing: 6

                    TextToggle {
                        id: toggle
                        objectName: "addonToggle"
                        width: 40
                        anchors.verticalCenter: parent.verticalCenter

                        function follow() {
                            enabled = orrelApp.isCatalogLoaded(modelData.source);
                        }

                        Component.onCompleted: follow()
                        onToggled: {
                            if (enabled)
                                orrelApp.loadAddOn(modelData.source);
                            else
                                orrelApp.unloadAddOn(modelData.source);
                            // A catalog that would not load leaves its switch off.
                            follow();
                        }

                        Connections {
                            target: orrelApp
                            function onLoadedCatalogsChanged() {
                                toggle.follow();
                            }
                        }
                    }

                    PanelText {
                        objectName: "addonText"
                        width: 230
                        wrapMode: Text.WordWrap
                        textFormat: Text.StyledText
                        text: "<b>" + modelData.name + "</b><br>" + modelData.description
                    }
                }
            }
        }
    }
}
