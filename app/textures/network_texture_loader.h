#pragma once

#include "app/textures/path_relative_texture_loader.h"
#include "app/textures/queued_texture.h"
#include "app/textures/texture_metatypes.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <set>
#include <vector>

class LocalImageLoader;
class QThread;
class WMSRequester;

// The memory limit to evict textures down to once memoryUsed exceeds the
// budget (MiB) plus the largest ready texture (bytes): two thirds of
// the budget plus that texture; none at or under it. The largest texture is
// counted apart so that any one texture the loader accepts fits: an
// 8192 x 4096 map with its mipmaps (171 MiB) would otherwise hold the use
// above the budget by itself, and every frame would evict whatever had not
// been drawn in the last few.
std::optional<std::uint64_t> textureEvictionLimit(
    std::uint64_t memoryUsed, std::uint64_t budgetMiB, std::uint64_t largestTexture);

// The application's texture cache loader. Files are read and decoded by a
// LocalImageLoader and web-map tiles fetched by a tile requester, both on one
// worker thread; their results wait in an upload queue that the view empties
// once per frame on the GL thread. Nothing here blocks on a file or the
// network.
//
// The memory budget bounds what is asked for, not only what stays: the
// worker first measures a file by what its header declares, and reads it
// only if the bytes committed (ready textures, results waiting for their
// upload, files being read, each as large as it will be once uploaded) stay
// within the budget with it, beside the largest ready texture or this one
// (so at most one texture over the budget); a tile is asked for
// while they stay under the budget beside the largest ready texture. The
// worker reads no more than was measured: a file that has grown since comes
// back measured anew, and is read at that size when it fits. A file found
// changed kMaxFileChanges times is refused as one that keeps changing. At
// most kMaxFileRequestsInFlight files are measured or read at a time. Beyond
// that, textures wait in status Loading and go, most recently drawn first
// (ordered once per frame, not searched for each), as room frees:
// when results are uploaded, and when textures not drawn for 8 frames are
// evicted to make room for waiting ones that are drawn. A measured file too
// large for the room there is keeps its place in that order, and the
// textures after it that fit go on: a file waits only for room that does
// not exist. When its turn comes it is measured again, once a frame, so that
// a file replaced by a smaller one while it waits is read. A waiting texture not
// drawn for 8 frames is given up (status Uninitialized) and asked for again
// on its next use. Each frame uploads at most kUploadsPerFrame results and
// stops once kUploadBytesPerFrame have gone, however many have arrived.
//
// Owned only through CountedPtr, never by a QObject parent.
class NetworkTextureLoader : public QObject, public PathRelativeTextureLoader {
    Q_OBJECT
public:
    // Web-map tiles are asked for at this many pixels a side.
    static constexpr int kTileSize = 512;
    // Levels from here on are never asked of the requester.
    static constexpr int kTileLevelLimit = 13;
    static constexpr std::uint64_t kDefaultBudgetMiB = 150;
    // Files measured or read at a time: enough to keep the worker busy while
    // a frame is drawn; few enough that a texture drawn later does not queue
    // behind many others.
    static constexpr int kMaxFileRequestsInFlight = 8;
    // A file found changed this often since it was first measured is
    // refused: one replaced while it waits changes once, one that changes at
    // every read would be measured and read without end.
    static constexpr int kMaxFileChanges = 3;
    // A frame uploads results until textures of this many bytes (with their
    // mipmaps) have gone, the one that crosses it included, or
    // kUploadsPerFrame results have: software GL uploads and builds mipmaps
    // at some hundreds of MB a second.
    static constexpr std::uint64_t kUploadBytesPerFrame = 16u << 20;
    static constexpr int kUploadsPerFrame = 64;
    // Textures drawn in this many recent frames are never evicted, and
    // waiting ones not drawn in them are given up.
    static constexpr std::uint64_t kRecentFrames = 8;
    // A texture that has waited this long while the budget was full is held
    // back: longer than it takes the textures left out of view to become old
    // enough to go.
    static constexpr std::uint64_t kHeldBackFrames = 2 * kRecentFrames;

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
    // Records who asked for the texture, for texturesHeldBack and
    // textureRefused; naming a requester again lets it be reported once more.
    // The name is kept while anyone but the cache holds the texture: once
    // its item, model or map has gone (unloaded), it is forgotten within
    // kRecentFrames frames (see evictTextures).
    void setTextureRequester(tavril::TextureMap* texture, const std::string& requester) override;
    // The same for a tile, which a map names as it first asks for it: the
    // requester is not reported once more for it.
    void setTileRequester(tavril::TextureMap* tile, const std::string& requester) override;

