#pragma once

#include <QByteArray>
#include <QImage>

namespace testsupport {

// How a BMP file stores its pixels, after the published layout of the format.
struct BmpLayout {
    // 1, 4 and 8 store colour-table indices, 16, 24 and 32 the colours.
    int bitsPerPixel = 24;
    // 0 none, 1 8-bit runs, 2 4-bit runs, 3 bit fields (16 and 32 bits).
    int compression = 0;
    // Rows top first (a negative height) instead of bottom first.
    bool topDown = false;
    // 40 (Windows 3), 108 (Windows 4: masks and an alpha mask in the header)
    // or 12 (OS/2: 16-bit sides, 3-byte colour-table entries).
    int infoHeaderSize = 40;
};

// A BMP file of the image. With 1, 4 or 8 bits the image is Indexed8 and its
// colour table, of at most 2^bits entries, is written as it is (filled up to
// 2^bits entries with the OS/2 header). With 16 bits colours are 5 bits a
// channel (bit fields: 5, 6 and 5 bits); with 32 bits and bit fields in the
// version 4 header, alpha is stored too. Run-length rows are written as runs
// of equal pixels and literal stretches of differing ones, each row ended by
// an end-of-line code but the last, which is followed by the end-of-bitmap
// code.
QByteArray bmpFile(const QImage& image, const BmpLayout& layout);

} // namespace testsupport
