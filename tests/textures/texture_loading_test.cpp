#include "app/textures/network_texture_loader.h"
#include "app/textures/wms_requester.h"

#include "tavril/render/texture_map.h"

#include "tests/support/dds_file.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/fake_wms_server.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/scratch_directory.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QRectF>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::makeCounted;
using tavril::TextureMap;
using tavril::TextureProperties;

namespace {

// Answers tile requests on the worker thread as the web-map requester does:
// RGB888 images with red and blue swapped, announced by tile name.
class TileStandIn : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString tileName;
        QString surface;
        QRectF tileBox;
        int tileSize;
        TextureMap* texture;
        bool onWorker;
    };

    std::vector<Request> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

    QThread* guiThread = nullptr;

public slots:
    void retrieveTile(const QString& tileName, const QString& surface, const QRectF& tileBox, int tileSize,
        tavril::TextureMap* texture)
    {
        QMutexLocker lock(&m_mutex);
        m_requests.push_back({ tileName, surface, tileBox, tileSize, texture, QThread::currentThread() != guiThread });
    }

    void answer(const QString& tileName, const QImage& image) { emit imageCompleted(tileName, image.rgbSwapped()); }

    // Returns once every call posted before it has run.
    void sync() { }

signals:
    void imageCompleted(const QString& tileName, const QImage& image);

private:
    mutable QMutex m_mutex;
    std::vector<Request> m_requests;
};

// Counts the worker's "loadTexture:" and refusal lines by the thread that wrote them.
std::atomic<int> g_linesOnWorker { 0 };
std::atomic<int> g_linesOnGui { 0 };
QtMessageHandler g_previousHandler = nullptr;

void countLoadLines(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("loadTexture:")) || message.startsWith(QLatin1String("Texture file "))) {
        ++(QThread::currentThread() == QCoreApplication::instance()->thread() ? g_linesOnGui : g_linesOnWorker);
    }
}

class TextureLoadingTest : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        g_linesOnWorker = 0;
        g_linesOnGui = 0;
        g_previousHandler = qInstallMessageHandler(countLoadLines);
    }

    void TearDown() override { qInstallMessageHandler(g_previousHandler); }
};

// Delivers the workers' results and uploads them until no texture is loading.
bool loadAll(NetworkTextureLoader& loader, const std::vector<TextureMap*>& textures)
{
    QDeadlineTimer deadline(60000);
    for (;;) {
        QCoreApplication::processEvents();
        loader.uploadQueuedTextures();
        bool loading = false;
        for (TextureMap* texture : textures) {
            loading = loading || texture->status() == TextureMap::Loading;
        }
        if (!loading) {
            return true;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(2);
    }
}

// The pixels of an image as B, G, R, A bytes, rows top first.
std::vector<std::uint8_t> bgraBytes(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < argb.height(); ++y) {
        const uchar* line = argb.constScanLine(y);
        bytes.insert(bytes.end(), line, line + 4 * argb.width());
    }
    return bytes;
}

std::vector<std::uint8_t> uploadedBgra(const TextureMap* texture)
{
    return testsupport::readTextureImage(texture->handle(), 0, GL_BGRA, 4);
}

// Distinct values in every channel, alpha included.
QImage testPattern(QImage::Format format, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgba(40 * x + 10, 60 * y + 5, 200 - 30 * x, 255 - 50 * y));
        }
    }
    return image.convertToFormat(format);
}

QImage indexedWithTransparency()
{
    QImage image(6, 4, QImage::Format_Indexed8);
    image.setColorTable({ qRgba(255, 0, 0, 255), qRgba(0, 128, 255, 0), qRgba(20, 200, 60, 128) });
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, uint((x + y) % 3));
        }
    }
    return image;
}

QImage sixteenBitImage()
{
    QImage image(5, 3, QImage::Format_RGBA64);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Multiples of 257 come down to 8 bits exactly.
            image.setPixelColor(x, y,
                QColor::fromRgba64(QRgba64::fromRgba64(
                    257 * (40 * x + 10), 257 * (60 * y + 5), 257 * (200 - 30 * x), 257 * (255 - 50 * y))));
        }
    }
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray toBytes(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

} // namespace

TEST_F(TextureLoadingTest, FilesLoadOnTheWorkerAndUploadOnTheGuiThread)
{
    testsupport::ScratchDirectory directory;
    struct Case {
        const char* name;
        QByteArray bytes;
        // The format Qt reads the file in, to show which path it takes.
        QImage::Format readFormat;
    };
    const QImage rgb = testPattern(QImage::Format_RGB32, 7, 3);
    const QImage rgba = testPattern(QImage::Format_ARGB32, 4, 5);
    const QImage grey = testPattern(QImage::Format_Grayscale8, 6, 2);
    const std::vector<Case> cases = {
        { "rgb.png", encoded(rgb, "PNG"), QImage::Format_RGB32 },
        { "rgba.png", encoded(rgba, "PNG"), QImage::Format_ARGB32 },
        { "indexed.png", encoded(indexedWithTransparency(), "PNG"), QImage::Format_Indexed8 },
        { "grey.png", encoded(grey, "PNG"), QImage::Format_Grayscale8 },
        { "deep.png", encoded(sixteenBitImage(), "PNG"), QImage::Format_RGBA64 },
        { "photo.jpg", encoded(testPattern(QImage::Format_RGB32, 16, 8), "JPEG"), QImage::Format_RGB32 },
        // The suffix test is case-sensitive: these bytes go to the image decoder.
        { "earth.DDS", encoded(rgba, "PNG"), QImage::Format_ARGB32 },
    };
    for (const Case& c : cases) {
        directory.write(c.name, c.bytes);
        ASSERT_EQ(QImage(directory.path(c.name)).format(), c.readFormat) << c.name;
    }
    // 8 × 4 DXT1: two blocks, each two colours and sixteen 2-bit indices.
    const std::vector<std::uint8_t> blocks
        = { 0x00, 0xF8, 0x1F, 0x00, 0x1B, 0xE4, 0x1B, 0xE4, 0xE0, 0x07, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00 };
    testsupport::DdsHeader header;
    header.width = 8;
    directory.write("moon.dds", toBytes(testsupport::ddsFile(header, blocks)));
    directory.write("normal.dxt5nm", QByteArray());
    directory.write("garbage.png", QByteArray("not an image at all, only text"));

    auto loader = makeCounted<NetworkTextureLoader>(true);
    loader->setLocalSearchPath(directory.path(""));
    std::vector<std::pair<QString, QString>> refusals;
    std::vector<QString> requesters;
    QObject::connect(loader.get(), &NetworkTextureLoader::textureRefused,
        [&](const QString& file, const QString& reason, const QString& requester) {
            refusals.emplace_back(file, reason);
            requesters.push_back(requester);
        });
    std::vector<TextureMap*> images;
    for (const Case& c : cases) {
        images.push_back(loader->loadTexture(c.name, TextureProperties()));
    }
    TextureMap* dds = loader->loadTexture("moon.dds", TextureProperties());
    std::vector<TextureMap*> failing;
    // Each with the reason the loader gives.
    const std::vector<std::pair<const char*, const char*>> failures = { { "normal.dxt5nm", "the file is empty" },
        { "earth.jpg", "No such file or directory" }, { "garbage.png", "not an image of a known format" } };
    for (const auto& failure : failures) {
        failing.push_back(loader->loadTexture(failure.first, TextureProperties()));
    }
    // Who asked for them, as the catalog names an item's textures and a map its tiles; none for the first.
    loader->setTextureRequester(failing[1], "Ocean World");
    loader->setTileRequester(failing[2], "Moon Map");
    std::vector<TextureMap*> all = images;
    all.push_back(dds);
    all.insert(all.end(), failing.begin(), failing.end());
    for (TextureMap* texture : all) {
        EXPECT_FALSE(texture->makeResident());
        EXPECT_EQ(texture->status(), TextureMap::Loading);
    }
    ASSERT_TRUE(loadAll(*loader, all));

    std::uint64_t memory = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        TextureMap* texture = images[i];
        ASSERT_EQ(texture->status(), TextureMap::Ready);
        EXPECT_TRUE(texture->makeResident());
        // JPEG is compared with Qt's own decoding of the file, the rest with what was written.
        const QImage expected = QImage::fromData(cases[i].bytes);
        EXPECT_EQ(uploadedBgra(texture), bgraBytes(expected));
        memory += texture->memoryUsage();
    }
    ASSERT_EQ(dds->status(), TextureMap::Ready);
    EXPECT_EQ(testsupport::readCompressedTextureImage(dds->handle(), 0), blocks);
    memory += dds->memoryUsage();
    EXPECT_EQ(loader->memoryUsed(), memory);

    // Decoding ran on the worker; every request was answered once.
    EXPECT_EQ(g_linesOnWorker.load(), int(all.size()));
    EXPECT_EQ(g_linesOnGui.load(), 0);

    // Each failure is passed on once, with its file (the resolved name), its reason and who asked for it.
    ASSERT_EQ(refusals.size(), failures.size());
    EXPECT_EQ(requesters, (std::vector<QString> { QString(), "Ocean World", "Moon Map" }));
    for (std::size_t i = 0; i < failures.size(); ++i) {
        EXPECT_EQ(refusals[i].first.toStdString(), failing[i]->name());
        EXPECT_TRUE(refusals[i].first.endsWith(QLatin1Char('/') + QLatin1String(failures[i].first)));
        EXPECT_EQ(refusals[i].second.toStdString(), failures[i].second);
    }

    // Failures stay failed and are not asked for again.
    int requests = 0;
    QObject::connect(loader.get(), &NetworkTextureLoader::localTextureRequested, [&requests] { ++requests; });
    for (TextureMap* texture : failing) {
        EXPECT_EQ(texture->status(), TextureMap::Failed) << texture->name();
        EXPECT_FALSE(texture->makeResident());
    }
    EXPECT_EQ(requests, 0);
}

