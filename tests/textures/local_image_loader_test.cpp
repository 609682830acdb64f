#include "app/textures/local_image_loader.h"

#include "app/textures/network_texture_loader.h"

#include "tavril/geometry/mesh_geometry.h"
#include "tavril/render/data_chunk.h"
#include "tavril/render/material.h"
#include "tavril/render/texture_map.h"
#include "tavril/scene/counted_ptr.h"

#include "tests/support/hostile_files.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

using tavril::CountedPtr;
using tavril::makeCounted;
using tavril::TextureMap;
using tavril::TextureProperties;

namespace {

QByteArray encodedPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

std::uint32_t crc32(const char* bytes, int size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < size; ++i) {
        crc ^= std::uint8_t(bytes[i]);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// A small PNG whose header declares width x height pixels, with a sound
// header checksum: a decoder believes it.
QByteArray pngDeclaring(int width, int height)
{
    QImage pixels(8, 8, QImage::Format_RGB32);
    pixels.fill(Qt::darkCyan);
    QByteArray bytes = encodedPng(pixels);
    // Signature (8), IHDR length and type (8), then width and height.
    qToBigEndian<quint32>(quint32(width), bytes.data() + 16);
    qToBigEndian<quint32>(quint32(height), bytes.data() + 20);
    qToBigEndian<quint32>(crc32(bytes.constData() + 12, 17), bytes.data() + 29);
    return bytes;
}

// The peak resident memory of this process since resetPeakMemory, in kB.
qint64 peakMemoryKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

bool resetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear.flush());
}

// A loader's answer to one texture.
struct Answer {
    bool loaded = false;
    QImage image;
    CountedPtr<tavril::DataChunk> dds;
};

// Runs the loader on the calling thread: the answer arrives before loadTexture returns.
Answer loadNow(LocalImageLoader& loader, const QString& path)
{
    Answer answer;
    const CountedPtr<TextureMap> texture = makeCounted<TextureMap>(path.toStdString(), nullptr, TextureProperties());
    QObject context;
    QObject::connect(&loader, &LocalImageLoader::textureLoaded, &context, [&](TextureMap*, const QImage& image) {
        answer.loaded = true;
        answer.image = image;
    });
    QObject::connect(&loader, &LocalImageLoader::ddsTextureLoaded, &context,
        [&](TextureMap*, tavril::DataChunk* chunk) {
            answer.loaded = true;
            answer.dds = CountedPtr<tavril::DataChunk>(chunk);
        });
    loader.loadTexture(texture.get());
    return answer;
}

// The bytes measuring the file says loading will deliver, or -1 when it is refused.
qint64 measureNow(LocalImageLoader& loader, const QString& path)
{
    qint64 bytes = -1;
    const CountedPtr<TextureMap> texture = makeCounted<TextureMap>(path.toStdString(), nullptr, TextureProperties());
    QObject context;
    QObject::connect(&loader, &LocalImageLoader::textureMeasured, &context,
        [&bytes](TextureMap*, quint64 measured) { bytes = qint64(measured); });
    loader.measureTexture(texture.get());
    return bytes;
}

QString refusal(const QString& path, const QString& reason)
{
    return "Texture file " + path + " not loaded: " + reason;
}

class LocalImageLoaderTest : public ::testing::Test {
protected:
    QString link(const QString& name, const char* target)
    {
        const QString path = files.path(name);
        EXPECT_EQ(::symlink(target, QFile::encodeName(path).constData()), 0);
        return path;
    }

    testsupport::ScratchDirectory files;
    testsupport::HostileFiles hostile { files.path(QString()) };
};

} // namespace

TEST_F(LocalImageLoaderTest, OpensRegularFilesOnlyAndNeverWaits)
{
    LocalImageLoader loader;
    auto load = [&loader](const QString& path) { return loadNow(loader, path).loaded; };
    hostile.expectEachRefused(load, refusal, pngDeclaring(8, 8), QStringLiteral(".png"));
    hostile.expectEachRefused(load, refusal, QByteArray("DDS |\0\0\0", 8), QStringLiteral(".dds"));
}

