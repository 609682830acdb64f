#pragma once

#include "tavril/render/data_chunk.h"
#include "tavril/scene/counted_ptr.h"

#include <QImage>

namespace tavril {
class TextureMap;
}

// A loaded texture waiting in the upload queue for the GL thread: an image,
// or the bytes of a DDS file.
struct QueuedTexture {
    // Null for DDS data.
    QImage image;
    // Null for images.
    tavril::CountedPtr<tavril::DataChunk> ddsData;
    tavril::TextureMap* texture = nullptr;
    // A web-map tile image in 24-bit form already holds its bytes in blue,
    // green, red order.
    bool bgrTile = false;
};