// Each format the loader reads, whole and cut at a quarter, a half and three
// quarters: a whole file is drawn with its pixels, a cut one is refused with
// its format named, whatever its name says (or without a suffix). A DDS file
// is refused as it is uploaded, with the reason the DDS reader gives.
TEST_F(TextureLoadingTest, EachFormatIsReadWholeAndRefusedWhenCutShort)
{
    testsupport::ScratchDirectory directory;
    // Busy enough that a JPEG file is mostly scan data, where a cut is not seen by Qt.
    QImage colour(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < colour.height(); ++y) {
        for (int x = 0; x < colour.width(); ++x) {
            colour.setPixel(x, y, qRgb((7 * x + 3 * y) & 0xFF, (x * x + y) & 0xFF, (4 * (x ^ y)) & 0xFF));
        }
    }
    const QImage grey = colour.convertToFormat(QImage::Format_Grayscale8);
    const QImage mono = colour.convertToFormat(QImage::Format_Mono);
    const QByteArray jpeg = encoded(colour, "JPEG");
    // Four stray bytes between the APP0 and DQT segments, as cameras and
    // editors leave them: the decoder warns and reads the same pixels.
    const int app0End = 4 + qFromBigEndian<quint16>(jpeg.constData() + 4);
    ASSERT_EQ(std::uint8_t(jpeg[app0End + 1]), 0xDB);
    const QByteArray strayBytes = jpeg.left(app0End) + QByteArray(4, '\0') + jpeg.mid(app0End);
    // 32 x 32 DXT1 with its whole chain of six levels.
    std::vector<std::uint8_t> blocks(8 * (64 + 16 + 4 + 1 + 1 + 1));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        blocks[i] = std::uint8_t(i * 37);
    }
    testsupport::DdsHeader header;
    header.width = 32;
    header.height = 32;
    header.mipMapCount = 6;
    struct Case {
        QString name;
        QByteArray bytes;
        // What the whole file shows: the picture written, or for JPEG Qt's own decoding of it.
        QImage picture;
        QString refusal;
    };
    const auto cutShort = [](const char* format) {
        return QStringLiteral("the %1 image is cut short or damaged").arg(QLatin1String(format));
    };
    const std::vector<Case> cases = {
        { "map.bmp", encoded(colour, "BMP"), colour, cutShort("BMP") },
        { "map.jpg", jpeg, QImage::fromData(jpeg), cutShort("JPEG") },
        { "stray.jpg", strayBytes, QImage::fromData(jpeg), cutShort("JPEG") },
        { "map.png", encoded(colour, "PNG"), colour, cutShort("PNG") },
        { "png-map", encoded(colour, "PNG"), colour, cutShort("PNG") },
        { "map.ppm", encoded(colour, "PPM"), colour, cutShort("PPM") },
        { "ppm-map", encoded(colour, "PPM"), colour, cutShort("PPM") },
        { "map.pgm", encoded(grey, "PGM"), grey, cutShort("PGM") },
        { "map.pbm", encoded(mono, "PBM"), mono, cutShort("PBM") },
        { "map.dds", toBytes(testsupport::ddsFile(header, blocks)), QImage(),
            QStringLiteral("Not enough data in DDS file to contain image.") },
    };
    const char* const parts[] = { "whole", "quarter", "half", "three-quarters" };
    auto loader = makeCounted<NetworkTextureLoader>(true);
    loader->setLocalSearchPath(directory.path(""));
    std::map<QString, QString> refusals;
    QObject::connect(loader.get(), &NetworkTextureLoader::textureRefused,
        [&refusals](const QString& file, const QString& reason) { refusals[file] = reason; });
    // textures[case][part]
    std::vector<std::vector<TextureMap*>> textures;
    for (const Case& c : cases) {
        textures.emplace_back();
        for (int part = 0; part < 4; ++part) {
            const QByteArray bytes = part == 0 ? c.bytes : c.bytes.left(c.bytes.size() * part / 4);
            // The part goes before the suffix, which names the format to the loader.
            const int dot = c.name.lastIndexOf(QLatin1Char('.'));
            const QString name = dot < 0 ? c.name + '-' + parts[part]
                                         : c.name.left(dot) + '-' + parts[part] + c.name.mid(dot);
            directory.write(name, bytes);
            textures.back().push_back(loader->loadTexture(name.toStdString(), TextureProperties()));
        }
    }
    std::vector<TextureMap*> all;
    for (const std::vector<TextureMap*>& row : textures) {
        all.insert(all.end(), row.begin(), row.end());
    }
    for (TextureMap* texture : all) {
        texture->makeResident();
    }
    testsupport::DebugLogCapture log;
    ASSERT_TRUE(loadAll(*loader, all));

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name.toStdString());
        TextureMap* whole = textures[i][0];
        ASSERT_EQ(whole->status(), TextureMap::Ready);
        if (c.picture.isNull()) {
            EXPECT_EQ(testsupport::readCompressedTextureImage(whole->handle(), 0),
                std::vector<std::uint8_t>(blocks.begin(), blocks.begin() + 8 * 64));
        } else {
            EXPECT_EQ(uploadedBgra(whole), bgraBytes(c.picture));
        }
        for (int part = 1; part < 4; ++part) {
            SCOPED_TRACE(parts[part]);
            TextureMap* cut = textures[i][std::size_t(part)];
            EXPECT_EQ(cut->status(), TextureMap::Failed);
            EXPECT_EQ(refusals[QString::fromStdString(cut->name())].toStdString(), c.refusal.toStdString());
        }
    }
    // A DDS file is refused on this thread, as it is uploaded: told the same
    // way as the others, once each on the terminal, and not in the debug log.
    EXPECT_EQ(refusals.size(), 3 * cases.size());
    EXPECT_EQ(g_linesOnGui.load(), 3);
    EXPECT_EQ(log.messages(), std::vector<std::string>());
}

