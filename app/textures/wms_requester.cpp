/*
 * Turns a tile request into a finished picture: retrieveTile answers from the tile file if it can,
 * otherwise plans the server images and sends or queues them. Each reply comes back through
 * processTile, which paints a good image into the shared TileAssembly and asks again or abandons
 * the tile for a bad one, then lets refill give free slots to the waiting pieces drawn last. The
 * last piece to arrive saves and announces the tile. One mutex, not recursive, guards the lists,
 * layers and in-flight count, so no signal is emitted and no piece sent while it is held.
 */
#include "app/textures/wms_requester.h"

#include "app/catalog/data_file.h"
#include "app/textures/bounded_image_reading.h"
#include "app/textures/wms_tiled_map.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <QtDebug>

#include <cmath>
#include <initializer_list>

namespace {

// Pieces are painted this much larger than their computed size, so that
// rounding at their seams leaves no white line.
constexpr float kPieceOverdraw = 1.0001f;
// Piece indices stay far inside int; a larger one means a box far outside
// any grid.
constexpr double kMaxPieceIndex = 1e9;

QString cacheLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

bool allFinite(std::initializer_list<double> values)
{
    for (double value : values) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

// "HTTP status <n>" for a reply whose status is no success; empty otherwise.
QString failedHttpStatus(const QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || (status.toInt() >= 200 && status.toInt() <= 299)) {
        return QString();
    }
    return QStringLiteral("HTTP status %1").arg(status.toInt());
}

QImage readCachedTile(const QString& path)
{
    QByteArray bytes;
    QString reason;
    if (!readDataFile(path, WMSRequester::kMaxReplyBytes, bytes, reason)) {
        return QImage();
    }
    return decodeTileImage(bytes);
}

} // namespace

bool planTilePieces(
    const SurfaceDefinition& surface, const QRectF& tileRect, int tileSize, QVector<PlannedPiece>& pieces)
{
    pieces.clear();
    const double tileWest = tileRect.x();
    const double tileSouth = tileRect.y();
    const double tileWidth = tileRect.width();
    const double tileHeight = tileRect.height();
    const double tileEast = tileWest + tileWidth;
    const double tileNorth = tileSouth + tileHeight;
    const double spanWidth = surface.east - surface.west;
    const double spanHeight = surface.north - surface.south;
    // The comparisons are written as !(x > 0.0) so that a NaN fails them too. The pixel count is
    // formed in 64 bits because squaring a large int would overflow. The spans are tested besides
    // the edges, since two finite bounds can have an infinite difference.
    if (tileSize < 1 || qint64(tileSize) * tileSize > WMSRequester::kMaxImagePixels || !(tileWidth > 0.0)
        || !(tileHeight > 0.0) || !allFinite({ tileWest, tileSouth, tileEast, tileNorth, spanWidth, spanHeight })
        || !(spanWidth > 0.0) || !(spanHeight > 0.0) || surface.tileWidth < 1 || surface.tileHeight < 1) {
        return false;
    }

    // The coarsest server level at least as fine as the tile. The loop ends:
    // r > 0, and halving r0 reaches 0 at worst.
    const double resolution = tileWidth / tileSize;
    // For example, images of 256 pixels spanning 180 degrees give 0.703 degrees per pixel. A tile
    // of 45 degrees at 512 pixels needs 0.088, so the loop halves three times to level 3, where an
    // image spans 22.5 degrees and two columns cover the tile.
    const double coarsest = spanWidth / surface.tileWidth;
    int level = 0;
    while (std::ldexp(coarsest, -level) > resolution) {
        ++level;
    }
    const double pieceWidth = std::ldexp(spanWidth, -level);
    const double pieceHeight = std::ldexp(spanHeight, -level);
    // Rows are anchored so that one row's north edge is the grid's north edge.
    const double rowBase = surface.north - pieceHeight;
    // Floor and ceiling take in every piece the tile touches; the end indices are exclusive. Row 0
    // is the northernmost, so rows further south are negative: with a north edge of 90 and pieces
    // 22.5 high, rowBase is 67.5 and a tile from 0 to 45 degrees covers rows -3 and -2.
    const double firstColumn = std::floor((tileWest - surface.west) / pieceWidth);
    const double endColumn = std::ceil((tileEast - surface.west) / pieceWidth);
    const double firstRow = std::floor((tileSouth - rowBase) / pieceHeight);
    const double endRow = std::ceil((tileNorth - rowBase) / pieceHeight);
    // Tested while still double, because casting an out-of-range double to int is undefined. The
    // negated comparison also refuses NaN and infinity.
    for (double index : { firstColumn, endColumn, firstRow, endRow }) {
        if (!(std::abs(index) < kMaxPieceIndex)) {
            return false;
        }
    }
    if ((endColumn - firstColumn) * (endRow - firstRow) > WMSRequester::kMaxPiecesPerTile) {
        return false;
    }

    const QString sizeParameters
        = QStringLiteral("&width=%1&height=%2").arg(surface.tileWidth).arg(surface.tileHeight);
    for (int row = int(firstRow); row < int(endRow); ++row) {
        for (int column = int(firstColumn); column < int(endColumn); ++column) {
            const double west = surface.west + column * pieceWidth;
            const double south = rowBase + row * pieceHeight;
            const double east = west + pieceWidth;
            const double north = south + pieceHeight;
            PlannedPiece piece;
            piece.url = surface.urlTemplate + sizeParameters
                + QStringLiteral("&bbox=%1,%2,%3,%4")
                      .arg(west, 0, 'f', 6)
                      .arg(south, 0, 'f', 6)
                      .arg(east, 0, 'f', 6)
                      .arg(north, 0, 'f', 6);
            // Pixels count down from the north while latitude counts up, hence tileNorth - north.
            // For the tile from 0 to 45 degrees at 512 pixels, the piece from 22.5 to 45 lands at
            // y 0 and the one from 0 to 22.5 at y 256. A piece reaching past the tile gets
            // coordinates outside it, which the painter clips.
            piece.target = QRectF((west - tileWest) / tileWidth * tileSize, (tileNorth - north) / tileHeight * tileSize,
                pieceWidth / tileWidth * tileSize, pieceHeight / tileHeight * tileSize);
            pieces.append(piece);
        }
    }
    return true;
}