// Files that open as regular ones or lead to devices, each refused with its
// reason before it is read whole or decoded.
TEST_F(LocalImageLoaderTest, RefusesDevicesBombsAndUndecodableImages)
{
    QImage gradient(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y) {
        for (int x = 0; x < gradient.width(); ++x) {
            gradient.setPixel(x, y, qRgb(4 * x, 4 * y, 4 * (x ^ y)));
        }
    }
    const QByteArray wholePng = encodedPng(gradient);
    // Where the PNG's first chunk of pixels begins: a file cut before it ends
    // in the header, one cut after it in the pixels.
    const int pixels = wholePng.indexOf("IDAT") - 4;
    ASSERT_GT(pixels, 33);
    ASSERT_GT(wholePng.size() / 2, pixels + 8);
    const QString cutShort = QStringLiteral("the PNG image is cut short or damaged");
    // A DDS file one byte over the cap, sparse: it takes no disk space.
    const QString bigDds = files.write(QStringLiteral("big.dds"), QByteArray("DDS "));
    ASSERT_EQ(::truncate(QFile::encodeName(bigDds).constData(), LocalImageLoader::kMaxDdsFileBytes + 1), 0);
    struct Case {
        QString path;
        QString reason;
    };
    const std::vector<Case> cases = {
        { link(QStringLiteral("zero.dds"), "/dev/zero"), QStringLiteral("not a regular file") },
        { link(QStringLiteral("zero.png"), "/dev/zero"), QStringLiteral("not a regular file") },
        { link(QStringLiteral("null.jpg"), "/dev/null"), QStringLiteral("not a regular file") },
        { files.path(QStringLiteral("missing.png")), QStringLiteral("No such file or directory") },
        { bigDds,
            QStringLiteral("the file is larger than %1 bytes").arg(LocalImageLoader::kMaxDdsFileBytes) },
        { files.write(QStringLiteral("bomb.png"), pngDeclaring(60000, 60000)),
            QStringLiteral("image of 60000 x 60000 pixels is too large") },
        { files.write(QStringLiteral("over.png"), pngDeclaring(8193, 8193)),
            QStringLiteral("image of 8193 x 8193 pixels is too large") },
        { files.write(QStringLiteral("text.png"), QByteArray("<html>not an image</html>")),
            QStringLiteral("not an image of a known format") },
        // A 32-byte GIF whose frame starts 65535 rows below its screen.
        { files.write(QStringLiteral("far.gif"),
              QByteArray::fromHex("4749463837611a0a0000000d492c0100" "ffff010000000000002108021a210802")),
            QStringLiteral("GIF images are not read: their frames may reach beyond the declared size") },
        // Cut inside the signature, the header chunk, before the pixels and in them.
        { files.write(QStringLiteral("cut-signature.png"), wholePng.left(4)),
            QStringLiteral("not an image of a known format") },
        { files.write(QStringLiteral("cut-header.png"), wholePng.left(20)), cutShort },
        { files.write(QStringLiteral("cut-before-pixels.png"), wholePng.left(pixels + 6)), cutShort },
        { files.write(QStringLiteral("cut-pixels.png"), wholePng.left(wholePng.size() / 2)), cutShort },
    };
    LocalImageLoader loader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        testsupport::QtMessageCapture messages;
        Answer answer;
        ASSERT_TRUE(hostile.finishesBeforeDeadline([&] { answer = loadNow(loader, c.path); }));
        EXPECT_FALSE(answer.loaded);
        EXPECT_EQ(messages.messages(), QStringList { refusal(c.path, c.reason) })
            << messages.messages().join('\n').toStdString();
    }
}

// The forged header is refused before any pixel buffer exists: the peak
// memory of the load stays far below the 14 GB it declares (and below the
// 1.6 GB of a 20000-pixel square that Qt would decode).
TEST_F(LocalImageLoaderTest, ImageBombsTakeNoMemory)
{
    LocalImageLoader loader;
    for (const int side : { 60000, 20000 }) {
        SCOPED_TRACE(side);
        const QString path = files.write(QStringLiteral("bomb%1.png").arg(side), pngDeclaring(side, side));
        ASSERT_TRUE(resetPeakMemory());
        const qint64 before = peakMemoryKilobytes();
        ASSERT_GT(before, 0);
        EXPECT_FALSE(loadNow(loader, path).loaded);
        EXPECT_LT(peakMemoryKilobytes() - before, 64 * 1024);
    }
}

// A DDS file is read once, into the chunk handed on: the peak memory of its
// load grows by the file's size, not twice that.
TEST_F(LocalImageLoaderTest, DdsFilesAreReadOnceIntoTheirChunk)
{
    constexpr qint64 kFileBytes = 64 << 20;
    // Sparse: it takes no disk space, and reads back as zeros after the magic.
    const QString path = files.write(QStringLiteral("large.dds"), QByteArray("DDS "));
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), kFileBytes), 0);
    LocalImageLoader loader;
    ASSERT_TRUE(resetPeakMemory());
    const qint64 before = peakMemoryKilobytes();
    ASSERT_GT(before, 0);
    const Answer answer = loadNow(loader, path);
    const qint64 growth = peakMemoryKilobytes() - before;
    ASSERT_TRUE(answer.dds);
    ASSERT_EQ(answer.dds->size(), std::uint64_t(kFileBytes));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(answer.dds->data()), 4), QByteArray("DDS "));
    EXPECT_GE(growth, kFileBytes / 1024);
    EXPECT_LT(growth, kFileBytes * 3 / 2 / 1024);
}