// An image wider than the GL limit arrives scaled down to it, keeping its
// aspect, and is drawn; without the limit it would fail at upload.
TEST_F(TextureLoadingTest, ImagesOverTheTextureLimitArriveScaledDown)
{
    testsupport::ScratchDirectory directory;
    QImage wide(40, 8, QImage::Format_RGB32);
    wide.fill(qRgb(30, 140, 220));
    directory.write("wide.png", encoded(wide, "PNG"));
    auto loader = makeCounted<NetworkTextureLoader>(true);
    loader->setLocalSearchPath(directory.path(""));
    loader->setMaxTextureSize(16);
    TextureMap* texture = loader->loadTexture("wide.png", TextureProperties());
    EXPECT_FALSE(texture->makeResident());
    ASSERT_TRUE(loadAll(*loader, { texture }));
    ASSERT_EQ(texture->status(), TextureMap::Ready);
    // 40 x 8 scaled to 16 x 3, four bytes a pixel, all of the one colour.
    const std::vector<std::uint8_t> uploaded = uploadedBgra(texture);
    ASSERT_EQ(uploaded.size(), 16u * 3u * 4u);
    for (std::size_t i = 0; i < uploaded.size(); i += 4) {
        EXPECT_EQ(std::vector<std::uint8_t>(uploaded.begin() + i, uploaded.begin() + i + 4),
            (std::vector<std::uint8_t> { 220, 140, 30, 255 }))
            << i / 4;
    }
}

TEST_F(TextureLoadingTest, UploadsByPixelLayoutNotDepth)
{
    auto loader = makeCounted<NetworkTextureLoader>(false);
    struct Case {
        const char* name;
        QImage image;
    };
    const std::vector<Case> cases = {
        { "rgb888", testPattern(QImage::Format_RGB888, 5, 3) },
        { "rgba8888", testPattern(QImage::Format_RGBA8888, 5, 3) },
        { "premultiplied", testPattern(QImage::Format_ARGB32_Premultiplied, 3, 3) },
        { "rgb16", testPattern(QImage::Format_RGB16, 4, 2) },
        { "mono", testPattern(QImage::Format_Mono, 9, 2) },
    };
    std::vector<TextureMap*> textures;
    for (const Case& c : cases) {
        textures.push_back(loader->loadTexture(c.name, TextureProperties()));
        loader->queueTexture(textures.back(), c.image);
    }
    loader->uploadQueuedTextures();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_EQ(textures[i]->status(), TextureMap::Ready);
        EXPECT_EQ(uploadedBgra(textures[i]), bgraBytes(cases[i].image));
    }

    // A tile that never decoded arrives as a null image: it fails at upload.
    TextureMap* broken = loader->loadTexture("broken", TextureProperties());
    loader->queueTexture(broken, QImage());
    loader->uploadQueuedTextures();
    EXPECT_EQ(broken->status(), TextureMap::Failed);
}

TEST_F(TextureLoadingTest, WebMapTilesGoToTheRequesterOnTheWorker)
{
    auto loader = makeCounted<NetworkTextureLoader>(true);
    // The stand-in listens beside the loader's own requester, whose server
    // refuses every connection.
    ASSERT_TRUE(loader->tileRequester()->addSurfaceDefinition(
        "layer", "http://127.0.0.1:1/wms?layers=layer", -180, -90, 180, 90, 512, 512));
    TextureMap* undefined = loader->loadTexture("wms:other,3,6,2", TextureProperties());
    undefined->makeResident();
    QThread standInThread;
    auto* standIn = new TileStandIn;
    standIn->guiThread = QThread::currentThread();
    standIn->moveToThread(&standInThread);
    standInThread.start();
    QObject::connect(loader.get(), &NetworkTextureLoader::wmsTileRequested, standIn, &TileStandIn::retrieveTile);
    QObject::connect(standIn, &TileStandIn::imageCompleted, loader.get(), &NetworkTextureLoader::queueTileTexture);
    const auto sync = [standIn] { QMetaObject::invokeMethod(standIn, "sync", Qt::BlockingQueuedConnection); };

    TextureMap* first = loader->loadTexture("wms:layer,3,6,2", TextureProperties(TextureProperties::Clamp));
    EXPECT_EQ(first->name(), "wms:layer,3,6,2");
    TextureMap* tooDeep = loader->loadTexture("wms:layer,13,0,0", TextureProperties());
    TextureMap* unparsed = loader->loadTexture("wms:layer,x,0,0", TextureProperties());
    for (TextureMap* texture : { first, tooDeep, unparsed }) {
        texture->makeResident();
    }
    sync();
    std::vector<TileStandIn::Request> requests = standIn->requests();
    // A layer without a server is not asked for; its tile stays loading.
    EXPECT_EQ(undefined->status(), TextureMap::Loading);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].tileName, "layer,3,6,2");
    EXPECT_EQ(requests[0].surface, "layer");
    EXPECT_EQ(requests[0].tileBox, QRectF(-45.0, -45.0, 22.5, 22.5));
    EXPECT_EQ(requests[0].tileSize, 512);
    EXPECT_EQ(requests[0].texture, first);
    EXPECT_TRUE(requests[0].onWorker);
    for (TextureMap* texture : { first, tooDeep, unparsed }) {
        EXPECT_EQ(texture->status(), TextureMap::Loading) << texture->name();
    }

    // A second texture of the same tile takes its place among the pending tiles.
    TextureMap* second = loader->loadTexture("wms:layer,3,6,2", TextureProperties(TextureProperties::Wrap));
    ASSERT_NE(second, first);
    second->makeResident();
    sync();
    ASSERT_EQ(standIn->requests().size(), 2u);
    EXPECT_EQ(standIn->requests()[1].texture, second);

    // 5 pixels of 3 bytes: rows padded in the image, packed for the upload.
    QImage image(5, 3, QImage::Format_RGB888);
    image.fill(QColor(200, 100, 50));
    QImage later(5, 3, QImage::Format_RGB888);
    later.fill(QColor(10, 20, 30));
    QMetaObject::invokeMethod(
        standIn, "answer", Qt::BlockingQueuedConnection, Q_ARG(QString, "layer,3,6,2"), Q_ARG(QImage, image));
    QMetaObject::invokeMethod(
        standIn, "answer", Qt::BlockingQueuedConnection, Q_ARG(QString, "layer,3,6,2"), Q_ARG(QImage, later));
    QCoreApplication::processEvents();
    loader->uploadQueuedTextures();

    ASSERT_EQ(second->status(), TextureMap::Ready);
    EXPECT_EQ(uploadedBgra(second), bgraBytes(image));
    EXPECT_EQ(first->status(), TextureMap::Loading);
    EXPECT_EQ(loader->memoryUsed(), second->memoryUsage());

    standInThread.quit();
    standInThread.wait();
    delete standIn;
}

TEST_F(TextureLoadingTest, WebMapTilesArriveWithTheServersColoursAndAreKept)
{
    testsupport::ScratchCacheLocation cacheLocation;
    testsupport::FakeWmsServer server;
    const auto makeLoader = [&server] {
        auto loader = makeCounted<NetworkTextureLoader>(true);
        EXPECT_TRUE(loader->tileRequester()->addSurfaceDefinition(
            "earth", server.urlTemplate("earth"), -180, -166, 76, 90, 480, 480));
        loader->incrementFrameCount();
        return loader;
    };
    // The colour the server gave each texel's centre, in the tile of the
    // western hemisphere.
    const auto expectServerColours = [](const TextureMap* texture) {
        const std::vector<std::uint8_t> texels = uploadedBgra(texture);
        ASSERT_EQ(texels.size(), 512u * 512u * 4u);
        for (int y = 20; y < 512; y += 61) {
            for (int x = 15; x < 512; x += 53) {
                const QRgb expected
                    = testsupport::FakeWmsServer::colourAt(-180.0 + (x + 0.5) / 512 * 180.0, 90.0 - (y + 0.5) / 512 * 180.0);
                const std::uint8_t* texel = &texels[(std::size_t(y) * 512 + std::size_t(x)) * 4];
                EXPECT_NEAR(texel[2], qRed(expected), 3) << x << "," << y;
                EXPECT_NEAR(texel[1], qGreen(expected), 3) << x << "," << y;
                EXPECT_NEAR(texel[0], qBlue(expected), 3) << x << "," << y;
            }
        }
    };

    auto loader = makeLoader();
    // Two textures of one tile: both are fetched, the later one gets the tile.
    TextureMap* first = loader->loadTexture("wms:earth,0,0,0", TextureProperties(TextureProperties::Clamp));
    TextureMap* second = loader->loadTexture("wms:earth,0,0,0", TextureProperties(TextureProperties::Wrap));
    first->makeResident();
    second->makeResident();
    ASSERT_TRUE(loadAll(*loader, { second }));
    QDeadlineTimer deadline(60000);
    while (server.requests().size() < 8 || loader->tileRequester()->inFlightCount() > 0) {
        ASSERT_FALSE(deadline.hasExpired());
        QCoreApplication::processEvents();
        loader->uploadQueuedTextures();
        QThread::msleep(2);
    }
    EXPECT_EQ(server.requests().size(), 8);
    ASSERT_EQ(second->status(), TextureMap::Ready);
    EXPECT_EQ(first->status(), TextureMap::Loading);
    EXPECT_EQ(loader->memoryUsed(), second->memoryUsage());
    expectServerColours(second);
    loader.reset();

    // A later run takes the kept file, without asking the server.
    auto later = makeLoader();
    TextureMap* kept = later->loadTexture("wms:earth,0,0,0", TextureProperties(TextureProperties::Clamp));
    kept->makeResident();
    ASSERT_TRUE(loadAll(*later, { kept }));
    ASSERT_EQ(kept->status(), TextureMap::Ready);
    EXPECT_EQ(server.requests().size(), 8);
    expectServerColours(kept);
}

