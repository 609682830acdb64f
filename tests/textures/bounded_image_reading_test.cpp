#include "app/textures/bounded_image_reading.h"

#include "tests/support/bmp_file.h"
#include "tests/support/jpeg_file.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using testsupport::BmpLayout;
using testsupport::JpegOptions;

namespace {

struct Reading {
    QImage image;
    QString refusal;
};

// Reads the bytes as the loaders do, from a buffer that can seek, under the
// format the name hints at (none: the bytes choose).
Reading readBytes(const QByteArray& bytes, const QByteArray& hint = QByteArray(), int maxSide = 0)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, hint);
    Reading reading;
    reading.image = readBoundedImage(reader, 4096 * 4096, maxSide, 0, reading.refusal);
    return reading;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

// Colours whose channels are multiples of 8, which 16-bit files hold exactly.
const QVector<QRgb> kColours = { qRgb(248, 0, 0), qRgb(0, 248, 8), qRgb(16, 32, 248), qRgb(200, 160, 40),
    qRgb(0, 0, 0), qRgb(248, 248, 248), qRgb(96, 8, 136), qRgb(40, 200, 200) };

// 13 pixels wide, so that every row is padded: its first six pixels differ
// from each other (a literal stretch in run-length rows), the other seven
// are one colour (a run).
int colourIndex(int x, int y, int colours)
{
    return (x < 6 ? x + y : y + 1) % colours;
}

QImage indexedPicture(int colours)
{
    QImage image(13, 6, QImage::Format_Indexed8);
    image.setColorTable(kColours.mid(0, colours));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, uint(colourIndex(x, y, colours)));
        }
    }
    return image;
}

// The same picture in colours, translucent towards the right when withAlpha.
QImage colourPicture(bool withAlpha)
{
    QImage image(13, 6, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb colour = kColours[colourIndex(x, y, kColours.size())];
            image.setPixel(x, y, qRgba(qRed(colour), qGreen(colour), qBlue(colour), withAlpha ? 255 - 16 * x : 255));
        }
    }
    return image;
}

// Gradients in every channel, for the lossy format.
QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgb(255 * x / width, 255 * y / height, 255 * (x + y) / (width + height)));
        }
    }
    return image;
}

const QString kBmpCut = QStringLiteral("the BMP image is cut short or damaged");
const QString kJpegCut = QStringLiteral("the JPEG image is cut short or damaged");

} // namespace

