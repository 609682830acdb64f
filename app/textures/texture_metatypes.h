#pragma once

#include "tavril/render/data_chunk.h"
#include "tavril/render/texture_map.h"

#include <QHash>
#include <QMetaType>
#include <QString>

// Textures and file bytes cross between the texture loader and its workers
// as plain pointers in queued signals.
Q_DECLARE_METATYPE(tavril::TextureMap*)
Q_DECLARE_METATYPE(tavril::DataChunk*)

// The frame each pending web-map tile was last drawn in, by tile name.
using TileStamps = QHash<QString, quint64>;
Q_DECLARE_METATYPE(TileStamps)

// Qt refuses to queue a pointer type it does not know at run time: call
// before connecting any signal that carries one across threads.
void registerTextureMetaTypes();