TEST_F(TextureLoadingTest, DestroyingTheLoaderWithRequestsInFlightFreesEverything)
{
    testsupport::ScratchDirectory directory;
    const QByteArray png = encoded(testPattern(QImage::Format_ARGB32, 16, 16), "PNG");
    testsupport::DdsHeader header;
    const QByteArray dds = toBytes(testsupport::ddsFile(header, std::vector<std::uint8_t>(8, 0x55)));
    for (int i = 0; i < 100; ++i) {
        directory.write(QString("tile%1.%2").arg(i).arg(i % 2 ? "dds" : "png"), i % 2 ? dds : png);
    }

    auto loader = makeCounted<NetworkTextureLoader>(true);
    loader->setLocalSearchPath(directory.path(""));
    for (int i = 0; i < 100; ++i) {
        const std::string name = "tile" + std::to_string(i) + (i % 2 ? ".dds" : ".png");
        loader->loadTexture(name, TextureProperties())->makeResident();
    }
    // Some results are posted and not yet collected, some requests still to
    // be read, the rest waiting for their turn.
    constexpr int kAnswered = NetworkTextureLoader::kMaxFileRequestsInFlight / 2;
    QDeadlineTimer deadline(60000);
    while (g_linesOnWorker < kAnswered && !deadline.hasExpired()) {
        // Measured files are sent to be read from here.
        QCoreApplication::sendPostedEvents(loader.get(), QEvent::MetaCall);
        QThread::msleep(1);
    }
    EXPECT_GE(g_linesOnWorker.load(), kAnswered);
    EXPECT_GT(loader->waitingCount(), 0u);
    loader.reset();
    // The sanitizer build reports any chunk or image left behind, the harness any GL error.
    QCoreApplication::processEvents();
}

// Quit while a map tile waits for room and the worker's answer about a
// file is on its way: the answer is collected while the workers are already
// gone, and must ask for nothing (the sanitizer build reports a requester
// used after it was deleted).
TEST_F(TextureLoadingTest, DestroyingTheLoaderWhileATileWaitsAsksForNothing)
{
    testsupport::ScratchDirectory directory;
    directory.write("second.png", encoded(testPattern(QImage::Format_ARGB32, 16, 16), "PNG"));
    auto loader = makeCounted<NetworkTextureLoader>(true);
    loader->setLocalSearchPath(directory.path(""));
    ASSERT_TRUE(loader->tileRequester()->addSurfaceDefinition(
        "layer", "http://127.0.0.1:1/wms?layers=layer", -180, -90, 180, 90, 512, 512));
    loader->setMemoryBudget(1);
    // One result of 1 MiB with its mipmaps fills the budget.
    TextureMap* first = loader->loadTexture("first.png", TextureProperties());
    loader->queueTexture(first, testPattern(QImage::Format_ARGB32, 512, 512));
    loader->loadTexture("wms:layer,1,0,0", TextureProperties())->makeResident();
    ASSERT_EQ(loader->waitingCount(), 1u);

    loader->setMemoryBudget(64);
    loader->loadTexture("second.png", TextureProperties())->makeResident();
    // The worker answers; the answer waits on the GUI thread, uncollected.
    QMetaObject::invokeMethod(loader->tileRequester(), [] { }, Qt::BlockingQueuedConnection);
    ASSERT_EQ(loader->waitingCount(), 1u);
    loader.reset();
    QCoreApplication::processEvents();
}

// Runs frames as the view does: the frame count advances, eviction, uploads,
// then the textures drawn in that frame are stamped.
void runFrames(NetworkTextureLoader& loader, int count, const std::vector<TextureMap*>& drawn)
{
    for (int i = 0; i < count; ++i) {
        loader.incrementFrameCount();
        loader.evictTextures();
        loader.uploadQueuedTextures();
        for (TextureMap* texture : drawn) {
            texture->makeResident();
        }
    }
}

int evictionLines(const testsupport::DebugLogCapture& log)
{
    int lines = 0;
    for (const std::string& message : log.messages()) {
        lines += message.rfind("Evicted textures", 0) == 0 ? 1 : 0;
    }
    return lines;
}

// A map of 8192 x 4096 pixels, the largest image the loader keeps whole,
// takes 171 MiB with its mipmaps, more than the 150 MiB budget. Drawn in
// every frame, it leaves the textures drawn some dozens of frames before in
// the GL, and no eviction runs.
TEST_F(TextureLoadingTest, OneLargestMapOnScreenEvictsNoOtherTexture)
{
    auto loader = makeCounted<NetworkTextureLoader>(false);
    std::vector<TextureMap*> others;
    for (const char* name : { "moon", "mars", "ring" }) {
        others.push_back(loader->loadTexture(name, TextureProperties()));
        loader->queueTexture(others.back(), testPattern(QImage::Format_ARGB32, 256, 128));
    }
    // Last in the queue, so that the first frame uploads all four.
    QImage pixels(8192, 4096, QImage::Format_RGB32);
    pixels.fill(qRgb(30, 90, 160));
    TextureMap* map = loader->loadTexture("map", TextureProperties());
    loader->queueTexture(map, pixels);
    pixels = QImage();
    testsupport::DebugLogCapture log;
    std::vector<TextureMap*> everything = others;
    everything.push_back(map);
    runFrames(*loader, 1, everything);
    runFrames(*loader, 40, { map });

    // The map is resident whole: read back from the GL.
    GLint width = 0;
    GLint height = 0;
    glBindTexture(GL_TEXTURE_2D, map->handle());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(width, 8192);
    EXPECT_EQ(height, 4096);
    EXPECT_EQ(map->memoryUsage(), 8192ull * 4096 * 4 * 4 / 3);
    EXPECT_GT(map->memoryUsage(), NetworkTextureLoader::kDefaultBudgetMiB << 20);
    for (TextureMap* texture : others) {
        SCOPED_TRACE(texture->name());
        EXPECT_EQ(texture->status(), TextureMap::Ready);
        EXPECT_NE(texture->handle(), 0u);
        EXPECT_EQ(uploadedBgra(texture), bgraBytes(testPattern(QImage::Format_ARGB32, 256, 128)));
    }
    EXPECT_EQ(loader->memoryUsed(), loader->textureMemoryUsed());
    EXPECT_EQ(loader->largestTexture(), map->memoryUsage());
    EXPECT_EQ(evictionLines(log), 0) << log.text();
}

// Over the budget the textures not drawn lately go in one pass, and the log
// says so once; a pass that finds nothing old enough to go says nothing.
TEST_F(TextureLoadingTest, EvictionIsLoggedOnlyWhenTexturesGo)
{
    auto loader = makeCounted<NetworkTextureLoader>(false);
    loader->setMemoryBudget(1);
    // Four textures of 1 MiB each, without mipmaps: four times the budget,
    // twice the budget beside the largest.
    TextureProperties flat;
    flat.useMipmaps = false;
    std::vector<TextureMap*> textures;
    for (const char* name : { "a", "b", "c", "d" }) {
        textures.push_back(loader->loadTexture(name, flat));
        loader->queueTexture(textures.back(), testPattern(QImage::Format_ARGB32, 512, 512));
    }
    testsupport::DebugLogCapture log;
    runFrames(*loader, 20, textures);
    EXPECT_EQ(evictionLines(log), 0) << log.text();
    EXPECT_EQ(loader->memoryUsed(), 4u << 20);

    // c and d stop being drawn: once they are 8 frames old, they go together.
    runFrames(*loader, 30, { textures[0], textures[1] });
    EXPECT_EQ(evictionLines(log), 1) << log.text();
    for (std::size_t i = 0; i < textures.size(); ++i) {
        EXPECT_EQ(textures[i]->status(), i < 2 ? TextureMap::Ready : TextureMap::Uninitialized) << i;
    }
    EXPECT_EQ(loader->memoryUsed(), 2u << 20);
}