// Every layout Qt's reader takes arrives whole with its pixels; cut anywhere
// in its pixel data, where Qt delivers the missing rows as whatever the
// memory held, it is refused. Run-length data whose pixels are all there is
// read even when its closing code is missing.
TEST(BoundedImageReading, BmpFilesAreReadWholeAndRefusedWhenTheirPixelsEndEarly)
{
    struct Case {
        const char* name;
        BmpLayout layout;
        // Colour-table entries, 0 for a file of colours.
        int colours;
    };
    const std::vector<Case> cases = {
        { "1 bit", { 1, 0, false, 40 }, 2 },
        { "4 bits", { 4, 0, false, 40 }, 8 },
        { "8 bits", { 8, 0, false, 40 }, 8 },
        { "8 bits, top row first", { 8, 0, true, 40 }, 8 },
        { "4-bit runs", { 4, 2, false, 40 }, 8 },
        { "8-bit runs", { 8, 1, false, 40 }, 8 },
        { "16 bits", { 16, 0, false, 40 }, 0 },
        { "16-bit fields", { 16, 3, false, 40 }, 0 },
        { "24 bits", { 24, 0, false, 40 }, 0 },
        { "24 bits, top row first", { 24, 0, true, 40 }, 0 },
        { "32 bits", { 32, 0, false, 40 }, 0 },
        { "32-bit fields", { 32, 3, false, 40 }, 0 },
        { "32-bit fields with alpha, version 4 header", { 32, 3, false, 108 }, 0 },
        { "OS/2 header, 8 bits", { 8, 0, false, 12 }, 8 },
        { "OS/2 header, 24 bits", { 24, 0, false, 12 }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool withAlpha = c.layout.infoHeaderSize == 108;
        const QImage picture = c.colours > 0 ? indexedPicture(c.colours) : colourPicture(withAlpha);
        const QByteArray file = testsupport::bmpFile(picture, c.layout);
        const int pixelStart = int(qFromLittleEndian<quint32>(file.constData() + 10));
        const int pixelBytes = file.size() - pixelStart;
        const bool runLength = c.layout.compression == 1 || c.layout.compression == 2;

        for (const QByteArray& whole : { file, file + "trailing bytes" }) {
            const Reading reading = readBytes(whole, "bmp");
            ASSERT_FALSE(reading.image.isNull()) << reading.refusal.toStdString();
            ASSERT_EQ(reading.image.size(), picture.size());
            const QImage argb = reading.image.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    ASSERT_EQ(argb.pixel(x, y), picture.pixel(x, y)) << x << ", " << y;
                }
            }
        }

        struct Cut {
            int size;
            bool refused;
        };
        std::vector<Cut> cuts;
        for (int quarter = 1; quarter <= 3; ++quarter) {
            cuts.push_back({ pixelStart + pixelBytes * quarter / 4, true });
        }
        if (runLength) {
            // Without its end-of-bitmap code, or with half of it.
            cuts.push_back({ file.size() - 2, false });
            cuts.push_back({ file.size() - 1, false });
        } else {
            // Qt drops a row that ends early, padding and all.
            cuts.push_back({ file.size() - 1, true });
        }
        for (const Cut& cut : cuts) {
            SCOPED_TRACE(cut.size);
            const Reading reading = readBytes(file.left(cut.size), "bmp");
            EXPECT_EQ(reading.image.isNull(), cut.refused);
            EXPECT_EQ(reading.refusal.toStdString(), (cut.refused ? kBmpCut : QString()).toStdString());
        }
    }
}

// A JPEG file is read only when it reaches its end-of-image marker through
// its segments and scans: Qt's reader fills whatever is missing with grey and
// reports success. A segment that holds a whole JPEG of its own (a
// thumbnail) does not end the file. Bytes where a marker belongs, which the
// decoder passes over with a warning, as cameras and editors leave them, are
// read with the same pixels as the file without them.
TEST(BoundedImageReading, JpegFilesAreReadOnlyWhenTheyReachTheirEnd)
{
    const QImage picture = gradient(48, 40);
    const QByteArray qtWritten = encoded(picture, "JPEG");
    // The thumbnail in an Exif segment, as cameras write it.
    const QByteArray thumbnail = testsupport::jpegFile(gradient(8, 8), JpegOptions());
    QByteArray exif = QByteArray("Exif\0\0", 6) + thumbnail;
    QByteArray exifSegment = QByteArray::fromHex("ffe1");
    exifSegment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xFF)).append(exif);
    const QByteArray withThumbnail = qtWritten.left(2) + exifSegment + qtWritten.mid(2);
    // A fill byte before the first marker after the start.
    const QByteArray withFill = qtWritten.left(2) + QByteArray(1, char(0xFF)) + qtWritten.mid(2);
    // Between the first two segments (APP0 and DQT): stray bytes, and a
    // stuffed zero, which the decoder skips alike.
    const int firstSegmentEnd = 4 + qFromBigEndian<quint16>(qtWritten.constData() + 4);
    ASSERT_EQ(std::uint8_t(qtWritten[firstSegmentEnd + 1]), 0xDB);
    const auto between = [&](const QByteArray& bytes) {
        return qtWritten.left(firstSegmentEnd) + bytes + qtWritten.mid(firstSegmentEnd);
    };
    const QByteArray strayBytes = between(QByteArray(4, '\0'));
    const QByteArray stuffedZero = between(QByteArray::fromHex("ff00"));

    struct Case {
        const char* name;
        QByteArray file;
        int maxSide;
    };
    const std::vector<Case> cases = {
        { "baseline", testsupport::jpegFile(picture, JpegOptions()), 0 },
        { "progressive", testsupport::jpegFile(picture, { 90, true, 0, false }), 0 },
        { "grey", testsupport::jpegFile(picture, { 90, false, 0, true }), 0 },
        { "a restart marker after every block", testsupport::jpegFile(picture, { 90, false, 1, false }), 0 },
        { "progressive with restart markers", testsupport::jpegFile(picture, { 90, true, 2, false }), 0 },
        { "written by Qt", qtWritten, 0 },
        { "decoded scaled down", qtWritten, 12 },
        { "thumbnail in an Exif segment", withThumbnail, 0 },
        { "fill byte before a marker", withFill, 0 },
        { "stray bytes between segments", strayBytes, 0 },
        { "stuffed zero between segments", stuffedZero, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QSize size = c.maxSide > 0 ? picture.size().scaled(c.maxSide, c.maxSide, Qt::KeepAspectRatio)
                                         : picture.size();
        for (const QByteArray& whole : { c.file, c.file + "trailing bytes" }) {
            const Reading reading = readBytes(whole, "jpg", c.maxSide);
            ASSERT_FALSE(reading.image.isNull()) << reading.refusal.toStdString();
            EXPECT_EQ(reading.image.size(), size);
        }
        // Cut in the scans and inside the end-of-image marker.
        for (const int size : { c.file.size() / 4, c.file.size() / 2, c.file.size() * 3 / 4, c.file.size() - 1 }) {
            SCOPED_TRACE(size);
            const Reading reading = readBytes(c.file.left(size), "jpg", c.maxSide);
            EXPECT_TRUE(reading.image.isNull());
            EXPECT_EQ(reading.refusal.toStdString(), kJpegCut.toStdString());
        }
    }

    const QImage clean = readBytes(qtWritten, "jpg").image;
    for (const QByteArray& file : { strayBytes, stuffedZero }) {
        EXPECT_EQ(readBytes(file, "jpg").image, clean);
    }
}

