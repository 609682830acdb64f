#pragma once

class WMSRequester;

// Registers with the requester every built-in map layer for which the stored
// settings hold a GetMap URL template under "WebMapLayers/" + layer name (a
// whole WMS 1.1.1 request naming layer, style, srs and format; width, height
// and bbox are added per request). Layers without one are left out: their
// tiles stay loading and globes keep their nearest loaded level. Returns the
// number of layers registered.
int defineWebMapLayers(WMSRequester& requester);