// Answers the loader's file requests as the worker thread does, each with
// the same image, when the test lets the event loop run: between frames.
// Measurements are answered at once.
class StandInWorker {
public:
    StandInWorker(NetworkTextureLoader& loader, const QImage& image)
        : m_loader(loader)
        , m_image(image)
    {
        QObject::disconnect(&loader, &NetworkTextureLoader::localTextureSizeRequested, nullptr, nullptr);
        QObject::connect(&loader, &NetworkTextureLoader::localTextureSizeRequested, [this](TextureMap* texture) {
            m_loader.admitMeasuredTexture(texture, quint64(m_image.width()) * quint64(m_image.height()) * 4);
        });
        QObject::disconnect(&loader, &NetworkTextureLoader::localTextureRequested, nullptr, nullptr);
        QObject::connect(&loader, &NetworkTextureLoader::localTextureRequested, [this](TextureMap* texture) {
            m_pending.push_back(texture);
            asked.push_back(texture);
            mostPending = std::max(mostPending, m_pending.size());
        });
    }

    void answer()
    {
        std::vector<TextureMap*> now;
        now.swap(m_pending);
        for (TextureMap* texture : now) {
            m_loader.queueTexture(texture, m_image);
        }
    }

    // Every request, in order, and the most that were ever unanswered.
    std::vector<TextureMap*> asked;
    std::size_t mostPending = 0;

private:
    NetworkTextureLoader& m_loader;
    QImage m_image;
    std::vector<TextureMap*> m_pending;
};

int countWithStatus(const std::vector<TextureMap*>& textures, std::int32_t status)
{
    return int(std::count_if(
        textures.begin(), textures.end(), [status](const TextureMap* texture) { return texture->status() == status; }));
}

// The loader keeps who asked for a texture while anyone but its cache holds
// the texture: an item's map and a tiled map's tiles are named until the item
// goes, evicted or not, and then forgotten, so that the table does not grow
// with every tile a session asks for.
TEST_F(TextureLoadingTest, RequestersAreForgottenWhenTheirTexturesGo)
{
    auto loader = makeCounted<NetworkTextureLoader>(false);
    loader->setMemoryBudget(1);
    TextureProperties flat;
    flat.useMipmaps = false;
    // Held by the view all along: its name stays.
    const CountedPtr<TextureMap> kept(loader->loadTexture("kept", flat));
    loader->setTextureRequester(kept.get(), "'Earth'");
    ASSERT_EQ(loader->requesterCount(), 1);

    // An item's map and the tiles its map asked for, each of 1 MiB: together
    // over the budget, so the ones not drawn are evicted.
    std::vector<CountedPtr<TextureMap>> item;
    item.emplace_back(loader->loadTexture("ocean.png", flat));
    loader->setTextureRequester(item.back().get(), "'Ocean World'");
    for (int i = 0; i < 3; ++i) {
        item.emplace_back(loader->loadTexture("wms:ocean," + std::to_string(i), flat));
        loader->setTileRequester(item.back().get(), "'Ocean World'");
    }
    std::vector<TextureMap*> all { kept.get() };
    for (const CountedPtr<TextureMap>& texture : item) {
        all.push_back(texture.get());
        loader->queueTexture(texture.get(), testPattern(QImage::Format_ARGB32, 512, 512));
    }
    loader->queueTexture(kept.get(), testPattern(QImage::Format_ARGB32, 512, 512));
    runFrames(*loader, 3, all);
    ASSERT_EQ(countWithStatus(all, TextureMap::Ready), 5);
    EXPECT_EQ(loader->requesterCount(), 5);

    // The item's textures are no longer drawn and are evicted: it still shows
    // them when drawn again, so they keep its name.
    runFrames(*loader, 3 * int(NetworkTextureLoader::kRecentFrames), { kept.get() });
    ASSERT_LT(countWithStatus(all, TextureMap::Ready), 5) << "none was evicted";
    EXPECT_EQ(loader->requesterCount(), 5);

    // The item is unloaded: its names go, evicted or still ready.
    item.clear();
    runFrames(*loader, int(NetworkTextureLoader::kRecentFrames), { kept.get() });
    EXPECT_EQ(loader->requesterCount(), 1);

    // A texture refused once its item has gone is reported for no one.
    std::vector<QString> requesters;
    QObject::connect(loader.get(), &NetworkTextureLoader::textureRefused,
        [&requesters](const QString&, const QString&, const QString& requester) { requesters.push_back(requester); });
    loader->reportTextureLoadFailure(all[1], QStringLiteral("gone"));
    loader->reportTextureLoadFailure(kept.get(), QStringLiteral("gone"));
    EXPECT_EQ(requesters, (std::vector<QString> { QString(), QStringLiteral("'Earth'") }));
}

// A model of 48 textures of 128 x 128 pixels, 87,381 bytes each with their
// mipmaps, all in view in every frame, beside a budget of 1 MiB: the ready
// textures, with those on their way, stay within the budget plus one
// texture, the rest wait in status Loading, and the model is named once. When the view turns to a few
// of the waiting ones, the others give way to them; waiting ones out of view
// are given up, not read.
TEST_F(TextureLoadingTest, TexturesBeyondTheBudgetWaitWhileInViewAndGoWhenRoomFrees)
{
    constexpr int kSide = 128;
    constexpr std::uint64_t kTextureBytes = kSide * kSide * 4 * 4 / 3;
    constexpr std::uint64_t kBudget = 1u << 20;
    auto loader = makeCounted<NetworkTextureLoader>(false);
    loader->setMemoryBudget(kBudget >> 20);
    StandInWorker worker(*loader, testPattern(QImage::Format_ARGB32, kSide, kSide));
    std::vector<QString> heldBack;
    QObject::connect(loader.get(), &NetworkTextureLoader::texturesHeldBack,
        [&heldBack](const QString& requester) { heldBack.push_back(requester); });

    TextureMap* earth = loader->loadTexture("earth.png", TextureProperties());
    loader->setTextureRequester(earth, "Earth");
    std::vector<TextureMap*> model;
    // The globe and the model hold their textures, as they do in a scene.
    std::vector<CountedPtr<TextureMap>> holders { CountedPtr<TextureMap>(earth) };
    for (int i = 0; i < 48; ++i) {
        model.push_back(loader->loadTexture("t" + std::to_string(i) + ".png", TextureProperties()));
        loader->setTextureRequester(model.back(), "ship.3ds");
        holders.emplace_back(model.back());
    }
    std::vector<TextureMap*> all = model;
    all.push_back(earth);

    // Ready textures, results waiting for their upload and files being read.
    std::uint64_t mostCommitted = 0;
    const auto run = [&](int frames, const std::vector<TextureMap*>& drawn) {
        for (int i = 0; i < frames; ++i) {
            worker.answer();
            loader->incrementFrameCount();
            loader->evictTextures();
            loader->uploadQueuedTextures();
            for (TextureMap* texture : drawn) {
                texture->makeResident();
            }
            mostCommitted = std::max(
                mostCommitted, loader->textureMemoryUsed() + loader->queuedBytes() + loader->inFlightBytes());
            EXPECT_EQ(loader->memoryUsed(), loader->textureMemoryUsed());
        }
    };
    run(2, { earth });
    ASSERT_EQ(earth->status(), TextureMap::Ready);
    run(40, all);

    EXPECT_LE(mostCommitted, kBudget + kTextureBytes);
    EXPECT_LE(worker.mostPending, std::size_t(NetworkTextureLoader::kMaxFileRequestsInFlight));
    const int ready = countWithStatus(model, TextureMap::Ready);
    EXPECT_GE(loader->textureMemoryUsed(), kBudget) << "the budget is used";
    EXPECT_EQ(countWithStatus(model, TextureMap::Loading), int(model.size()) - ready);
    EXPECT_EQ(loader->waitingCount(), model.size() - std::size_t(ready));
    EXPECT_EQ(worker.asked.size(), std::size_t(ready) + 1) << "nothing asked for twice, nothing waiting asked";
    EXPECT_EQ(heldBack, std::vector<QString> { "ship.3ds" });

    // The view turns to eight waiting textures: ready ones go once they are
    // old enough, as many as make room, the eight arrive, and the other
    // waiting ones are given up.
    std::vector<TextureMap*> later;
    for (TextureMap* texture : model) {
        if (texture->status() == TextureMap::Loading && later.size() < 8) {
            later.push_back(texture);
        }
    }
    ASSERT_EQ(later.size(), 8u);
    std::vector<TextureMap*> wereReady;
    for (TextureMap* texture : model) {
        if (texture->status() == TextureMap::Ready) {
            wereReady.push_back(texture);
        }
    }
    std::vector<TextureMap*> turned = later;
    turned.push_back(earth);
    const std::size_t askedBefore = worker.asked.size();
    testsupport::DebugLogCapture log;
    run(30, turned);
    EXPECT_EQ(countWithStatus(later, TextureMap::Ready), 8);
    EXPECT_EQ(earth->status(), TextureMap::Ready);
    EXPECT_EQ(countWithStatus(model, TextureMap::Loading), 0);
    EXPECT_LE(countWithStatus(wereReady, TextureMap::Ready), ready - int(later.size()));
    EXPECT_EQ(loader->waitingCount(), 0u);
    EXPECT_EQ(std::vector<TextureMap*>(worker.asked.begin() + std::ptrdiff_t(askedBefore), worker.asked.end()), later);
    EXPECT_GE(evictionLines(log), 1) << log.text();
    EXPECT_EQ(heldBack.size(), 1u);

    // Named again (a new load of the model), it is reported once more.
    for (TextureMap* texture : model) {
        loader->setTextureRequester(texture, "ship.3ds");
    }
    run(40, all);
    EXPECT_LE(mostCommitted, kBudget + kTextureBytes);
    EXPECT_EQ(heldBack, (std::vector<QString> { "ship.3ds", "ship.3ds" }));
}

