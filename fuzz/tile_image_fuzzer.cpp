#include "app/textures/wms_requester.h"

#include "fuzz/fuzz_support.h"

#include <QByteArray>
#include <QRectF>

#include <cstddef>
#include <cstdint>

// Decodes the bytes as a server image or a kept tile file would be decoded,
// then paints what decoded into a tile as the requester does.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = [] {
        fuzzsupport::silenceDiagnostics();
        return true;
    }();
    static_cast<void>(silenced);

    const QImage image
        = decodeTileImage(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)));
    if (!image.isNull()) {
        TileAssembly tile;
        tile.width = 64;
        tile.height = 64;
        paintTilePiece(tile, image, QRectF(-8.0, 10.0, 48.0, 40.0));
    }
    return 0;
}