QImage decodeTileImage(const QByteArray& bytes, QString* refusal)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    QString reason;
    const QImage image = readBoundedImage(reader, WMSRequester::kMaxImagePixels, 0, 0, reason);
    if (image.isNull() && refusal) {
        *refusal = reason;
    }
    return image;
}

// A report with the code LayerNotDefined and the text No such layer gives "No such layer
// (LayerNotDefined)"; if only one of the two is present, it stands alone.
QString wmsServiceExceptionText(const QByteArray& body)
{
    // Reports are short: the start of a large body is enough.
    constexpr int kLookedAt = 64 * 1024;
    constexpr int kLongest = 200;
    // The word boundary keeps the enclosing ServiceExceptionReport element from matching. The
    // plain search below may stop at that element; the pattern then finds the first
    // ServiceException inside the part looked at.
    static const QRegularExpression openingTag(QStringLiteral("<ServiceException\\b([^>]*)>"));
    static const QRegularExpression codeAttribute(QStringLiteral("\\bcode\\s*=\\s*[\"']([^\"']*)[\"']"));
    static const QRegularExpression anyTag(QStringLiteral("<[^>]*>"));
    const int start = body.indexOf("<ServiceException");
    if (start < 0) {
        return QString();
    }
    const QString report = QString::fromUtf8(body.mid(start, kLookedAt));
    const QRegularExpressionMatch tag = openingTag.match(report);
    if (!tag.hasMatch()) {
        return QString();
    }
    const QString attributes = tag.captured(1);
    QString text;
    if (!attributes.endsWith(QLatin1Char('/'))) {
        const int end = report.indexOf(QLatin1String("</ServiceException>"), tag.capturedEnd());
        text = report.mid(tag.capturedEnd(), end < 0 ? -1 : end - tag.capturedEnd());
        // The CDATA markers go before the tags: anyTag would otherwise take a whole CDATA section
        // for one tag and delete the text with it.
        text.remove(QLatin1String("<![CDATA[")).remove(QLatin1String("]]>")).remove(anyTag);
        text = text.simplified();
    }
    const QString code = codeAttribute.match(attributes).captured(1).simplified();
    if (!code.isEmpty()) {
        text = text.isEmpty() ? code : QStringLiteral("%1 (%2)").arg(text, code);
    }
    if (text.size() > kLongest) {
        text = text.left(kLongest - 3) + QStringLiteral("...");
    }
    return text;
}