// A refusal names the format the bytes carry, whether a name hinted at it or
// not; bytes of a format Qt cannot read here are of no known format, even
// where Qt's icon reader takes them for its own.
TEST(BoundedImageReading, RefusalsNameTheFormatOfTheBytes)
{
    QImage grey(40, 30, QImage::Format_Grayscale8);
    grey.fill(90);
    const QImage colour = gradient(40, 30);
    // An uncompressed true-colour TGA file: an 18-byte header, then 2 x 2 pixels.
    QByteArray tga = QByteArray::fromHex("000002000000000000000000020002001800");
    tga.append(QByteArray(2 * 2 * 3, char(0x40)));
    ASSERT_EQ(tga.size(), 30);
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray hint;
        QString refusal;
    };
    const auto half = [](const QByteArray& bytes) { return bytes.left(bytes.size() / 2); };
    const std::vector<Case> cases = {
        { "PNG", half(encoded(colour, "PNG")), "", QStringLiteral("the PNG image is cut short or damaged") },
        { "PNG, named", half(encoded(colour, "PNG")), "png", QStringLiteral("the PNG image is cut short or damaged") },
        { "PPM", half(encoded(colour, "PPM")), "", QStringLiteral("the PPM image is cut short or damaged") },
        { "PGM", half(encoded(grey, "PGM")), "", QStringLiteral("the PGM image is cut short or damaged") },
        { "PGM named PPM", half(encoded(grey, "PGM")), "ppm", QStringLiteral("the PGM image is cut short or damaged") },
        { "PBM", half(encoded(colour.convertToFormat(QImage::Format_Mono), "PBM")), "",
            QStringLiteral("the PBM image is cut short or damaged") },
        { "BMP", half(encoded(colour, "BMP")), "", kBmpCut },
        { "JPEG", half(encoded(colour, "JPEG")), "", kJpegCut },
        { "JPEG named JPG", half(encoded(colour, "JPEG")), "jpg", kJpegCut },
        { "TGA", tga, "", QStringLiteral("not an image of a known format") },
        { "TGA, named", tga, "tga", QStringLiteral("not an image of a known format") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading reading = readBytes(c.bytes, c.hint);
        EXPECT_TRUE(reading.image.isNull());
        EXPECT_EQ(reading.refusal.toStdString(), c.refusal.toStdString());
    }
}