    QString localSearchPath() const;
    void setLocalSearchPath(const QString& path);
    // The GL limit on a texture side (GLCapabilities::maxTextureSize): image
    // files are decoded scaled down to it. 0, the start, sets no limit.
    void setMaxTextureSize(int pixels);

    // The web-map tile requester, whose layers the view defines
    // (WMSRequester::addSurfaceDefinition may be called from this thread).
    WMSRequester* tileRequester() const { return m_requester; }

    // Once per frame on the GL thread, in this order, after the frame
    // counter has advanced: give up waiting textures no longer drawn and
    // report those held back; every kRecentFrames frames, forget the
    // requesters of the textures that only the cache still holds; then evict
    // over the budget (textureEvictionLimit), or down to the same limit while
    // waiting textures find no room ("Evicted textures" goes to the debug log
    // when a texture went). Then upload what arrived within the frame's
    // allowance, ask for waiting textures as room allows and send the
    // requester the last-use stamps of the tiles still pending.
    void evictTextures();
    void uploadQueuedTextures();

    // Bytes of the ready textures as counted by uploads and eviction passes,
    // and of the largest of them.
    std::uint64_t memoryUsed() const { return m_memoryUsed; }
    std::uint64_t largestTexture() const { return m_largestTexture; }
    // Bytes the results waiting in the upload queue will take once uploaded.
    std::uint64_t queuedBytes() const { return m_queuedBytes; }
    // Bytes the files being read will take once uploaded.
    std::uint64_t inFlightBytes() const { return m_inFlightBytes; }
    // Textures waiting for room, not being measured or read.
    std::size_t waitingCount() const
    {
        return m_waitingFiles.size() + m_filesWithoutRoom.size() + m_waitingTiles.size();
    }
    // Textures whose requester is recorded (setTextureRequester, setTileRequester).
    int requesterCount() const { return m_requesters.size(); }
    // In MiB (kDefaultBudgetMiB at start); tests lower it.
    std::uint64_t memoryBudget() const { return m_memoryBudget; }
    void setMemoryBudget(std::uint64_t mebibytes) { m_memoryBudget = mebibytes; }

signals:
    void wmsTileRequested(const QString& tileName, const QString& surface, const QRectF& tileBox, int tileSize,
        tavril::TextureMap* texture);
    // Asks the file worker to read the texture's file, delivering at most
    // what it was measured at.
    void localTextureRequested(tavril::TextureMap* texture, quint64 measuredBytes);
    // Asks the file worker what the texture's file will take, before it is read.
    void localTextureSizeRequested(tavril::TextureMap* texture);
    void tileStampsUpdated(const TileStamps& stamps);
    // A texture file that will not be shown, by its resolved name, why, and
    // who asked for it (setTextureRequester, setTileRequester; empty when no
    // one was named):
    // refused by the worker, or as it is uploaded (a DDS file the DDS reader
    // refuses). Emitted once per texture, on the thread that owns this loader.
    void textureRefused(const QString& fileName, const QString& reason, const QString& requester);
    // A web-map layer whose server failed, and why (WMSRequester::layerFailed),
    // once per layer; emitted on the thread that owns this loader.
    void mapLayerFailed(const QString& layer, const QString& reason);
    // Textures of the requester (setTextureRequester) in view are held back
    // for want of room in the budget; once per requester until it is named
    // again.
    void texturesHeldBack(const QString& requester);

public slots:
    // The bytes the texture's file will deliver (LocalImageLoader::textureMeasured):
    // it is read now if it fits, or waits with its size known. A file being
    // read that comes back measured anew has grown: it is counted at its new
    // size from then on. A texture neither being measured nor read is
    // ignored.
    void admitMeasuredTexture(tavril::TextureMap* texture, quint64 bytes);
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
    struct WaitingTexture {
        tavril::TextureMap* texture = nullptr;
        // The frame it began to wait in.
        std::uint64_t since = 0;
        // Its last use when the waiting textures were last ordered.
        std::uint64_t stamp = 0;
        // Once its file has been measured: what the file delivers
        // (LocalImageLoader::textureMeasured, at least a byte) and what that
        // takes once uploaded.
        std::uint64_t measured = 0;
        std::uint64_t bytes = 0;
        // Whether it has counted for texturesHeldBack.
        bool heldBack = false;
        // Measurements that differed from the one before: a byte, since the
        // records of all waiting textures are scanned each frame.
        std::uint8_t changes = 0;
    };
    // Most recently drawn first, as of the last ordering.
    using WaitingList = std::deque<WaitingTexture>;