void paintTilePiece(TileAssembly& tile, const QImage& piece, const QRectF& target)
{
    if (tile.image.isNull()) {
        tile.image = QImage(tile.width, tile.height, QImage::Format_RGB888);
        tile.image.fill(Qt::white);
    }
    QPainter painter(&tile.image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(
        QRectF(target.topLeft(), QSizeF(target.width() * kPieceOverdraw, target.height() * kPieceOverdraw)), piece);
}

bool saveTileImage(const QImage& image, const QString& path)
{
    // A directory that cannot be made shows up as a failed open. If a later step fails, the
    // QSaveFile is destroyed without commit, which leaves an existing tile file as it was.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

QString surfaceDefinitionError(const QString& name, const SurfaceDefinition& surface)
{
    if (name.isEmpty() || name.contains(QLatin1Char(',')) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String(".."))) {
        return QStringLiteral("the name must not be empty nor hold \",\", \"/\", \"\\\" or \"..\"");
    }
    const QUrl url(surface.urlTemplate, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty()) {
        return QStringLiteral("the URL template is not an http or https URL");
    }
    if (surface.tileWidth < 1 || surface.tileHeight < 1) {
        return QStringLiteral("the image size %1 x %2 is below one pixel")
            .arg(surface.tileWidth)
            .arg(surface.tileHeight);
    }
    if (!allFinite({ surface.west, surface.south, surface.east, surface.north }) || surface.east <= surface.west
        || surface.north <= surface.south) {
        return QStringLiteral("the bounds are not finite or enclose nothing");
    }
    return QString();
}

WMSRequester::WMSRequester(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_diskCache(new QNetworkDiskCache(this))
{
    registerTextureMetaTypes();
    // A directory of its own: expiring the cache deletes cache files in
    // every directory below its own, which would reach other caches.
    m_diskCache->setCacheDirectory(cacheLocation() + QStringLiteral("/wms"));
    m_network->setCache(m_diskCache);
    connect(m_network, &QNetworkAccessManager::finished, this, &WMSRequester::processTile);
}

// The manager is disconnected first because abort emits finished at once, and processTile would
// otherwise run on an object being taken down. The replies are aborted after the lock is released
// for the same reason: abort emits signals.
WMSRequester::~WMSRequester()
{
    // Replies still running go with the manager; none reaches processTile.
    m_network->disconnect(this);
    QList<QNetworkReply*> replies;
    {
        QMutexLocker lock(&m_mutex);
        replies = m_repliesInFlight.keys();
        m_repliesInFlight.clear();
        m_waitingPieces.clear();
        m_inFlightCount = 0;
    }
    for (QNetworkReply* reply : replies) {
        reply->disconnect(this);
        reply->abort();
    }
    delete m_network;
}

// Replacing a layer affects tiles requested afterwards; pieces already planned keep the URLs they
// were given.
bool WMSRequester::addSurfaceDefinition(const QString& surface, const QString& urlTemplate, double west,
    double south, double east, double north, int tileWidth, int tileHeight)
{
    SurfaceDefinition definition;
    definition.urlTemplate = urlTemplate;
    definition.tileWidth = tileWidth;
    definition.tileHeight = tileHeight;
    definition.west = west;
    definition.south = south;
    definition.east = east;
    definition.north = north;
    const QString error = surfaceDefinitionError(surface, definition);
    if (!error.isEmpty()) {
        qWarning().noquote() << QStringLiteral("Web map layer \"%1\" not defined: %2").arg(surface, error);
        return false;
    }
    QMutexLocker lock(&m_mutex);
    m_surfaces.insert(surface, definition);
    return true;
}

bool WMSRequester::hasSurfaceDefinition(const QString& surface) const
{
    QMutexLocker lock(&m_mutex);
    return m_surfaces.contains(surface);
}

// The directory lies beside "wms" and not below it, out of reach of the network cache's expiry.
QString WMSRequester::tileCacheFile(const QString& surface, const QString& tileName)
{
    return QStringLiteral("%1/%2/%3.png").arg(cacheLocation() + QStringLiteral("/wms_tiles"), surface, tileName);
}

int WMSRequester::inFlightCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_inFlightCount;
}

int WMSRequester::waitingCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_waitingPieces.size();
}

void WMSRequester::setTransferTimeout(int milliseconds)
{
    m_transferTimeoutMs = milliseconds;
}

