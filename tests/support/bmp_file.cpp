/*
 * Encodes a QImage as a BMP file in memory. The pixel rows are encoded first, because both headers
 * state sizes that depend on them; then come the info header, masks and colour table, and last the
 * file header, which is put in front. The masks in the header and those that pack the pixels both
 * come from masksOf, so they agree.
 */
#include "tests/support/bmp_file.h"

#include <vector>

namespace testsupport {

namespace {

constexpr int kRunLength8 = 1;
constexpr int kRunLength4 = 2;
constexpr int kBitFields = 3;
constexpr int kLongestRun = 255;

// Writes the low count bytes of value, lowest first, and drops the rest: a height of -2 in two
// bytes is FE FF.
void appendLittle(QByteArray& bytes, quint32 value, int count)
{
    for (int i = 0; i < count; ++i) {
        bytes.append(char((value >> (8 * i)) & 0xFF));
    }
}

struct Masks {
    quint32 red;
    quint32 green;
    quint32 blue;
    quint32 alpha;
};

// Also called for indexed layouts, where the result matters only to a 108-byte header, which has
// mask fields at any depth.
Masks masksOf(const BmpLayout& layout)
{
    if (layout.bitsPerPixel == 16) {
        return layout.compression == kBitFields ? Masks { 0xF800, 0x07E0, 0x001F, 0 }
                                                : Masks { 0x7C00, 0x03E0, 0x001F, 0 };
    }
    return { 0x00FF0000, 0x0000FF00, 0x000000FF, layout.infoHeaderSize >= 108 ? 0xFF000000u : 0u };
}

// A channel of 0-255 scaled into the bits of its mask.
quint32 channel(int value, quint32 mask)
{
    // Without a set bit the search below would shift past bit 31.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    const quint32 top = mask >> shift;
    // Mask 0x07E0 has shift 5 and top 63: 255 gives 255 * 64 / 256 = 63, stored as 0x07E0, and 128
    // gives 32, stored as 0x0400.
    return (quint32(value) * (top + 1) / 256) << shift;
}

QByteArray uncompressedRow(const QImage& image, int y, const BmpLayout& layout)
{
    QByteArray row;
    const int bits = layout.bitsPerPixel;
    if (bits <= 8) {
        int byte = 0;
        int filled = 0;
        for (int x = 0; x < image.width(); ++x) {
            // The leftmost pixel ends up in the highest bits: 4-bit indices 1 and 2 make 0x12. An
            // index must fit in its bits, or it would spill into its neighbour.
            byte = (byte << bits) | image.pixelIndex(x, y);
            filled += bits;
            if (filled == 8) {
                row.append(char(byte));
                byte = 0;
                filled = 0;
            }
        }
        if (filled > 0) {
            // Moves a partly filled last byte up to the high bits: three 1-bit pixels 1, 0, 1 make
            // 0xA0.
            row.append(char(byte << (8 - filled)));
        }
    } else {
        const Masks masks = masksOf(layout);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb colour = image.pixel(x, y);
            if (bits == 24) {
                row.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour)));
                continue;
            }
            const quint32 alpha = layout.compression == kBitFields ? channel(qAlpha(colour), masks.alpha) : 0;
            appendLittle(row,
                channel(qRed(colour), masks.red) | channel(qGreen(colour), masks.green)
                    | channel(qBlue(colour), masks.blue) | alpha,
                bits / 8);
        }
    }
    // Rows take a multiple of 4 bytes: three 24-bit pixels are 9 bytes and get 3 zeros.
    while (row.size() % 4 != 0) {
        row.append('\0');
    }
    return row;
}

