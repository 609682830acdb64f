#include "app/textures/bounded_image_reading.h"

#include "fuzz/fuzz_support.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstddef>
#include <cstdint>

namespace {

// The suffixes a texture file may carry, which the loader hands the reader as
// its format; the empty one leaves the choice to the bytes. "tga" names a
// format Qt cannot read here.
const char* const kSuffixes[] = { "", "bmp", "jpg", "png", "ppm", "pgm", "pbm", "tga" };
constexpr std::uint8_t kSuffixMask = 0x07;
static_assert(sizeof(kSuffixes) / sizeof(kSuffixes[0]) == kSuffixMask + 1, "one suffix per value of the mask");
// Bits of the first byte that ask for decoding scaled down, by side and by pixel count.
constexpr std::uint8_t kSideLimitBit = 0x40;
constexpr std::uint8_t kPixelLimitBit = 0x80;

// Far smaller than the loader's own caps, which would only make decoding
// slower here: the checks against them work alike at any size. The limits
// for decoding scaled down are below the seeds' 16 x 12 pixels.
constexpr qint64 kMaxPixels = 2048 * 2048;
constexpr int kMaxSide = 8;
constexpr qint64 kMaxScaledPixels = 8 * 8;

} // namespace

// The first byte chooses how the rest is read, as the local texture loader
// reads a file: the suffix it is named with and whether it is decoded scaled
// down. What is read is put in the upload's layout and every pixel is read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = [] {
        fuzzsupport::silenceDiagnostics();
        return true;
    }();
    static_cast<void>(silenced);

    if (size == 0) {
        return 0;
    }
    const std::uint8_t choice = data[0];
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), int(size - 1)));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kSuffixes[choice & kSuffixMask]);
    QString refusal;
    const QImage image = readBoundedImage(reader, kMaxPixels, (choice & kSideLimitBit) ? kMaxSide : 0,
        (choice & kPixelLimitBit) ? kMaxScaledPixels : 0, refusal);
    if (!image.isNull()) {
        const QImage uploaded = withUploadLayout(image);
        volatile std::uint8_t sum = 0;
        for (int y = 0; y < uploaded.height(); ++y) {
            const uchar* line = uploaded.constScanLine(y);
            for (int x = 0; x < 4 * uploaded.width(); ++x) {
                sum = sum + line[x];
            }
        }
    }
    return 0;
}
