#pragma once

#include "tavril/render/data_chunk.h"
#include "tavril/render/texture_map.h"

#include <QMetaType>

// Textures and file bytes cross between the texture loader and its workers
// as plain pointers in queued signals.
Q_DECLARE_METATYPE(tavril::TextureMap*)
Q_DECLARE_METATYPE(tavril::DataChunk*)

// Qt refuses to queue a pointer type it does not know at run time: call
// before connecting any signal that carries one across threads.
void registerTextureMetaTypes();