// Images wider or taller than the GL limit arrive scaled down to it, and
// images of more pixels than the texture pixel limit to that, keeping their
// aspect, in the upload's 32-bit layout; others as they are.
TEST_F(LocalImageLoaderTest, ScalesImagesDownToTheTextureLimit)
{
    QImage grey(200, 50, QImage::Format_Grayscale8);
    grey.fill(200);
    static_assert(LocalImageLoader::kMaxTexturePixels == 8192 * 4096, "the sizes below are computed for this limit");
    QImage largest(8192, 4096, QImage::Format_Grayscale8);
    largest.fill(120);
    QImage overLargest(8192, 4097, QImage::Format_Grayscale8);
    overLargest.fill(120);
    QImage tall(30, 100, QImage::Format_ARGB32);
    tall.fill(qRgba(10, 20, 30, 40));
    struct Case {
        const char* name;
        QImage image;
        int limit;
        QSize size;
        QImage::Format format;
    };
    const std::vector<Case> cases = {
        { "wide.png", grey, 64, QSize(64, 16), QImage::Format_RGB32 },
        { "tall.png", tall, 64, QSize(19, 64), QImage::Format_ARGB32 },
        { "fits.png", grey, 200, QSize(200, 50), QImage::Format_RGB32 },
        { "nolimit.png", tall, 0, QSize(30, 100), QImage::Format_ARGB32 },
        { "largest.png", largest, 0, QSize(8192, 4096), QImage::Format_RGB32 },
        { "overlargest.png", overLargest, 0, QSize(8191, 4096), QImage::Format_RGB32 },
    };
    LocalImageLoader loader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loader.setMaxTextureSize(c.limit);
        const Answer answer = loadNow(loader, files.write(QLatin1String(c.name), encodedPng(c.image)));
        ASSERT_TRUE(answer.loaded);
        EXPECT_EQ(answer.image.size(), c.size);
        EXPECT_EQ(answer.image.format(), c.format);
        const QRgb centre = answer.image.pixel(c.size.width() / 2, c.size.height() / 2);
        const QRgb expected = c.image.convertToFormat(QImage::Format_ARGB32).pixel(0, 0);
        EXPECT_NEAR(qRed(centre), qRed(expected), 1);
        EXPECT_NEAR(qAlpha(centre), qAlpha(expected), 1);
    }
}

// Measuring reads a file's header alone and says what loading it delivers:
// an image's pixels in 32 bits at the size it is decoded at, a DDS file's
// bytes. A header that loading refuses is refused with the same line.
TEST_F(LocalImageLoaderTest, MeasuresWhatLoadingDeliversFromItsHeader)
{
    QImage grey(200, 50, QImage::Format_Grayscale8);
    grey.fill(200);
    const QString dds = files.write(QStringLiteral("moon.dds"), QByteArray("DDS ").leftJustified(1000, '\0'));
    struct Case {
        QString path;
        int limit;
        // Bytes, or -1 for a refusal.
        qint64 bytes;
        // Whether loading delivers that many, or refuses alike.
        bool compareWithLoading;
    };
    const std::vector<Case> cases = {
        { files.write(QStringLiteral("wide.png"), encodedPng(grey)), 64, 64 * 16 * 4, true },
        { files.write(QStringLiteral("fits.png"), encodedPng(grey)), 200, 200 * 50 * 4, true },
        { dds, 64, 1000, true },
        // Only its header is read: loading would find its pixels missing.
        { files.write(QStringLiteral("overlargest.png"), pngDeclaring(8192, 4097)), 0, 8191LL * 4096 * 4, false },
        { files.write(QStringLiteral("bomb.png"), pngDeclaring(60000, 60000)), 0, -1, true },
        { link(QStringLiteral("zero.png"), "/dev/zero"), 0, -1, true },
    };
    LocalImageLoader loader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        loader.setMaxTextureSize(c.limit);
        QStringList measuringLines;
        {
            testsupport::QtMessageCapture measuring;
            EXPECT_EQ(measureNow(loader, c.path), c.bytes);
            measuringLines = measuring.messages();
        }
        if (!c.compareWithLoading) {
            continue;
        }
        testsupport::QtMessageCapture loading;
        const Answer answer = loadNow(loader, c.path);
        const qint64 delivered = !answer.loaded ? -1
            : answer.dds                        ? qint64(answer.dds->size())
                                                : qint64(answer.image.sizeInBytes());
        EXPECT_EQ(delivered, c.bytes);
        // A refusal's one line, as loading writes it; nothing else.
        EXPECT_EQ(measuringLines, c.bytes < 0 ? loading.messages() : QStringList());
        EXPECT_EQ(measuringLines.size(), c.bytes < 0 ? 1 : 0);
    }
}