    // Asks the requester for the tile now. A tile name that does not parse,
    // or names no layer, is asked of nobody and stays loading.
    void requestTile(tavril::TextureMap* texture);
    void measureFile(const WaitingTexture& waiting);
    // Reads the measured file.
    void readFile(const WaitingTexture& waiting);
    // Forgets the file's measurement or read in flight.
    void settleFile(tavril::TextureMap* texture);
    // Puts a measured file that does not fit now in its place among those.
    void waitForRoom(const WaitingTexture& waiting);
    // Whether the first measured file in line, which does not fit as it was
    // measured, may be measured again now.
    bool mayMeasureAgain() const;
    void measureAgain(tavril::TextureMap* texture);
    // For the answer to measuring the texture again, which comes before any
    // later one for it: the file among those without room, or the end when
    // it left them meanwhile (given up, or read for room made) and the
    // answer is for no one.
    WaitingList::iterator fileMeasuredAgain(tavril::TextureMap* texture);
    void dropFileWithoutRoom(WaitingList::iterator file);
    // Takes the file's new measurement; false when the file has changed
    // kMaxFileChanges times.
    static bool takeMeasurement(WaitingTexture& waiting, std::uint64_t bytes);
    // The first measured file in line that fits now, or the end: none does.
    WaitingList::iterator firstFileThatFits();
    void takeFileThatFits(WaitingList::iterator file);
    std::uint64_t committedBytes() const;
    // Whether what is committed is under the budget beside the largest ready texture.
    bool hasRoom() const;
    // Whether a file of `bytes` may be read: what is committed with it stays
    // within the budget beside the largest ready texture or itself.
    bool fits(std::uint64_t bytes) const;
    bool fileSlotFree() const;
    // Whether textures wait that find no room: while any waits, none has
    // room, or some measured file does not fit.
    bool waitingFindNoRoom() const;
    void appendToQueue(QueuedTexture entry);
    // Marks the texture failed and passes the reason on as textureRefused.
    void refuseTexture(tavril::TextureMap* texture, const QString& reason);
    // Refuses the texture here, its line on the terminal as the worker writes it.
    void refuseAndTell(tavril::TextureMap* texture, const QString& reason);
    // Asks for waiting textures, most recently drawn first, while room allows.
    void requestWaitingTextures();
    // Orders the waiting textures by their last use now, keeping the order of equals.
    void orderWaitingTextures();
    // Gives up the waiting textures not drawn lately, orders the rest and
    // reports those held back.
    void reviewWaitingTextures();
    // Forgets the requesters of the textures that no one but the cache holds.
    // Their count is what tells: globes, rings, particle systems, meshes and
    // tiled maps hold textures, items share them, and an unloaded body may
    // outlive its unload for a while (a panel or a camera move still holding it).
    void forgetUnusedRequesters();
    void upload(const QueuedTexture& entry);

    std::deque<QueuedTexture> m_uploadQueue;
    QHash<QString, tavril::TextureMap*> m_pendingTiles;
    // Files not yet measured.
    WaitingList m_waitingFiles;
    // Measured files that did not fit when they were last looked at, with
    // the bytes each takes, smallest first: while the smallest does not fit,
    // none does.
    WaitingList m_filesWithoutRoom;
    std::multiset<std::uint64_t> m_bytesWithoutRoom;
    // The file without room being measured again, staying in its place
    // meanwhile; one at a time, at most once a frame.
    tavril::TextureMap* m_measuringAgain = nullptr;
    std::uint64_t m_measuredAgainInFrame = std::numeric_limits<std::uint64_t>::max();
    WaitingList m_waitingTiles;
    // Textures have been drawn, or have begun to wait, since the last ordering.
    bool m_waitingOrderStale = false;
    // Files sent to be measured, with their place in line.
    QHash<tavril::TextureMap*, WaitingTexture> m_filesMeasuring;
    // Files being read, as measured.
    QHash<tavril::TextureMap*, WaitingTexture> m_filesInFlight;
    std::uint64_t m_inFlightBytes = 0;
    QHash<const tavril::TextureMap*, QString> m_requesters;
    QSet<QString> m_reportedRequesters;
    LocalImageLoader* m_localLoader = nullptr;
    WMSRequester* m_requester = nullptr;
    QThread* m_workerThread = nullptr;
    std::uint64_t m_memoryUsed = 0;
    std::uint64_t m_largestTexture = 0;
    std::uint64_t m_queuedBytes = 0;
    std::uint64_t m_memoryBudget = kDefaultBudgetMiB;
    bool m_requestingWaiting = false;
    // Set once destruction begins.
    bool m_stopping = false;
};