// A tiled map names each tile as its item's when it first asks for it, as
// the map is shown: tiles held back name the item once, and tiles asked for
// later do not have it named again.
TEST_F(TextureLoadingTest, TilesHeldBackNameTheirItemOnce)
{
    constexpr int kSide = 128;
    auto loader = makeCounted<NetworkTextureLoader>(false);
    loader->setMemoryBudget(1);
    StandInWorker worker(*loader, testPattern(QImage::Format_ARGB32, kSide, kSide));
    std::vector<QString> heldBack;
    QObject::connect(loader.get(), &NetworkTextureLoader::texturesHeldBack,
        [&heldBack](const QString& requester) { heldBack.push_back(requester); });
    std::vector<TextureMap*> tiles;
    // The map holds its tiles, as it does in a scene.
    std::vector<CountedPtr<TextureMap>> holders;
    const auto askForTiles = [&](int count) {
        for (int i = 0; i < count; ++i) {
            tiles.push_back(loader->loadTexture("tile" + std::to_string(tiles.size()) + ".png", TextureProperties()));
            loader->setTileRequester(tiles.back(), "Ocean World");
            holders.emplace_back(tiles.back());
        }
    };
    const auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            worker.answer();
            loader->incrementFrameCount();
            loader->evictTextures();
            loader->uploadQueuedTextures();
            for (TextureMap* tile : tiles) {
                tile->makeResident();
            }
        }
    };
    askForTiles(48);
    run(40);
    EXPECT_EQ(heldBack, std::vector<QString> { "Ocean World" });
    askForTiles(48);
    run(40);
    EXPECT_GT(loader->waitingCount(), 48u) << "the new tiles wait too";
    EXPECT_EQ(heldBack, std::vector<QString> { "Ocean World" });
}

// Files being read count as large as their headers say they will be: eight
// maps of 512 x 512 pixels (1.33 MiB each with mipmaps) made resident at
// once beside a budget of 1 MiB are not all read before the first arrives,
// and what is committed stays within the budget beside one of them. The
// others wait, and arrive whole once the budget holds them.
TEST_F(TextureLoadingTest, FilesAreCountedByTheirHeadersBeforeTheyAreRead)
{
    constexpr int kSide = 512;
    constexpr std::uint64_t kTextureBytes = kSide * kSide * 4 * 4 / 3;
    testsupport::ScratchDirectory directory;
    const QImage image = testPattern(QImage::Format_RGB32, kSide, kSide);
    const QByteArray png = encoded(image, "PNG");
    auto loader = makeCounted<NetworkTextureLoader>(true);
    loader->setLocalSearchPath(directory.path(""));
    loader->setMemoryBudget(1);
    std::vector<TextureMap*> textures;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "map" + std::to_string(i) + ".png";
        directory.write(QString::fromStdString(name), png);
        textures.push_back(loader->loadTexture(name, TextureProperties()));
    }
    for (TextureMap* texture : textures) {
        texture->makeResident();
    }
    // Each round lets the worker answer all it was asked, then hands the
    // answers to the loader, which may ask for more; nothing is uploaded.
    for (int round = 0; round < 4; ++round) {
        QMetaObject::invokeMethod(loader->tileRequester(), [] { }, Qt::BlockingQueuedConnection);
        QCoreApplication::sendPostedEvents(loader.get(), QEvent::MetaCall);
    }
    EXPECT_EQ(g_linesOnWorker.load(), 1) << "files read";
    EXPECT_EQ(loader->queuedBytes(), kTextureBytes);
    EXPECT_EQ(loader->waitingCount(), textures.size() - 1);

    runFrames(*loader, 20, textures);
    EXPECT_EQ(countWithStatus(textures, TextureMap::Ready), 1);
    EXPECT_EQ(loader->memoryUsed(), kTextureBytes);
    loader->setMemoryBudget(16);
    QDeadlineTimer deadline(60000);
    while (countWithStatus(textures, TextureMap::Ready) < int(textures.size()) && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        runFrames(*loader, 1, textures);
    }
    for (TextureMap* texture : textures) {
        ASSERT_EQ(texture->status(), TextureMap::Ready) << texture->name();
        EXPECT_EQ(uploadedBgra(texture), bgraBytes(image)) << texture->name();
    }
    EXPECT_EQ(g_linesOnWorker.load(), int(textures.size()));
}

// A loader on its worker thread that reads the directory's files within a
// budget (MiB), the reason of each file refused kept by its name.
CountedPtr<NetworkTextureLoader> fileLoader(
    const testsupport::ScratchDirectory& directory, std::uint64_t budgetMiB, std::map<QString, QString>& refusals)
{
    auto loader = makeCounted<NetworkTextureLoader>(true);
    loader->setLocalSearchPath(directory.path(""));
    loader->setMemoryBudget(budgetMiB);
    QObject::connect(loader.get(), &NetworkTextureLoader::textureRefused,
        [&refusals](const QString& file, const QString& reason) { refusals[file] = reason; });
    return loader;
}

// Runs frames as the view does, the worker's answers let in before each,
// until `done` holds; false if it never does (the deadline only guards
// against a hang). `eachFrame` runs after every frame.
bool runFramesUntil(NetworkTextureLoader& loader, const std::vector<TextureMap*>& drawn,
    const std::function<bool()>& done, const std::function<void()>& eachFrame)
{
    QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents();
        runFrames(loader, 1, drawn);
        eachFrame();
        QThread::msleep(1);
    }
    return true;
}

