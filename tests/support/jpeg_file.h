#pragma once

#include <QByteArray>
#include <QImage>

namespace testsupport {

// How libjpeg is asked to encode an image: the choices Qt's writer does not
// offer (restart markers) beside those it does.
struct JpegOptions {
    int quality = 90;
    // Several scans, coarse to fine, instead of one.
    bool progressive = false;
    // A restart marker after every this many blocks of pixels; 0 for none.
    int restartInterval = 0;
    // One grey channel instead of colour.
    bool grey = false;
};

// The image encoded as a JPEG file by libjpeg.
QByteArray jpegFile(const QImage& image, const JpegOptions& options);

} // namespace testsupport