// On the worker thread, as the texture loader runs it: textures asked for
// after a FIFO without a writer, a FIFO holding bytes, a device and a bomb
// still arrive.
TEST_F(LocalImageLoaderTest, TexturesAfterAHostileOneStillArrive)
{
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    const std::vector<QString> paths = {
        hostile.fifoWithoutWriter(QStringLiteral("pipe.png")),
        hostile.fifoHolding(QStringLiteral("held.dds"), QByteArray("DDS |")),
        link(QStringLiteral("zero.dds"), "/dev/zero"),
        files.write(QStringLiteral("bomb.png"), pngDeclaring(60000, 60000)),
        files.write(QStringLiteral("good.png"), encodedPng(picture)),
    };
    std::vector<CountedPtr<TextureMap>> textures;
    for (const QString& path : paths) {
        textures.push_back(makeCounted<TextureMap>(path.toStdString(), nullptr, TextureProperties()));
    }

    QThread worker;
    auto* loader = new LocalImageLoader;
    loader->moveToThread(&worker);
    QObject::connect(&worker, &QThread::finished, loader, &QObject::deleteLater);
    std::map<TextureMap*, bool> answers;
    QImage arrived;
    QObject context;
    QObject::connect(loader, &LocalImageLoader::textureLoaded, &context, [&](TextureMap* texture, const QImage& image) {
        answers[texture] = true;
        arrived = image;
    });
    QObject::connect(loader, &LocalImageLoader::ddsTextureLoaded, &context,
        [&](TextureMap* texture, tavril::DataChunk* chunk) {
            CountedPtr<tavril::DataChunk> adopted(chunk);
            answers[texture] = true;
        });
    QObject::connect(loader, &LocalImageLoader::textureLoadFailed, &context,
        [&](TextureMap* texture) { answers[texture] = false; });
    worker.start();
    for (const CountedPtr<TextureMap>& texture : textures) {
        QMetaObject::invokeMethod(loader, "loadTexture", Qt::QueuedConnection, Q_ARG(tavril::TextureMap*, texture.get()));
    }
    QDeadlineTimer deadline(60000);
    while (answers.size() < textures.size() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // A loader stuck on a FIFO is let go, so that the test fails rather than hangs.
    hostile.releaseReaders();
    worker.quit();
    worker.wait();

    ASSERT_EQ(answers.size(), textures.size());
    for (std::size_t i = 0; i + 1 < textures.size(); ++i) {
        EXPECT_FALSE(answers[textures[i].get()]) << paths[i].toStdString();
    }
    EXPECT_TRUE(answers[textures.back().get()]);
    EXPECT_EQ(arrived.pixel(3, 3), picture.pixel(3, 3));
}

// A mesh's material naming a FIFO: its texture fails through the
// application's loader instead of holding the worker.
TEST_F(LocalImageLoaderTest, MeshMaterialTexturesAreOpenedAsRegularFilesOnly)
{
    hostile.fifoWithoutWriter(QStringLiteral("hull.png"));
    link(QStringLiteral("panel.png"), "/dev/zero");
    files.write(QStringLiteral("ship.obj"),
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nmtllib ship.mtl\nusemtl hull\nf 1 2 3\nusemtl panel\nf 3 2 1\n");
    files.write(QStringLiteral("ship.mtl"), "newmtl hull\nmap_Kd hull.png\nnewmtl panel\nmap_Kd panel.png\n");
    auto loader = makeCounted<NetworkTextureLoader>(true);
    const CountedPtr<tavril::MeshGeometry> mesh
        = tavril::MeshGeometry::loadFromFile(files.path(QStringLiteral("ship.obj")).toStdString(), loader.get());
    ASSERT_TRUE(mesh);
    std::vector<TextureMap*> textures;
    for (std::uint32_t i = 0; i < mesh->materialCount(); ++i) {
        if (TextureMap* texture = mesh->material(i)->baseTexture.get()) {
            textures.push_back(texture);
        }
    }
    ASSERT_EQ(textures.size(), 2u);

    testsupport::QtMessageCapture messages;
    for (TextureMap* texture : textures) {
        EXPECT_FALSE(texture->makeResident());
    }
    QDeadlineTimer deadline(60000);
    auto failed = [&] {
        for (TextureMap* texture : textures) {
            if (texture->status() != TextureMap::Failed) {
                return false;
            }
        }
        return true;
    };
    while (!failed() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    hostile.releaseReaders();
    EXPECT_TRUE(failed());
    QStringList expected;
    for (TextureMap* texture : textures) {
        expected << refusal(QString::fromStdString(texture->name()), QStringLiteral("not a regular file"));
    }
    EXPECT_EQ(messages.messages(), expected);
}