// Two maps of 1024 x 512 pixels, each larger than the 1 MiB budget with its
// mipmaps, then a PNG whose header declares that size and that holds a
// hundred bytes, then twenty small textures, all in view: the first map is
// shown, the second and the forged file wait, and the small ones behind them
// are read and shown. As the view turns from the first map, the second takes
// its room; turned from the second as well, the forged file is read and
// refused. Ready textures, results and files being read stay within the
// budget beside one map throughout.
TEST_F(TextureLoadingTest, ATextureThatFindsNoRoomHoldsBackNoneBehindItThatFit)
{
    constexpr std::uint64_t kBudget = 1u << 20;
    constexpr std::uint64_t kMapBytes = 1024 * 512 * 4 * 4 / 3;
    testsupport::ScratchDirectory directory;
    const QImage map = testPattern(QImage::Format_RGB32, 1024, 512);
    const QByteArray mapPng = encoded(map, "PNG");
    directory.write("first.png", mapPng);
    directory.write("second.png", mapPng);
    directory.write("forged.png", mapPng.left(100));
    const QImage small = testPattern(QImage::Format_ARGB32, 16, 16);
    std::map<QString, QString> refusals;
    auto loader = fileLoader(directory, kBudget >> 20, refusals);
    std::vector<QString> heldBack;
    QObject::connect(loader.get(), &NetworkTextureLoader::texturesHeldBack,
        [&heldBack](const QString& requester) { heldBack.push_back(requester); });

    TextureMap* first = loader->loadTexture("first.png", TextureProperties());
    TextureMap* second = loader->loadTexture("second.png", TextureProperties());
    TextureMap* forged = loader->loadTexture("forged.png", TextureProperties());
    std::vector<TextureMap*> smalls;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "small" + std::to_string(i) + ".png";
        directory.write(QString::fromStdString(name), encoded(small, "PNG"));
        smalls.push_back(loader->loadTexture(name, TextureProperties()));
    }
    std::vector<TextureMap*> all = { first, second, forged };
    all.insert(all.end(), smalls.begin(), smalls.end());
    // The model holds its textures, as it does in a scene.
    std::vector<CountedPtr<TextureMap>> holders;
    for (TextureMap* texture : all) {
        loader->setTextureRequester(texture, "ship.3ds");
        holders.emplace_back(texture);
    }
    std::uint64_t mostCommitted = 0;
    const auto track = [&] {
        mostCommitted
            = std::max(mostCommitted, loader->textureMemoryUsed() + loader->queuedBytes() + loader->inFlightBytes());
    };
    const auto allSmallReady = [&] { return countWithStatus(smalls, TextureMap::Ready) == int(smalls.size()); };

    ASSERT_TRUE(runFramesUntil(*loader, all, allSmallReady, track))
        << countWithStatus(smalls, TextureMap::Ready) << " of the small textures shown";
    runFrames(*loader, int(NetworkTextureLoader::kHeldBackFrames) + 2, all);
    EXPECT_EQ(first->status(), TextureMap::Ready);
    EXPECT_EQ(second->status(), TextureMap::Loading);
    EXPECT_EQ(forged->status(), TextureMap::Loading);
    EXPECT_EQ(loader->waitingCount(), 2u);
    EXPECT_EQ(g_linesOnWorker.load(), 1 + int(smalls.size())) << "files read";
    EXPECT_EQ(heldBack, std::vector<QString> { "ship.3ds" });

    std::vector<TextureMap*> turned = { second, forged };
    turned.insert(turned.end(), smalls.begin(), smalls.end());
    ASSERT_TRUE(runFramesUntil(*loader, turned, [second] { return second->status() != TextureMap::Loading; }, track));
    ASSERT_EQ(second->status(), TextureMap::Ready);
    EXPECT_EQ(uploadedBgra(second), bgraBytes(map));
    EXPECT_EQ(first->status(), TextureMap::Uninitialized);
    EXPECT_EQ(forged->status(), TextureMap::Loading);

    turned.erase(turned.begin());
    ASSERT_TRUE(runFramesUntil(*loader, turned, [forged] { return forged->status() != TextureMap::Loading; }, track));
    EXPECT_EQ(forged->status(), TextureMap::Failed);
    EXPECT_EQ(refusals[QString::fromStdString(forged->name())].toStdString(), "the PNG image is cut short or damaged");
    EXPECT_EQ(second->status(), TextureMap::Uninitialized);
    EXPECT_EQ(refusals.size(), 1u);
    for (TextureMap* texture : smalls) {
        ASSERT_EQ(texture->status(), TextureMap::Ready) << texture->name();
        EXPECT_EQ(uploadedBgra(texture), bgraBytes(small)) << texture->name();
    }
    EXPECT_LE(mostCommitted, kBudget + kMapBytes);
}

// Files that are images of one pixel when they are measured and grow before
// they are read: what is read counts at the size it has then, and no more of
// them are read than the budget holds beside one. A file that turned into
// something the reader refuses is refused with its reason. Nothing is
// uploaded until all the answers are in; then, with room, each arrives whole.
TEST_F(TextureLoadingTest, FilesThatGrowAfterTheyAreMeasuredCountAtTheSizeTheyAreRead)
{
    constexpr int kSide = 512;
    constexpr std::uint64_t kTextureBytes = kSide * kSide * 4 * 4 / 3;
    constexpr std::uint64_t kBudget = 1u << 20;
    testsupport::ScratchDirectory directory;
    const QImage grown = testPattern(QImage::Format_RGB32, kSide, kSide);
    // 512 x 512 DXT1 with its whole chain of ten levels.
    std::vector<std::uint8_t> blocks;
    for (int side = kSide; side >= 1; side /= 2) {
        const std::size_t across = std::size_t(std::max(1, side / 4));
        for (std::size_t i = 0; i < across * across * 8; ++i) {
            blocks.push_back(std::uint8_t(i * 37 + std::size_t(side)));
        }
    }
    testsupport::DdsHeader grownHeader;
    grownHeader.width = kSide;
    grownHeader.height = kSide;
    grownHeader.mipMapCount = 10;
    const QByteArray grownDds = toBytes(testsupport::ddsFile(grownHeader, blocks));
    struct File {
        QString name;
        QByteArray measured;
        QByteArray read;
        // Empty for a file that is shown.
        std::string refusal;
    };
    const QByteArray pixel = encoded(testPattern(QImage::Format_RGB32, 1, 1), "PNG");
    std::vector<File> files;
    for (int i = 0; i < 5; ++i) {
        files.push_back({ QString("grown%1.png").arg(i), pixel, encoded(grown, "PNG"), "" });
    }
    files.push_back({ "grown.dds", toBytes(testsupport::ddsFile(testsupport::DdsHeader(), std::vector<std::uint8_t>(8))),
        grownDds, "" });
    files.push_back({ "text.png", pixel, "now a line of text", "not an image of a known format" });
    files.push_back({ "vast.ppm", encoded(testPattern(QImage::Format_RGB32, 1, 1), "PPM"),
        "P6\n16384 16384\n255\n" + QByteArray(64, '\x7f'), "image of 16384 x 16384 pixels is too large" });
    ASSERT_LE(files.size(), std::size_t(NetworkTextureLoader::kMaxFileRequestsInFlight));

    std::map<QString, QString> refusals;
    auto loader = fileLoader(directory, kBudget >> 20, refusals);
    std::vector<TextureMap*> textures;
    for (const File& file : files) {
        directory.write(file.name, file.measured);
        textures.push_back(loader->loadTexture(file.name.toStdString(), TextureProperties()));
        textures.back()->makeResident();
    }
    const auto letWorkerAnswer
        = [&loader] { QMetaObject::invokeMethod(loader->tileRequester(), [] { }, Qt::BlockingQueuedConnection); };
    // Every file is measured; the answers wait on this thread while the files grow.
    letWorkerAnswer();
    for (const File& file : files) {
        directory.write(file.name, file.read);
    }
    std::uint64_t mostCommitted = 0;
    for (int round = 0; round < 6; ++round) {
        QCoreApplication::sendPostedEvents(loader.get(), QEvent::MetaCall);
        mostCommitted = std::max(mostCommitted, loader->queuedBytes() + loader->inFlightBytes());
        letWorkerAnswer();
    }
    QCoreApplication::sendPostedEvents(loader.get(), QEvent::MetaCall);
    EXPECT_LE(mostCommitted, kBudget + kTextureBytes);
    EXPECT_EQ(loader->queuedBytes(), kTextureBytes) << "one of the grown files read, counted as it is";
    EXPECT_EQ(loader->inFlightBytes(), 0u);
    EXPECT_EQ(loader->waitingCount(), 5u);
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].name.toStdString());
        const QString name = QString::fromStdString(textures[i]->name());
        if (files[i].refusal.empty()) {
            EXPECT_EQ(refusals.count(name), 0u);
        } else {
            EXPECT_EQ(textures[i]->status(), TextureMap::Failed);
            EXPECT_EQ(refusals[name].toStdString(), files[i].refusal);
        }
    }

    loader->setMemoryBudget(16);
    std::vector<TextureMap*> shown;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].refusal.empty()) {
            shown.push_back(textures[i]);
        }
    }
    ASSERT_TRUE(runFramesUntil(
        *loader, shown, [&] { return countWithStatus(shown, TextureMap::Loading) == 0; }, [] { }));
    for (TextureMap* texture : shown) {
        SCOPED_TRACE(texture->name());
        ASSERT_EQ(texture->status(), TextureMap::Ready);
        if (texture == shown.back()) {
            EXPECT_EQ(testsupport::readCompressedTextureImage(texture->handle(), 0),
                std::vector<std::uint8_t>(blocks.begin(), blocks.begin() + 8 * 128 * 128));
        } else {
            EXPECT_EQ(uploadedBgra(texture), bgraBytes(grown));
        }
    }
    EXPECT_EQ(loader->memoryUsed(), 5 * kTextureBytes + blocks.size());
}