void WMSRequester::retrieveTile(const QString& tileName, const QString& surface, const QRectF& tileRect,
    int tileSize, tavril::TextureMap* /*texture*/)
{
    SurfaceDefinition definition;
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_surfaces.constFind(surface);
        if (found == m_surfaces.constEnd()) {
            return;
        }
        definition = found.value();
    }
    // The tile name becomes a file name: only the layer's own tile names pass.
    const WmsTileName parsed = parseWmsTileName(tileName);
    // parseWmsTileName removes the prefix wherever it stands, so a name that still holds it would
    // parse. It is refused here because the name goes unchanged into the file path and the stamp
    // lookup.
    if (!parsed.valid || parsed.layer != surface || tileName.contains(QLatin1String(kWmsTilePrefix))) {
        return;
    }

    const QString cacheFile = tileCacheFile(surface, tileName);
    if (QFileInfo::exists(cacheFile)) {
        const QImage cached = readCachedTile(cacheFile);
        if (!cached.isNull()) {
            emit imageCompleted(tileName, cached);
            return;
        }
        // Cut short by a crash, or damaged: fetch the tile again.
        QFile::remove(cacheFile);
        qDebug().noquote() << "Removed unreadable tile file" << cacheFile;
    }

    QVector<PlannedPiece> planned;
    if (!planTilePieces(definition, tileRect, tileSize, planned)) {
        qDebug().noquote() << "Tile" << tileName << "not requested: it needs more than" << kMaxPiecesPerTile
                           << "server images or its box is unsound";
        return;
    }
    if (planned.isEmpty()) {
        return;
    }
    // Each piece shares ownership, so the assembly lives until its last piece is answered or
    // dropped. The full count is set before the first piece goes out, so that no early piece can
    // complete the tile.
    auto tile = std::make_shared<TileAssembly>();
    tile->tileName = tileName;
    tile->surface = surface;
    tile->width = tileSize;
    tile->height = tileSize;
    tile->outstanding = planned.size();
    for (const PlannedPiece& plannedPiece : planned) {
        const PieceRequest piece { tile, plannedPiece.target, plannedPiece.url };
        // With 10 requests in flight and 4 pieces planned, two go out and two wait. Sending
        // happens after the lock is released because sendPiece locks the same mutex.
        bool send = false;
        {
            QMutexLocker lock(&m_mutex);
            send = m_inFlightCount < kMaxRequestsInFlight;
            if (!send) {
                m_waitingPieces.append(piece);
            }
        }
        if (send) {
            sendPiece(piece);
        }
    }
}

void WMSRequester::sendPiece(const PieceRequest& piece)
{
    QNetworkRequest request { QUrl(piece.url) };
    // A URL with a cache entry is answered from it even when the entry has expired; others go to
    // the server. processTile relies on this when it removes a bad entry before sending the piece
    // again.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
        m_diskCache->metaData(request.url()).isValid() ? QNetworkRequest::AlwaysCache : QNetworkRequest::PreferCache);
    // A redirect is answered as it stands (and fails to decode): a map
    // server has no business sending the program elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    {
        QMutexLocker lock(&m_mutex);
        ++m_inFlightCount;
        m_repliesInFlight.insert(reply, piece);
    }
    // The announced total stops an oversized reply early; it is -1 when the server gives no
    // length, and then the bytes received decide. The property is set before abort because abort
    // emits finished at once and processTile reads it.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if (received > kMaxReplyBytes || total > kMaxReplyBytes) {
            reply->setProperty("oversized", true);
            reply->abort();
        }
    });
}

void WMSRequester::processTile(QNetworkReply* reply)
{
    PieceRequest piece;
    bool ours = false;
    {
        // Entry and slot go in one step. A reply that is not in the table is only deleted, so one
        // answer cannot lower the count twice.
        QMutexLocker lock(&m_mutex);
        const auto found = m_repliesInFlight.find(reply);
        if (found != m_repliesInFlight.end()) {
            ours = true;
            piece = found.value();
            m_repliesInFlight.erase(found);
            --m_inFlightCount;
        }
    }
    reply->deleteLater();
    if (!ours) {
        return;
    }

    if (reply->error() != QNetworkReply::NoError) {
        QString reason;
        // Asked first, because an oversized reply ends in the same OperationCanceledError as a
        // timeout.
        if (reply->property("oversized").toBool()) {
            reason = QStringLiteral("reply larger than %1 bytes").arg(kMaxReplyBytes);
            qDebug().noquote() << "Network error: " + reason;
        } else {
            qDebug().noquote() << "Network error: " + reply->errorString();
            reason = failedHttpStatus(reply);
            if (reason.isEmpty()) {
                // Only the transfer timeout aborts a piece still in flight.
                reason = reply->error() == QNetworkReply::OperationCanceledError
                    ? QStringLiteral("no answer within %1 s").arg(m_transferTimeoutMs / 1000.0)
                    : reply->errorString();
            }
        }
        failPiece(piece, reason);
    } else {
        const QByteArray body = reply->readAll();
        QString refusal;
        const QImage image = decodeTileImage(body, &refusal);
        if (image.isNull()) {
            // Servers answer errors as pages with status 200: kept, such a
            // page would be served from the cache instead of the image for good.
            m_diskCache->remove(reply->request().url());
            // The piece is neither finished nor failed here: its tile goes on counting it as
            // outstanding, and it takes back the slot it has just freed.
            if (reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool()) {
                // With its entry gone the piece goes to the server.
                sendPiece(piece);
                refill();
                return;
            }
            const QByteArray location = reply->rawHeader("Location");
            qDebug().noquote() << "Received bad image: " + (location.isEmpty() ? refusal : QString::fromLatin1(location));
            // The server's own words come first, then the status, then the decoder's refusal: a
            // 302 without an exception report gives "HTTP status 302".
            const QString exception = wmsServiceExceptionText(body);
            const QString status = failedHttpStatus(reply);
            failPiece(piece,
                !exception.isEmpty()  ? QStringLiteral("the server answered \"%1\"").arg(exception)
                    : !status.isEmpty() ? status
                                        : QStringLiteral("no image: %1").arg(refusal));
        } else {
            finishPiece(piece, image);
        }
    }
    refill();
}