// Runs of equal pixels as (count, value); stretches of three or more
// differing pixels as literals, padded to 16 bits.
QByteArray runLengthRow(const QImage& image, int y, bool fourBits)
{
    std::vector<int> pixels;
    for (int x = 0; x < image.width(); ++x) {
        pixels.push_back(image.pixelIndex(x, y));
    }
    const int width = int(pixels.size());
    // A 4-bit run alternates between the two halves of its byte, so both hold the index: 5 becomes
    // 0x55.
    const auto runValue = [fourBits](int index) { return char(fourBits ? (index << 4) | index : index); };
    QByteArray row;
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < kLongestRun && pixels[std::size_t(x + run)] == pixels[std::size_t(x)]) {
            ++run;
        }
        int literal = 0;
        // Stops before a pixel that equals its successor, leaving it to start the next run: 1 2 3
        // 4 4 gives a literal of 3, then a run of two 4s.
        while (x + literal < width && literal < kLongestRun
            && !(x + literal + 1 < width && pixels[std::size_t(x + literal)] == pixels[std::size_t(x + literal + 1)])) {
            ++literal;
        }
        // After a zero byte the values 0, 1 and 2 are escape codes, so a literal needs at least 3
        // pixels. Shorter stretches go out as runs of one.
        if (run > 1 || literal < 3) {
            row.append(char(run)).append(runValue(pixels[std::size_t(x)]));
            x += run;
            continue;
        }
        // The count is in pixels, not bytes: 4-bit pixels 1 2 3 4 5 are written as 00 05, then 12
        // 34 50 and a padding 00.
        row.append('\0').append(char(literal));
        QByteArray data;
        for (int i = 0; i < literal; i += fourBits ? 2 : 1) {
            const int high = pixels[std::size_t(x + i)];
            const int low = fourBits && i + 1 < literal ? pixels[std::size_t(x + i + 1)] : 0;
            data.append(char(fourBits ? (high << 4) | low : high));
        }
        if (data.size() % 2 != 0) {
            data.append('\0');
        }
        row.append(data);
        x += literal;
    }
    return row;
}

} // namespace

QByteArray bmpFile(const QImage& image, const BmpLayout& layout)
{
    const bool runLength = layout.compression == kRunLength8 || layout.compression == kRunLength4;
    QByteArray pixels;
    for (int i = 0; i < image.height(); ++i) {
        // Bottom row first unless the rows are stored top first.
        const int y = layout.topDown ? i : image.height() - 1 - i;
        if (runLength) {
            pixels.append(runLengthRow(image, y, layout.compression == kRunLength4));
            pixels.append('\0').append(i + 1 < image.height() ? '\0' : '\1');
        } else {
            pixels.append(uncompressedRow(image, y, layout));
        }
    }

    const bool old = layout.infoHeaderSize == 12;
    QByteArray info;
    appendLittle(info, quint32(layout.infoHeaderSize), 4);
    const quint32 height = quint32(layout.topDown ? -image.height() : image.height());
    if (old) {
        appendLittle(info, quint32(image.width()), 2);
        appendLittle(info, height, 2);
        appendLittle(info, 1, 2);
        appendLittle(info, quint32(layout.bitsPerPixel), 2);
    } else {
        appendLittle(info, quint32(image.width()), 4);
        appendLittle(info, height, 4);
        appendLittle(info, 1, 2);
        appendLittle(info, quint32(layout.bitsPerPixel), 2);
        appendLittle(info, quint32(layout.compression), 4);
        appendLittle(info, quint32(pixels.size()), 4);
        // 72 dots per inch.
        appendLittle(info, 2835, 4);
        appendLittle(info, 2835, 4);
        // The table may have fewer than 2^bits entries, so the header has to state how many
        // follow.
        appendLittle(info, layout.bitsPerPixel <= 8 ? quint32(image.colorCount()) : 0, 4);
        appendLittle(info, 0, 4);
    }
    const Masks masks = masksOf(layout);
    if (layout.infoHeaderSize >= 108) {
        for (quint32 mask : { masks.red, masks.green, masks.blue, masks.alpha }) {
            appendLittle(info, mask, 4);
        }
        // Colour space "sRGB", then its end points and gammas, unused with it.
        appendLittle(info, 0x73524742, 4);
        // Completes the header: 40 bytes so far, 16 of masks, 4 of colour space and these 48 make
        // 108.
        info.append(QByteArray(36 + 12, '\0'));
    } else if (layout.compression == kBitFields) {
        // Here the masks follow the header and are not counted in its stated size, but they are
        // part of info, so the pixel offset moves on by their 12 bytes.
        for (quint32 mask : { masks.red, masks.green, masks.blue }) {
            appendLittle(info, mask, 4);
        }
    }
    if (layout.bitsPerPixel <= 8) {
        // The OS/2 header cannot say how many colours are used: its table is full.
        QVector<QRgb> table = image.colorTable();
        if (old) {
            // Entries added by the resize are zero, that is black.
            table.resize(1 << layout.bitsPerPixel);
        }
        for (const QRgb colour : table) {
            info.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour)));
            if (!old) {
                info.append('\0');
            }
        }
    }

    constexpr int kFileHeaderBytes = 14;
    QByteArray file("BM");
    appendLittle(file, quint32(kFileHeaderBytes + info.size() + pixels.size()), 4);
    appendLittle(file, 0, 4);
    // Where the pixels start: a 2 by 2 image of 24 bits with the 40-byte header has them at 54,
    // and its two 8-byte rows make a file of 70 bytes.
    appendLittle(file, quint32(kFileHeaderBytes + info.size()), 4);
    return file + info + pixels;
}

} // namespace testsupport
