#include "app/textures/network_texture_loader.h"

#include "app/textures/bounded_image_reading.h"
#include "app/textures/local_image_loader.h"
#include "app/textures/wms_requester.h"
#include "app/textures/wms_tiled_map.h"

#include "tavril/render/dds_loader.h"
#include "tavril/render/texture_map.h"
#include "tavril/scene/debug_log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

using tavril::TextureMap;

namespace {

bool startsWithDriveLetter(const std::string& name)
{
    if (name.size() < 2 || name[1] != ':') {
        return false;
    }
    const char letter = name[0];
    return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

const QString kKeepsChanging = QStringLiteral("the file keeps changing while it is read");

bool isTileName(const std::string& name)
{
    return name.rfind(kWmsTilePrefix, 0) == 0;
}

// The bytes of an image level with the mipmaps TextureMap::generate adds
// for the texture.
std::uint64_t withMipmaps(std::uint64_t levelBytes, const TextureMap* texture)
{
    return texture && texture->properties().useMipmaps ? levelBytes + levelBytes / 3 : levelBytes;
}

// The memory a queued result's texture takes once uploaded, as
// TextureMap::generate counts it (the bytes of a DDS file): what it commits
// of the budget while it waits, and the work its upload is.
std::uint64_t expectedMemory(const QueuedTexture& entry)
{
    if (entry.ddsData) {
        return entry.ddsData->size();
    }
    const bool bgr = entry.bgrTile && entry.image.format() == QImage::Format_RGB888;
    return withMipmaps(std::uint64_t(entry.image.width()) * std::uint64_t(entry.image.height()) * (bgr ? 3 : 4),
        entry.texture);
}

// Two thirds of the budget (MiB) plus the largest ready texture (bytes):
// where an eviction pass stops.
std::uint64_t textureEvictionTarget(std::uint64_t budgetMiB, std::uint64_t largestTexture)
{
    return (budgetMiB << 20) * 2 / 3 + largestTexture;
}

} // namespace

std::optional<std::uint64_t> textureEvictionLimit(
    std::uint64_t memoryUsed, std::uint64_t budgetMiB, std::uint64_t largestTexture)
{
    const std::uint64_t budget = budgetMiB << 20;
    if (memoryUsed <= budget + largestTexture) {
        return std::nullopt;
    }
    return textureEvictionTarget(budgetMiB, largestTexture);
}

NetworkTextureLoader::NetworkTextureLoader(bool useThread)
{
    registerTextureMetaTypes();

    m_localLoader = new LocalImageLoader;
    connect(this, &NetworkTextureLoader::localTextureRequested, m_localLoader, &LocalImageLoader::loadTexture);
    connect(m_localLoader, &LocalImageLoader::ddsTextureLoaded, this, &NetworkTextureLoader::queueDdsTexture);
    connect(m_localLoader, &LocalImageLoader::textureLoaded, this, &NetworkTextureLoader::queueTexture);
    connect(m_localLoader, &LocalImageLoader::textureLoadFailed, this, &NetworkTextureLoader::reportTextureLoadFailure);
    connect(this, &NetworkTextureLoader::localTextureSizeRequested, m_localLoader, &LocalImageLoader::measureTexture);
    connect(m_localLoader, &LocalImageLoader::textureMeasured, this, &NetworkTextureLoader::admitMeasuredTexture);

    m_requester = new WMSRequester;
    connect(this, &NetworkTextureLoader::wmsTileRequested, m_requester, &WMSRequester::retrieveTile);
    connect(this, &NetworkTextureLoader::tileStampsUpdated, m_requester, &WMSRequester::updateTileStamps);
    connect(m_requester, &WMSRequester::imageCompleted, this, &NetworkTextureLoader::queueTileTexture);
    connect(m_requester, &WMSRequester::tileDropped, this, &NetworkTextureLoader::releaseDroppedTile);
    connect(m_requester, &WMSRequester::layerFailed, this, &NetworkTextureLoader::mapLayerFailed);

    if (useThread) {
        m_workerThread = new QThread;
        m_workerThread->setObjectName(QStringLiteral("Texture loader"));
        m_requester->moveToThread(m_workerThread);
        m_localLoader->moveToThread(m_workerThread);
        m_workerThread->start(QThread::InheritPriority);
    }
}

NetworkTextureLoader::~NetworkTextureLoader()
{
    // Nothing is asked for from here on: a result collected below that
    // frees room must not send a waiting texture to a deleted worker.
    m_stopping = true;
    m_waitingFiles.clear();
    m_filesWithoutRoom.clear();
    m_bytesWithoutRoom.clear();
    m_measuringAgain = nullptr;
    m_waitingTiles.clear();
    m_filesMeasuring.clear();

    // The workers go while nothing runs them, before the cache (in the base
    // destructor) releases the textures they may still be reading.
    if (m_workerThread) {
        // The requester's network objects are deleted on their own thread:
        // the thread sends deferred deletions before it finishes.
        m_requester->deleteLater();
        m_workerThread->quit();
        m_workerThread->wait();
    } else {
        delete m_requester;
    }
    m_requester = nullptr;
    delete m_localLoader;
    m_localLoader = nullptr;
    delete m_workerThread;
    m_workerThread = nullptr;

    // Results posted before the workers stopped own their data: collect
    // them, then drop them with the rest of the queue.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    m_uploadQueue.clear();
    m_pendingTiles.clear();
}

void NetworkTextureLoader::handleMakeResident(TextureMap* texture)
{
    if (!texture) {
        return;
    }
    texture->setStatus(TextureMap::Loading);
    const bool tile = isTileName(texture->name());
    WaitingTexture waiting;
    waiting.texture = texture;
    waiting.since = frameCount();
    waiting.stamp = frameCount();
    if (tile && hasRoom()) {
        requestTile(texture);
    } else if (!tile && hasRoom() && fileSlotFree()) {
        measureFile(waiting);
    } else {
        (tile ? m_waitingTiles : m_waitingFiles).push_back(waiting);
        m_waitingOrderStale = true;
    }
}

void NetworkTextureLoader::requestTile(TextureMap* texture)
{
    QString tileName = QString::fromStdString(texture->name());
    tileName.remove(QLatin1String(kWmsTilePrefix), Qt::CaseSensitive);
    const WmsTileName tile = parseWmsTileName(tileName);
    // A layer no server is configured for keeps its tiles loading; they are
    // not kept pending, so that no stamps are sent for them frame after frame.
    if (!m_requester || !tile.valid || tile.level >= kTileLevelLimit || !m_requester->hasSurfaceDefinition(tile.layer)) {
        return;
    }
    m_pendingTiles.insert(tileName, texture);
    const double size = std::ldexp(180.0, -tile.level);
    const QRectF tileBox(tile.column * size - 180.0, tile.row * size - 90.0, size, size);
    emit wmsTileRequested(tileName, tile.layer, tileBox, kTileSize, texture);
}

void NetworkTextureLoader::measureFile(const WaitingTexture& waiting)
{
    m_filesMeasuring.insert(waiting.texture, waiting);
    emit localTextureSizeRequested(waiting.texture);
}

void NetworkTextureLoader::readFile(const WaitingTexture& waiting)
{
    m_filesInFlight.insert(waiting.texture, waiting);
    m_inFlightBytes += waiting.bytes;
    emit localTextureRequested(waiting.texture, waiting.measured);
}

void NetworkTextureLoader::settleFile(TextureMap* texture)
{
    m_filesMeasuring.remove(texture);
    const auto inFlight = m_filesInFlight.constFind(texture);
    if (inFlight != m_filesInFlight.constEnd()) {
        m_inFlightBytes -= std::min(m_inFlightBytes, inFlight.value().bytes);
        m_filesInFlight.erase(inFlight);
    }
}

void NetworkTextureLoader::waitForRoom(const WaitingTexture& waiting)
{
    // After those drawn as recently: the list stays in the order of the last ordering.
    const auto place = std::upper_bound(m_filesWithoutRoom.begin(), m_filesWithoutRoom.end(), waiting.stamp,
        [](std::uint64_t stamp, const WaitingTexture& other) { return stamp > other.stamp; });
    m_filesWithoutRoom.insert(place, waiting);
    m_bytesWithoutRoom.insert(waiting.bytes);
}

bool NetworkTextureLoader::mayMeasureAgain() const
{
    return !m_measuringAgain && m_measuredAgainInFrame != frameCount() && !m_filesWithoutRoom.empty()
        && !fits(m_filesWithoutRoom.front().bytes);
}

void NetworkTextureLoader::measureAgain(TextureMap* texture)
{
    m_measuringAgain = texture;
    m_measuredAgainInFrame = frameCount();
    emit localTextureSizeRequested(texture);
}

NetworkTextureLoader::WaitingList::iterator NetworkTextureLoader::fileMeasuredAgain(TextureMap* texture)
{
    m_measuringAgain = nullptr;
    return std::find_if(m_filesWithoutRoom.begin(), m_filesWithoutRoom.end(),
        [texture](const WaitingTexture& other) { return other.texture == texture; });
}

void NetworkTextureLoader::dropFileWithoutRoom(WaitingList::iterator file)
{
    m_bytesWithoutRoom.erase(m_bytesWithoutRoom.find(file->bytes));
    m_filesWithoutRoom.erase(file);
}

bool NetworkTextureLoader::takeMeasurement(WaitingTexture& waiting, std::uint64_t bytes)
{
    if (waiting.measured != 0 && bytes != waiting.measured && ++waiting.changes >= kMaxFileChanges) {
        return false;
    }
    waiting.measured = bytes;
    waiting.bytes = isDdsTextureFile(QString::fromStdString(waiting.texture->name()))
        ? bytes
        : withMipmaps(bytes, waiting.texture);
    return true;
}

NetworkTextureLoader::WaitingList::iterator NetworkTextureLoader::firstFileThatFits()
{
    // Whether a file fits depends on its size alone, and a smaller one fits
    // wherever a larger one does: while the smallest does not, none does.
    if (m_bytesWithoutRoom.empty() || !fits(*m_bytesWithoutRoom.begin())) {
        return m_filesWithoutRoom.end();
    }
    return std::find_if(m_filesWithoutRoom.begin(), m_filesWithoutRoom.end(),
        [this](const WaitingTexture& waiting) { return fits(waiting.bytes); });
}

void NetworkTextureLoader::takeFileThatFits(WaitingList::iterator file)
{
    const WaitingTexture waiting = *file;
    m_filesWithoutRoom.erase(file);
    m_bytesWithoutRoom.erase(m_bytesWithoutRoom.find(waiting.bytes));
    readFile(waiting);
}

std::uint64_t NetworkTextureLoader::committedBytes() const
{
    // Tiles are held by the requester, which bounds its own requests.
    return m_memoryUsed + m_queuedBytes + m_inFlightBytes;
}

bool NetworkTextureLoader::hasRoom() const
{
    return committedBytes() < (m_memoryBudget << 20) + m_largestTexture;
}

bool NetworkTextureLoader::fits(std::uint64_t bytes) const
{
    return committedBytes() + bytes <= (m_memoryBudget << 20) + std::max(m_largestTexture, bytes);
}

bool NetworkTextureLoader::fileSlotFree() const
{
    const int measuringAgain = m_measuringAgain ? 1 : 0;
    return m_filesMeasuring.size() + m_filesInFlight.size() + measuringAgain < kMaxFileRequestsInFlight;
}

bool NetworkTextureLoader::waitingFindNoRoom() const
{
    if (waitingCount() == 0) {
        return false;
    }
    return !hasRoom() || (!m_bytesWithoutRoom.empty() && !fits(*m_bytesWithoutRoom.rbegin()));
}

std::string NetworkTextureLoader::resolveName(const std::string& name)
{
    if (isTileName(name) || (!name.empty() && (name[0] == ':' || name[0] == '/')) || startsWithDriveLetter(name)) {
        return name;
    }
    return searchPath() + "/" + name;
}

std::string NetworkTextureLoader::searchPath() const
{
    return m_localLoader ? m_localLoader->searchPath().toUtf8().toStdString() : std::string();
}

void NetworkTextureLoader::setSearchPath(const std::string& path)
{
    setLocalSearchPath(QString::fromUtf8(path.data(), int(path.size())));
}

void NetworkTextureLoader::setTextureRequester(TextureMap* texture, const std::string& requester)
{
    if (!texture) {
        return;
    }
    const QString name = QString::fromStdString(requester);
    m_requesters.insert(texture, name);
    m_reportedRequesters.remove(name);
}

void NetworkTextureLoader::setTileRequester(TextureMap* tile, const std::string& requester)
{
    if (tile) {
        m_requesters.insert(tile, QString::fromStdString(requester));
    }
}

QString NetworkTextureLoader::localSearchPath() const
{
    return m_localLoader ? m_localLoader->searchPath() : QString();
}

void NetworkTextureLoader::setLocalSearchPath(const QString& path)
{
    if (m_localLoader) {
        m_localLoader->setSearchPath(path);
    }
}

void NetworkTextureLoader::setMaxTextureSize(int pixels)
{
    m_localLoader->setMaxTextureSize(pixels);
}

void NetworkTextureLoader::appendToQueue(QueuedTexture entry)
{
    m_queuedBytes += expectedMemory(entry);
    m_uploadQueue.push_back(std::move(entry));
}

void NetworkTextureLoader::admitMeasuredTexture(TextureMap* texture, quint64 bytes)
{
    if (m_stopping) {
        return;
    }
    if (texture && texture == m_measuringAgain) {
        // It keeps its place, at its new size.
        const auto file = fileMeasuredAgain(texture);
        if (file != m_filesWithoutRoom.end()) {
            const std::uint64_t before = file->bytes;
            if (takeMeasurement(*file, bytes)) {
                m_bytesWithoutRoom.erase(m_bytesWithoutRoom.find(before));
                m_bytesWithoutRoom.insert(file->bytes);
            } else {
                dropFileWithoutRoom(file);
                refuseAndTell(texture, kKeepsChanging);
            }
        }
        requestWaitingTextures();
        return;
    }
    WaitingTexture waiting;
    const auto measuring = m_filesMeasuring.find(texture);
    const auto reading = m_filesInFlight.find(texture);
    if (measuring != m_filesMeasuring.end()) {
        waiting = measuring.value();
        m_filesMeasuring.erase(measuring);
    } else if (reading != m_filesInFlight.end()) {
        // Grown since it was measured: nothing of it was kept.
        waiting = reading.value();
        settleFile(texture);
    } else {
        return;
    }
    if (!takeMeasurement(waiting, bytes)) {
        refuseAndTell(texture, kKeepsChanging);
    } else if (fits(waiting.bytes)) {
        // Its place is free: it was being measured or read.
        readFile(waiting);
    } else {
        waitForRoom(waiting);
    }
    requestWaitingTextures();
}

void NetworkTextureLoader::queueTexture(TextureMap* texture, const QImage& image)
{
    QueuedTexture entry;
    entry.image = image;
    entry.texture = texture;
    settleFile(texture);
    appendToQueue(std::move(entry));
    requestWaitingTextures();
}

void NetworkTextureLoader::queueDdsTexture(TextureMap* texture, tavril::DataChunk* ddsData)
{
    QueuedTexture entry;
    entry.ddsData = tavril::CountedPtr<tavril::DataChunk>(ddsData);
    entry.texture = texture;
    settleFile(texture);
    appendToQueue(std::move(entry));
    requestWaitingTextures();
}

void NetworkTextureLoader::queueTileTexture(const QString& textureName, const QImage& image)
{
    TextureMap* texture = m_pendingTiles.take(textureName);
    if (!texture) {
        return;
    }
    QueuedTexture entry;
    entry.image = image;
    entry.texture = texture;
    entry.bgrTile = true;
    appendToQueue(std::move(entry));
}

void NetworkTextureLoader::reportTextureLoadFailure(TextureMap* texture, const QString& reason)
{
    if (!texture) {
        return;
    }
    if (texture == m_measuringAgain) {
        const auto file = fileMeasuredAgain(texture);
        if (file != m_filesWithoutRoom.end()) {
            dropFileWithoutRoom(file);
            refuseTexture(texture, reason);
        }
    } else {
        settleFile(texture);
        refuseTexture(texture, reason);
    }
    requestWaitingTextures();
}

void NetworkTextureLoader::refuseTexture(TextureMap* texture, const QString& reason)
{
    texture->setStatus(TextureMap::Failed);
    emit textureRefused(QString::fromStdString(texture->name()), reason, m_requesters.value(texture));
}

void NetworkTextureLoader::refuseAndTell(TextureMap* texture, const QString& reason)
{
    qDebug().noquote() << textureRefusal(QString::fromStdString(texture->name()), reason);
    refuseTexture(texture, reason);
}

void NetworkTextureLoader::releaseDroppedTile(const QString& tileName)
{
    TextureMap* texture = m_pendingTiles.value(tileName);
    // A texture that meanwhile became ready (another assembly of the tile
    // arrived) keeps its GL texture.
    if (texture && texture->status() == TextureMap::Loading) {
        texture->setStatus(TextureMap::Uninitialized);
        m_pendingTiles.remove(tileName);
    }
}

void NetworkTextureLoader::evictTextures()
{
    reviewWaitingTextures();
    // A walk of the whole table, so not every frame: textures whose holders
    // have gone are not drawn, and nothing waits on their names.
    if (frameCount() % kRecentFrames == 0) {
        forgetUnusedRequesters();
    }
    std::optional<std::uint64_t> limit = textureEvictionLimit(m_memoryUsed, m_memoryBudget, m_largestTexture);
    // Textures drawn while they wait make room by sending off those not
    // drawn: as far as the eviction target, and far enough for the next
    // waiting file to fit however large it is.
    if (!limit && waitingFindNoRoom()) {
        const std::uint64_t budget = m_memoryBudget << 20;
        const std::uint64_t othersCommitted = m_queuedBytes + m_inFlightBytes;
        limit = std::min(textureEvictionTarget(m_memoryBudget, m_largestTexture),
            budget - std::min(budget, othersCommitted));
    }
    if (!limit) {
        return;
    }
    std::size_t evicted = 0;
    m_memoryUsed = TextureMapLoader::evictTextures(*limit, frameThreshold(kRecentFrames), &evicted);
    if (evicted > 0) {
        m_largestTexture = largestTextureMemory();
        tavril::debugLog("Evicted textures, frame: %llu", static_cast<unsigned long long>(frameCount()));
    }
}

void NetworkTextureLoader::uploadQueuedTextures()
{
    std::uint64_t uploadedBytes = 0;
    int uploads = 0;
    while (!m_uploadQueue.empty() && uploads < kUploadsPerFrame && uploadedBytes < kUploadBytesPerFrame) {
        const QueuedTexture entry = std::move(m_uploadQueue.front());
        m_uploadQueue.pop_front();
        const std::uint64_t bytes = expectedMemory(entry);
        m_queuedBytes -= std::min(m_queuedBytes, bytes);
        uploadedBytes += bytes;
        ++uploads;
        upload(entry);
    }
    requestWaitingTextures();
    // The frame is drawn next: the textures it draws get new stamps.
    m_waitingOrderStale = true;

    // Textures are the GUI thread's: the requester ranks its waiting pieces
    // by these copies.
    if (!m_pendingTiles.isEmpty()) {
        TileStamps stamps;
        stamps.reserve(m_pendingTiles.size());
        for (auto pending = m_pendingTiles.cbegin(); pending != m_pendingTiles.cend(); ++pending) {
            stamps.insert(pending.key(), pending.value()->lastUsed());
        }
        emit tileStampsUpdated(stamps);
    }
}

void NetworkTextureLoader::reviewWaitingTextures()
{
    const std::int64_t threshold = frameThreshold(kRecentFrames);
    for (WaitingList* list : { &m_waitingFiles, &m_filesWithoutRoom, &m_waitingTiles }) {
        const bool measured = list == &m_filesWithoutRoom;
        const auto givenUp = std::remove_if(list->begin(), list->end(), [&](const WaitingTexture& waiting) {
            if (threshold >= 0 && waiting.texture->lastUsed() <= std::uint64_t(threshold)) {
                waiting.texture->setStatus(TextureMap::Uninitialized);
                if (measured) {
                    m_bytesWithoutRoom.erase(m_bytesWithoutRoom.find(waiting.bytes));
                }
                return true;
            }
            return false;
        });
        list->erase(givenUp, list->end());
    }
    orderWaitingTextures();
    if (!waitingFindNoRoom()) {
        return;
    }
    for (WaitingList* list : { &m_waitingFiles, &m_filesWithoutRoom, &m_waitingTiles }) {
        for (WaitingTexture& waiting : *list) {
            if (waiting.heldBack || frameCount() - waiting.since < kHeldBackFrames) {
                continue;
            }
            waiting.heldBack = true;
            const QString requester = m_requesters.value(waiting.texture);
            if (!requester.isEmpty() && !m_reportedRequesters.contains(requester)) {
                m_reportedRequesters.insert(requester);
                emit texturesHeldBack(requester);
            }
        }
    }
}

void NetworkTextureLoader::forgetUnusedRequesters()
{
    for (auto entry = m_requesters.begin(); entry != m_requesters.end();) {
        // The cache's own reference is the last: the item, model or map that asked has gone.
        if (entry.key()->refCount() <= 1) {
            entry = m_requesters.erase(entry);
        } else {
            ++entry;
        }
    }
}

void NetworkTextureLoader::orderWaitingTextures()
{
    const auto moreRecent = [](const WaitingTexture& a, const WaitingTexture& b) { return a.stamp > b.stamp; };
    for (WaitingList* list : { &m_waitingFiles, &m_filesWithoutRoom, &m_waitingTiles }) {
        bool ordered = true;
        const WaitingTexture* previous = nullptr;
        for (WaitingTexture& waiting : *list) {
            waiting.stamp = waiting.texture->lastUsed();
            ordered = ordered && !(previous && moreRecent(waiting, *previous));
            previous = &waiting;
        }
        if (!ordered) {
            std::stable_sort(list->begin(), list->end(), moreRecent);
        }
    }
    m_waitingOrderStale = false;
}

void NetworkTextureLoader::requestWaitingTextures()
{
    // A worker without a thread answers within a request, which comes back here.
    if (m_requestingWaiting || m_stopping) {
        return;
    }
    m_requestingWaiting = true;
    // Stamps change only while a frame is drawn: one ordering after it
    // serves every result that arrives until the next.
    if (m_waitingOrderStale) {
        orderWaitingTextures();
    }
    // The most recently drawn of those that can go now goes first: a measured
    // file that fits, the first measured file in line that does not, to be
    // measured again, the next file to measure while there is room, the next
    // tile while there is room; among equals in that order.
    for (;;) {
        const bool slotFree = fileSlotFree();
        const auto measured = slotFree ? firstFileThatFits() : m_filesWithoutRoom.end();
        const WaitingTexture* candidates[] = {
            measured != m_filesWithoutRoom.end() ? &*measured : nullptr,
            slotFree && mayMeasureAgain() ? &m_filesWithoutRoom.front() : nullptr,
            slotFree && !m_waitingFiles.empty() && hasRoom() ? &m_waitingFiles.front() : nullptr,
            !m_waitingTiles.empty() && hasRoom() ? &m_waitingTiles.front() : nullptr,
        };
        const WaitingTexture* const* next = std::max_element(std::begin(candidates), std::end(candidates),
            [](const WaitingTexture* a, const WaitingTexture* b) { return b && (!a || b->stamp > a->stamp); });
        if (!*next) {
            break;
        }
        if (next == &candidates[0]) {
            takeFileThatFits(measured);
        } else if (next == &candidates[1]) {
            measureAgain((*next)->texture);
        } else if (next == &candidates[2]) {
            const WaitingTexture waiting = m_waitingFiles.front();
            m_waitingFiles.pop_front();
            measureFile(waiting);
        } else {
            TextureMap* texture = m_waitingTiles.front().texture;
            m_waitingTiles.pop_front();
            requestTile(texture);
        }
    }
    m_requestingWaiting = false;
}

void NetworkTextureLoader::upload(const QueuedTexture& entry)
{
    TextureMap* texture = entry.texture;
    if (!texture) {
        return;
    }
    bool uploaded = false;
    if (entry.ddsData) {
        tavril::DDSLoader ddsLoader;
        if (!ddsLoader.load(texture, entry.ddsData.get())) {
            // Told as the worker tells the files it refuses.
            refuseAndTell(texture, QString::fromStdString(ddsLoader.errorMessage()));
            return;
        }
        uploaded = true;
    } else if (!entry.image.isNull()) {
        // Upload by pixel layout: 32-bit images hold blue, green, red, alpha
        // bytes on this little-endian platform, the requester's 24-bit tiles
        // blue, green, red; anything else is converted first.
        QImage image = entry.image;
        TextureMap::ImageFormat format = TextureMap::B8G8R8A8;
        int bytesPerPixel = 4;
        if (entry.bgrTile && image.format() == QImage::Format_RGB888) {
            format = TextureMap::B8G8R8;
            bytesPerPixel = 3;
        } else {
            // Files arrive converted by the worker; this converts what others queue.
            image = withUploadLayout(image);
        }
        const int width = image.width();
        const int height = image.height();
        const std::size_t rowBytes = std::size_t(width) * std::size_t(bytesPerPixel);
        const uchar* bits = image.constBits();
        std::size_t size = std::size_t(image.bytesPerLine()) * std::size_t(height);
        std::vector<uchar> packed;
        if (std::size_t(image.bytesPerLine()) != rowBytes) {
            // 24-bit rows are padded to 4 bytes; the upload expects them packed.
            packed.resize(rowBytes * std::size_t(height));
            for (int y = 0; y < height; ++y) {
                std::copy_n(image.constScanLine(y), rowBytes, packed.data() + std::size_t(y) * rowBytes);
            }
            bits = packed.data();
            size = packed.size();
        }
        uploaded = !image.isNull() && texture->generate(bits, size, width, height, format);
    }

    if (!uploaded) {
        texture->setStatus(TextureMap::Failed);
    } else if (texture->status() == TextureMap::Ready) {
        m_memoryUsed += texture->memoryUsage();
        m_largestTexture = std::max(m_largestTexture, texture->memoryUsage());
    }
}
