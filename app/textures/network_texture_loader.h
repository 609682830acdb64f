#pragma once

#include "app/textures/path_relative_texture_loader.h"
#include "app/textures/queued_texture.h"
#include "app/textures/texture_metatypes.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QVector>

#include <cstdint>
#include <optional>

class LocalImageLoader;
class QThread;
class WMSRequester;

// The memory limit to evict textures down to once memoryUsed exceeds the
// budget (megabytes) plus the largest ready texture (bytes): two thirds of
// the budget plus that texture; none at or under it. The largest texture is
// counted apart so that any one texture the loader accepts fits: an
// 8192 x 4096 map with its mipmaps (171 MiB) would otherwise hold the use
// above the budget by itself, and every frame would evict whatever had not
// been drawn in the last few.
std::optional<std::uint64_t> textureEvictionLimit(
    std::uint64_t memoryUsed, std::uint64_t budgetMegabytes, std::uint64_t largestTexture);

// The application's texture cache loader. Files are read and decoded by a
// LocalImageLoader and web-map tiles fetched by a tile requester, both on one
// worker thread; their results wait in an upload queue that the view empties
// once per frame on the GL thread. Nothing here blocks on a file or the
// network. Owned only through CountedPtr, never by a QObject parent.
class NetworkTextureLoader : public QObject, public PathRelativeTextureLoader {
    Q_OBJECT
public:
    // Web-map tiles are asked for at this many pixels a side.
    static constexpr int kTileSize = 512;
    // Levels from here on are never asked of the requester.
    static constexpr int kTileLevelLimit = 13;
    static constexpr std::uint64_t kDefaultBudgetMegabytes = 150;

    // With useThread the workers run on their own thread and every request
    // and result crosses as a queued call; without, all calls are direct.
    // No QObject parent: CountedPtr holders alone decide its life.
    explicit NetworkTextureLoader(bool useThread = true);
    // Stops the worker thread and frees every result not yet uploaded,
    // before the cache releases its textures.
    ~NetworkTextureLoader() override;

    void handleMakeResident(tavril::TextureMap* texture) override;
    // "wms:" names, names starting with ":" or "/" and names with a drive
    // letter stay as they are; any other becomes searchPath + "/" + name.
    std::string resolveName(const std::string& name) override;
    std::string searchPath() const override;
    void setSearchPath(const std::string& path) override;

    QString localSearchPath() const;
    void setLocalSearchPath(const QString& path);
    // The GL limit on a texture side (GLCapabilities::maxTextureSize): image
    // files are decoded scaled down to it. 0, the start, sets no limit.
    void setMaxTextureSize(int pixels);

    // The web-map tile requester, whose layers the view defines
    // (WMSRequester::addSurfaceDefinition may be called from this thread).
    WMSRequester* tileRequester() const { return m_requester; }

    // Once per frame on the GL thread, in this order, after the frame
    // counter has advanced: evict over the budget (textureEvictionLimit;
    // "Evicted textures" goes to the debug log when a texture went), then
    // upload what arrived and send the requester the last-use stamps of the
    // tiles still pending.
    void evictTextures();
    void uploadQueuedTextures();

    // Bytes of the ready textures as counted by uploads and eviction passes,
    // and of the largest of them.
    std::uint64_t memoryUsed() const { return m_memoryUsed; }
    std::uint64_t largestTexture() const { return m_largestTexture; }
    // For tests: the budget in megabytes (kDefaultBudgetMegabytes at start).
    void setMemoryBudget(std::uint64_t megabytes) { m_memoryBudget = megabytes; }

signals:
    void wmsTileRequested(const QString& tileName, const QString& surface, const QRectF& tileBox, int tileSize,
        tavril::TextureMap* texture);
    void localTextureRequested(tavril::TextureMap* texture);
    void tileStampsUpdated(const TileStamps& stamps);
    // A texture file that will not be shown, by its resolved name, and why;
    // emitted once per texture, on the thread that owns this loader.
    void textureRefused(const QString& fileName, const QString& reason);
    // A web-map layer whose server failed, and why (WMSRequester::layerFailed),
    // once per layer; emitted on the thread that owns this loader.
    void mapLayerFailed(const QString& layer, const QString& reason);

public slots:
    void queueTexture(tavril::TextureMap* texture, const QImage& image);
    // Adopts the chunk.
    void queueDdsTexture(tavril::TextureMap* texture, tavril::DataChunk* ddsData);
    // Queues the image for the texture waiting for the tile; an image for no
    // waiting tile is ignored.
    void queueTileTexture(const QString& textureName, const QImage& image);
    // Marks the texture failed, so that it is not asked for again, and
    // passes the file name and the reason on as textureRefused.
    void reportTextureLoadFailure(tavril::TextureMap* texture, const QString& reason);
    // A tile the requester dropped from its queue: its texture, if still
    // loading, is uninitialised again and asked for on its next use.
    void releaseDroppedTile(const QString& tileName);

private:
    void upload(const QueuedTexture& entry);

    QVector<QueuedTexture> m_uploadQueue;
    QHash<QString, tavril::TextureMap*> m_pendingTiles;
    LocalImageLoader* m_localLoader = nullptr;
    WMSRequester* m_requester = nullptr;
    QThread* m_workerThread = nullptr;
    std::uint64_t m_memoryUsed = 0;
    std::uint64_t m_largestTexture = 0;
    std::uint64_t m_memoryBudget = kDefaultBudgetMegabytes;
};
