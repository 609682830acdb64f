#pragma once

#include "app/textures/piece_request.h"
#include "app/textures/surface_definition.h"
#include "app/textures/texture_metatypes.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>

class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;

// A server image of a planned tile: its GetMap URL and the rectangle of the
// tile image, in tile pixels, that it covers.
struct PlannedPiece {
    QString url;
    QRectF target;
};

// The server images that cover a tile box (degrees: x west, y south) at a
// tile size in pixels, from the server level whose resolution is at least as
// fine as the tile's; rows from the south, columns from the west within each.
// Empty when the box covers no server image. False, planning nothing, when
// the box or size is not finite and positive or the tile would need more
// than WMSRequester::kMaxPiecesPerTile images.
bool planTilePieces(
    const SurfaceDefinition& surface, const QRectF& tileRect, int tileSize, QVector<PlannedPiece>& pieces);

// Decodes a server image or cached tile whatever its format, reading its
// dimensions first: an image larger than WMSRequester::kMaxImagePixels is
// refused before any pixel is decoded. A null image on failure, with the
// reason in refusal.
QImage decodeTileImage(const QByteArray& bytes, QString* refusal = nullptr);

// Paints one server image into its tile, creating the tile image (RGB888 on
// white) on the first piece. The target is enlarged by a hair so that the
// seams between pieces leave no white line.
void paintTilePiece(TileAssembly& tile, const QImage& piece, const QRectF& target);

// The text of a WMS service exception report ("<ServiceException
// code=...>text</ServiceException>"), with its code in parentheses,
// simplified and cut to a line; empty for any other reply.
QString wmsServiceExceptionText(const QByteArray& body);

// Writes the tile as PNG through a temporary file, so that a crash never
// leaves a file cut short; creates the directory. False on failure.
bool saveTileImage(const QImage& image, const QString& path);

// Why a map layer cannot be defined, or empty when it can: a name that could
// leave the tile cache directory or break "wms:" names, a template that is
// not an http or https URL, an image size below one pixel, bounds not finite
// or empty.
QString surfaceDefinitionError(const QString& name, const SurfaceDefinition& surface);

// Fetches map tiles from WMS servers: a requested tile is split into the
// server images that cover it, which are fetched (at most
// kMaxRequestsInFlight at a time, the most recently drawn tiles first),
// painted into one tile image, kept as a PNG file under "wms_tiles" in the
// per-user cache location and announced. A server reply that does not
// decode is dropped from the network cache, and one served from that cache
// that does not decode is asked of the server again. Lives on the texture loader's
// worker thread; only addSurfaceDefinition is called from another thread.
// Textures are never touched here: the loader sends the tiles' last-use
// stamps by name and takes back the names of tiles dropped from the queue.
class WMSRequester : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRequestsInFlight = 12;
    // A waiting piece goes when its tile was last drawn this many frames
    // before the most recently drawn waiting tile.
    static constexpr std::uint64_t kStaleFrameCount = 60;
    // A server that never answers would otherwise hold its slot for good.
    static constexpr int kDefaultTransferTimeoutMs = 30000;
    // Server images are some hundred kilobytes; an endless body is cut off.
    static constexpr qint64 kMaxReplyBytes = 32 << 20;
    // Larger than any server image or tile, far smaller than the gigabytes a
    // forged image header can declare.
    static constexpr qint64 kMaxImagePixels = 4096 * 4096;
    // The built-in grids need at most 16 server images for a tile; more means
    // a definition whose images are far smaller than tiles.
    static constexpr int kMaxPiecesPerTile = 64;

    explicit WMSRequester(QObject* parent = nullptr);
    ~WMSRequester() override;

    // Stores or replaces a layer; refuses an unsound one with a line on
    // Qt's message log and returns false. Safe from any thread.
    bool addSurfaceDefinition(const QString& surface, const QString& urlTemplate, double west, double south,
        double east, double north, int tileWidth, int tileHeight);
    bool hasSurfaceDefinition(const QString& surface) const;

    // Where the finished tile of a layer is kept.
    static QString tileCacheFile(const QString& surface, const QString& tileName);

    // Pieces sent and not yet answered, and pieces waiting for a slot.
    int inFlightCount() const;
    int waitingCount() const;

    // For tests of a silent server: the transfer timeout of pieces sent from now on.
    void setTransferTimeout(int milliseconds);

signals:
    // The finished tile with red and blue swapped (its 24-bit bytes run blue,
    // green, red), or a cached tile file as read.
    void imageCompleted(const QString& tileName, const QImage& image);
    // A tile whose waiting pieces were dropped because it was not drawn for
    // a while: its texture can be asked for again.
    void tileDropped(const QString& tileName);
    // The first piece of the layer that failed, and why, in words for the
    // user (an HTTP status, the server's exception text, a network error);
    // once per layer, however many pieces fail after it.
    void layerFailed(const QString& surface, const QString& reason);

public slots:
    // The texture is the loader's and is not used here.
    void retrieveTile(const QString& tileName, const QString& surface, const QRectF& tileRect, int tileSize,
        tavril::TextureMap* texture);
    void processTile(QNetworkReply* reply);
    // The frame each pending tile was last drawn in, by tile name; waiting
    // pieces of unstamped tiles are not sent.
    void updateTileStamps(const TileStamps& stamps);

private:
    void sendPiece(const PieceRequest& piece);
    void giveUpPiece(const PieceRequest& piece);
    // Gives up the piece and emits layerFailed the first time its layer fails.
    void failPiece(const PieceRequest& piece, const QString& reason);
    void finishPiece(const PieceRequest& piece, const QImage& image);
    void refill();
    std::uint64_t tileStamp(const PieceRequest& piece) const;

    QNetworkAccessManager* m_network = nullptr;
    QNetworkDiskCache* m_diskCache = nullptr;
    // The mutex guards these four.
    QList<PieceRequest> m_waitingPieces;
    QHash<QNetworkReply*, PieceRequest> m_repliesInFlight;
    QHash<QString, SurfaceDefinition> m_surfaces;
    int m_inFlightCount = 0;
    mutable QMutex m_mutex;

    // Worker thread only.
    TileStamps m_tileStamps;
    QSet<QString> m_failedLayers;
    int m_transferTimeoutMs = kDefaultTransferTimeoutMs;
};
