#include "app/shell/panel_resources.h"

#include <QtGlobal>

// Outside any namespace: the resources' initialisers are global functions.
void registerPanelResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(orrelis_qml);
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(registered);
}