// Lets the worker answer what it was asked, then hands its answers to the
// loader, which may ask for more, `rounds` times; after each answer the
// change is made to the files.
void answerRounds(NetworkTextureLoader& loader, int rounds, const std::function<void()>& change = {})
{
    for (int round = 0; round < rounds; ++round) {
        QMetaObject::invokeMethod(loader.tileRequester(), [] { }, Qt::BlockingQueuedConnection);
        if (change) {
            change();
        }
        QCoreApplication::sendPostedEvents(&loader, QEvent::MetaCall);
    }
}

// A file that has grown at every read since it was measured, as one written
// without end: it is measured and read again a few times, then refused as one
// that keeps changing, its line on the terminal and its file named.
TEST_F(TextureLoadingTest, AFileThatChangesAtEveryReadIsRefusedAfterAFewReads)
{
    testsupport::ScratchDirectory directory;
    struct Case {
        const char* name;
        // The file's bytes once it has changed `changes` times.
        std::function<QByteArray(int changes)> bytes;
    };
    const QByteArray dds = toBytes(testsupport::ddsFile(testsupport::DdsHeader(), std::vector<std::uint8_t>(8)));
    const Case cases[] = {
        { "growing.dds", [&dds](int changes) { return dds + QByteArray(changes, '\0'); } },
        { "widening.png",
            [](int changes) { return encoded(testPattern(QImage::Format_RGB32, 1 + changes, 2), "PNG"); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_linesOnGui = 0;
        directory.write(c.name, c.bytes(0));
        std::map<QString, QString> refusals;
        auto loader = fileLoader(directory, 16, refusals);
        TextureMap* texture = loader->loadTexture(c.name, TextureProperties());
        int reads = 0;
        QObject::connect(loader.get(), &NetworkTextureLoader::localTextureRequested, [&reads] { ++reads; });
        texture->makeResident();
        // Each answer finds the file changed since the last.
        int changes = 0;
        answerRounds(*loader, 50, [&] {
            if (texture->status() == TextureMap::Loading) {
                directory.write(c.name, c.bytes(++changes));
            }
        });
        EXPECT_EQ(texture->status(), TextureMap::Failed);
        EXPECT_EQ(reads, NetworkTextureLoader::kMaxFileChanges);
        const QString file = QString::fromStdString(texture->name());
        EXPECT_TRUE(file.endsWith(QLatin1Char('/') + QLatin1String(c.name))) << file.toStdString();
        EXPECT_EQ(refusals[file].toStdString(), "the file keeps changing while it is read");
        EXPECT_EQ(refusals.size(), 1u);
        EXPECT_EQ(g_linesOnGui.load(), 1) << "the refusal's line on the terminal";
        EXPECT_EQ(loader->inFlightBytes(), 0u);
        EXPECT_EQ(loader->waitingCount(), 0u);
    }
}

// A map that waits for room while another is in view, its file replaced by
// a small image: when its turn comes it is measured again and shown, the
// other map staying, and nothing is said to be held back for the budget.
TEST_F(TextureLoadingTest, AWaitingFileThatShrinksIsReadWhenItsTurnComes)
{
    testsupport::ScratchDirectory directory;
    const QByteArray mapPng = encoded(testPattern(QImage::Format_RGB32, 1024, 512), "PNG");
    directory.write("first.png", mapPng);
    directory.write("second.png", mapPng);
    std::map<QString, QString> refusals;
    auto loader = fileLoader(directory, 1, refusals);
    std::vector<QString> heldBack;
    QObject::connect(loader.get(), &NetworkTextureLoader::texturesHeldBack,
        [&heldBack](const QString& requester) { heldBack.push_back(requester); });
    TextureMap* first = loader->loadTexture("first.png", TextureProperties());
    TextureMap* second = loader->loadTexture("second.png", TextureProperties());
    const std::vector<TextureMap*> drawn = { first, second };
    // The model holds its textures, as it does in a scene.
    std::vector<CountedPtr<TextureMap>> holders;
    for (TextureMap* texture : drawn) {
        loader->setTextureRequester(texture, "ship.3ds");
        holders.emplace_back(texture);
        texture->makeResident();
    }
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            answerRounds(*loader, 3);
            runFrames(*loader, 1, drawn);
        }
    };
    frames(4);
    ASSERT_EQ(first->status(), TextureMap::Ready);
    ASSERT_EQ(second->status(), TextureMap::Loading);
    ASSERT_EQ(loader->waitingCount(), 1u);

    const QImage small = testPattern(QImage::Format_ARGB32, 16, 16);
    directory.write("second.png", encoded(small, "PNG"));
    frames(int(NetworkTextureLoader::kHeldBackFrames));
    ASSERT_EQ(second->status(), TextureMap::Ready);
    EXPECT_EQ(uploadedBgra(second), bgraBytes(small));
    EXPECT_EQ(first->status(), TextureMap::Ready);
    EXPECT_EQ(loader->waitingCount(), 0u);
    EXPECT_TRUE(heldBack.empty());
    EXPECT_TRUE(refusals.empty());
}

// Each frame uploads what arrived until the bytes of its allowance have gone
// (the result that crosses it included), or up to a count of results: at
// least one, however large.
TEST_F(TextureLoadingTest, UploadsAreSpreadOverFrames)
{
    constexpr std::uint64_t kAllowance = NetworkTextureLoader::kUploadBytesPerFrame;
    constexpr int kCount = NetworkTextureLoader::kUploadsPerFrame;
    // 512 x 512 with mipmaps: 1,398,101 bytes, twelve of which stay 4 bytes under the allowance.
    constexpr std::uint64_t kMapBytes = 512 * 512 * 4 * 4 / 3;
    constexpr int kMapsPerFrame = int((kAllowance + kMapBytes - 1) / kMapBytes);
    static_assert(kMapsPerFrame == 13, "the allowance is 16 MiB");
    struct Case {
        const char* what;
        int count;
        int side;
        std::vector<int> readyAfterEachFrame;
    };
    const Case cases[] = {
        { "maps", 40, 512, { kMapsPerFrame, 2 * kMapsPerFrame, 3 * kMapsPerFrame, 40 } },
        { "icons", 150, 4, { kCount, 2 * kCount, 150 } },
        { "one larger than the allowance", 2, 2048 + 1024, { 1, 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto loader = makeCounted<NetworkTextureLoader>(false);
        loader->setMemoryBudget(4096);
        const QImage image = testPattern(QImage::Format_ARGB32, c.side, c.side);
        std::vector<TextureMap*> textures;
        for (int i = 0; i < c.count; ++i) {
            textures.push_back(loader->loadTexture(std::to_string(i), TextureProperties()));
            loader->queueTexture(textures.back(), image);
        }
        for (int expected : c.readyAfterEachFrame) {
            runFrames(*loader, 1, {});
            EXPECT_EQ(countWithStatus(textures, TextureMap::Ready), expected);
        }
        EXPECT_EQ(loader->queuedBytes(), 0u);
    }
}

#include "texture_loading_test.moc"
