import QtQuick 2.3
import "addons.js" as Addons

// The add-on catalogs, each with a switch that loads or unloads it. The
// switches start off at every start of the program, whatever is loaded.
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
                        objectName: "addonToggle"
                        width: 40
                        anchors.verticalCenter: parent.verticalCenter
                        onToggled: {
                            if (enabled)
                                orrelApp.loadAddOn(modelData.source);
                            else
                                orrelApp.unloadAddOn(modelData.source);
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
