#include "app/textures/bounded_image_reading.h"

#include "app/textures/image_data_completeness.h"

#include <QIODevice>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The format whose signature the bytes from `start` on carry, or empty.
// Icons and cursors have none: Qt guesses them from a few header values that
// the first bytes of other formats (a TGA file) match too.
QByteArray signatureFormat(QIODevice* device, qint64 start)
{
    if (!device || start < 0 || !device->seek(start)) {
        return QByteArray();
    }
    const QByteArray format = QImageReader::imageFormat(device);
    return format == "ico" || format == "cur" ? QByteArray() : format;
}

// The refusal of a file that ends or breaks off: cut short or damaged, with
// the format its signature names, whatever name it was read under; without a
// signature it is of no known format. A device that cannot seek is named by
// the reader's format.
QString damagedImageRefusal(QIODevice* device, qint64 start, const QByteArray& readerFormat)
{
    const QByteArray format = start >= 0 ? signatureFormat(device, start) : readerFormat;
    if (format.isEmpty()) {
        return QStringLiteral("not an image of a known format");
    }
    return QStringLiteral("the %1 image is cut short or damaged").arg(QString::fromLatin1(format.toUpper()));
}

// The size the image's header declares. Qt's BMP reader passes on the
// negative height of an image stored top row first as its header has it.
QSize declaredSize(QImageReader& reader, QIODevice* device, qint64 start)
{
    QSize size = reader.size();
    if (size.width() > 0 && size.height() < 0 && size.height() > std::numeric_limits<int>::min()
        && signatureFormat(device, start) == "bmp") {
        size.setHeight(-size.height());
    }
    return size;
}

struct BoundedSize {
    QSize declared;
    // Invalid when the image is refused.
    QSize decoded;
};

BoundedSize boundedSize(
    QImageReader& reader, qint64 start, qint64 maxPixels, int maxSide, qint64 maxScaledPixels, QString& refusal)
{
    QIODevice* device = reader.device();
    const QSize size = declaredSize(reader, device, start);
    if (!size.isValid() || size.isEmpty()) {
        if (reader.canRead()) {
            refusal = QStringLiteral("the image declares no size before its pixels");
            return { size, QSize() };
        }
        // A file that ends (or breaks) before its header does is still of
        // the format its signature names; wherever it ends, its refusal is
        // the same.
        refusal = damagedImageRefusal(device, start, reader.format());
        return { size, QSize() };
    }
    // Qt's GIF reader paints frames placed beyond the declared screen into an
    // image as large as they reach: 30 bytes can take gigabytes.
    if (reader.format() == "gif") {
        refusal = QStringLiteral("GIF images are not read: their frames may reach beyond the declared size");
        return { size, QSize() };
    }
    if (qint64(size.width()) * size.height() > maxPixels) {
        refusal = QStringLiteral("image of %1 x %2 pixels is too large").arg(size.width()).arg(size.height());
        return { size, QSize() };
    }
    QSize expected = size;
    if (maxSide > 0 && (size.width() > maxSide || size.height() > maxSide)) {
        const double scale = double(maxSide) / double(std::max(size.width(), size.height()));
        expected = QSize(std::clamp(int(std::lround(size.width() * scale)), 1, maxSide),
            std::clamp(int(std::lround(size.height() * scale)), 1, maxSide));
    }
    if (maxScaledPixels > 0 && qint64(expected.width()) * expected.height() > maxScaledPixels) {
        // Rounded down, so that the product stays within the bound.
        const double scale = std::sqrt(double(maxScaledPixels) / (double(expected.width()) * expected.height()));
        expected = QSize(std::max(1, int(std::floor(expected.width() * scale))),
            std::max(1, int(std::floor(expected.height() * scale))));
    }
    return { size, expected };
}

qint64 startOf(const QImageReader& reader)
{
    const QIODevice* device = reader.device();
    return device && !device->isSequential() ? device->pos() : -1;
}

} // namespace

QSize boundedImageSize(QImageReader& reader, qint64 maxPixels, int maxSide, qint64 maxScaledPixels, QString& refusal)
{
    return boundedSize(reader, startOf(reader), maxPixels, maxSide, maxScaledPixels, refusal).decoded;
}

QImage readBoundedImage(QImageReader& reader, qint64 maxPixels, int maxSide, qint64 maxScaledPixels, QString& refusal,
    const std::function<bool(const QSize&)>& admit)
{
    QIODevice* device = reader.device();
    const qint64 start = startOf(reader);
    const BoundedSize size = boundedSize(reader, start, maxPixels, maxSide, maxScaledPixels, refusal);
    const QSize expected = size.decoded;
    if (!expected.isValid() || (admit && !admit(expected))) {
        return QImage();
    }
    if (expected != size.declared) {
        reader.setScaledSize(expected);
    }
    // After a failed read the reader no longer names the format it read.
    const QByteArray readerFormat = reader.format();
    const QImage image = reader.read();
    if (image.isNull()) {
        refusal = reader.error() == QImageReader::InvalidDataError ? damagedImageRefusal(device, start, readerFormat)
                                                                   : reader.errorString();
        return QImage();
    }
    if (start >= 0 && !imageDataComplete(*device, start)) {
        refusal = damagedImageRefusal(device, start, readerFormat);
        return QImage();
    }
    if (image.size() != expected) {
        refusal = QStringLiteral("the decoder delivered %1 x %2 pixels instead of %3 x %4")
                      .arg(image.width())
                      .arg(image.height())
                      .arg(expected.width())
                      .arg(expected.height());
        return QImage();
    }
    return image;
}

QImage withUploadLayout(const QImage& image)
{
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32) {
        return image;
    }
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}
