#include "app/textures/bounded_image_reading.h"

#include <QIODevice>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace {

QString cutShortOrDamaged(const QByteArray& format)
{
    return QStringLiteral("the %1 image is cut short or damaged").arg(QString::fromLatin1(format.toUpper()));
}

// The format whose signature the bytes from `start` on carry, or empty.
QByteArray signatureFormat(QIODevice* device, qint64 start)
{
    if (!device || start < 0 || !device->seek(start)) {
        return QByteArray();
    }
    return QImageReader::imageFormat(device);
}

} // namespace

QImage readBoundedImage(QImageReader& reader, qint64 maxPixels, int maxSide, qint64 maxScaledPixels, QString& refusal)
{
    QIODevice* device = reader.device();
    const qint64 start = device && !device->isSequential() ? device->pos() : -1;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        if (reader.canRead()) {
            refusal = QStringLiteral("the image declares no size before its pixels");
            return QImage();
        }
        // A file that ends (or breaks) before its header does is still of
        // the format its signature names; wherever it ends, its refusal is
        // the same.
        const QByteArray format = signatureFormat(device, start);
        refusal = format.isEmpty() ? QStringLiteral("not an image of a known format") : cutShortOrDamaged(format);
        return QImage();
    }
    // Qt's GIF reader paints frames placed beyond the declared screen into an
    // image as large as they reach: 30 bytes can take gigabytes.
    if (reader.format() == "gif") {
        refusal = QStringLiteral("GIF images are not read: their frames may reach beyond the declared size");
        return QImage();
    }
    if (qint64(size.width()) * size.height() > maxPixels) {
        refusal = QStringLiteral("image of %1 x %2 pixels is too large").arg(size.width()).arg(size.height());
        return QImage();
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
    if (expected != size) {
        reader.setScaledSize(expected);
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        refusal = reader.error() == QImageReader::InvalidDataError ? cutShortOrDamaged(reader.format())
                                                                   : reader.errorString();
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
