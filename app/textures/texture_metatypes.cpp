/*
 * Makes pointer and stamp types known to Qt's queued signals by name.
 */
#include "app/textures/texture_metatypes.h"

void registerTextureMetaTypes()
{
    qRegisterMetaType<tavril::TextureMap*>("tavril::TextureMap*");
    qRegisterMetaType<tavril::DataChunk*>("tavril::DataChunk*");
    qRegisterMetaType<TileStamps>("TileStamps");
}
