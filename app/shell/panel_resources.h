#pragma once

// Registers the resources compiled into the program's static library: the
// panel document with its widgets and scripts (":/main.qml" and beside it)
// and the icons (":/icons/"). Safe to call more than once; the first call
// registers them.
void registerPanelResources();
