#pragma once

#include <QImage>
#include <QString>

#include <functional>

class QImageReader;

// Reads the image `reader` is set to, checking the size its header declares
// before any pixel is decoded: an unknown or empty size, or more than
// maxPixels, is refused, and so is a GIF image, whose frames are decoded
// beyond its declared size. With maxSide > 0 a larger image is decoded scaled
// down, keeping its aspect, so that neither side exceeds maxSide; with
// maxScaledPixels > 0 an image of more pixels (but not more than maxPixels)
// is decoded scaled down, keeping its aspect, to at most that many. A decoder
// that delivers another size than it declared is not trusted. An image of a
// known format that ends or breaks off anywhere, in its header or its pixels,
// is refused as "the <format> image is cut short or damaged", named by the
// signature of its bytes whatever format the reader was told; this includes
// BMP and JPEG files that Qt decodes though they end early (see
// imageDataComplete, on a device that can seek, as files and buffers can).
// Bytes without a signature Qt knows are "not an image of a known format".
// Null on failure, with a one-line reason in refusal. With `admit`, the size
// the image would be decoded at is shown to it once the header is accepted;
// an image it does not admit is not decoded: null, with no refusal.
QImage readBoundedImage(QImageReader& reader, qint64 maxPixels, int maxSide, qint64 maxScaledPixels, QString& refusal,
    const std::function<bool(const QSize&)>& admit = nullptr);

// The size readBoundedImage with the same arguments decodes the image at,
// from its header alone: no pixel is decoded. Invalid, with the refusal
// readBoundedImage would give, for an image whose header it refuses; an
// image it accepts here may still be refused for its pixels.
QSize boundedImageSize(QImageReader& reader, qint64 maxPixels, int maxSide, qint64 maxScaledPixels, QString& refusal);

// The image in the layout the texture upload takes without converting:
// 32-bit blue, green, red, alpha (or unused) bytes.
QImage withUploadLayout(const QImage& image);