// The new table replaces the old one whole, so a tile missing from it counts as unstamped. The
// refill is needed because pieces without a stamp may have waited while slots stood free.
void WMSRequester::updateTileStamps(const TileStamps& stamps)
{
    m_tileStamps = stamps;
    refill();
}

std::uint64_t WMSRequester::tileStamp(const PieceRequest& piece) const
{
    return m_tileStamps.value(piece.tile->tileName, 0);
}

void WMSRequester::giveUpPiece(const PieceRequest& piece)
{
    --piece.tile->outstanding;
    piece.tile->abandoned = true;
}

// One lost piece spoils the whole tile, which gets neither imageCompleted nor tileDropped from
// here.
void WMSRequester::failPiece(const PieceRequest& piece, const QString& reason)
{
    giveUpPiece(piece);
    const QString& layer = piece.tile->surface;
    if (!m_failedLayers.contains(layer)) {
        m_failedLayers.insert(layer);
        emit layerFailed(layer, reason);
    }
}

void WMSRequester::finishPiece(const PieceRequest& piece, const QImage& image)
{
    TileAssembly& tile = *piece.tile;
    // Lowered before the abandoned check, so a late piece of an abandoned tile is still counted
    // off though its image is discarded. A tile of four pieces goes 3, 2, 1 while painting and is
    // completed at 0.
    --tile.outstanding;
    if (tile.abandoned) {
        return;
    }
    paintTilePiece(tile, image, piece.target);
    if (tile.outstanding > 0) {
        return;
    }
    const QString path = tileCacheFile(tile.surface, tile.tileName);
    // The file gets the true colours, the signal a copy with red and blue swapped. A failed save
    // is only logged; the tile is still announced.
    if (!saveTileImage(tile.image, path)) {
        qDebug().noquote() << "Failed writing to " + path;
    }
    emit imageCompleted(tile.tileName, tile.image.rgbSwapped());
    tile.image = QImage();
}

void WMSRequester::refill()
{
    for (;;) {
        PieceRequest chosen;
        QList<PieceRequest> dropped;
        {
            QMutexLocker lock(&m_mutex);
            if (m_inFlightCount >= kMaxRequestsInFlight) {
                return;
            }
            int best = -1;
            std::uint64_t bestStamp = 0;
            for (int i = 0; i < m_waitingPieces.size(); ++i) {
                const std::uint64_t stamp = tileStamp(m_waitingPieces[i]);
                // The strict comparison lets the piece queued first win among equal stamps, so the
                // pieces of a tile go out in planned order. As bestStamp starts at 0, unstamped
                // pieces are not chosen.
                if (stamp > bestStamp) {
                    best = i;
                    bestStamp = stamp;
                }
            }
            if (best < 0) {
                return;
            }
            chosen = m_waitingPieces.takeAt(best);
            // The guard keeps the unsigned subtraction from wrapping: 30 - 60 would become huge
            // and drop everything. With a best stamp of 500, pieces below 440 go, unstamped ones
            // among them, and 440 stays.
            if (bestStamp >= kStaleFrameCount) {
                for (int i = m_waitingPieces.size() - 1; i >= 0; --i) {
                    if (tileStamp(m_waitingPieces[i]) < bestStamp - kStaleFrameCount) {
                        dropped.append(m_waitingPieces.takeAt(i));
                    }
                }
            }
        }
        // The waiting pieces of a tile share one stamp and go together, so the set announces the
        // tile once. This runs after the lock is released, since a directly connected slot could
        // call back in and lock the mutex again.
        QSet<QString> droppedTiles;
        for (const PieceRequest& piece : dropped) {
            giveUpPiece(piece);
            droppedTiles.insert(piece.tile->tileName);
        }
        for (const QString& tileName : droppedTiles) {
            emit tileDropped(tileName);
        }
        sendPiece(chosen);
    }
}
