#include "app/textures/image_data_completeness.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Reads a seekable device forward through a buffer of its own, so that
// scanning a file byte by byte costs no call per byte.
class ByteCursor {
public:
    ByteCursor(QIODevice& device, qint64 start)
        : m_device(device)
        , m_size(device.size())
        , m_position(start)
    {
    }

    qint64 size() const { return m_size; }

    // The next byte (0-255), or -1 past the end of the data.
    int next()
    {
        if (!fill()) {
            return -1;
        }
        return std::uint8_t(m_buffer[int(m_position++ - m_bufferStart)]);
    }

    void moveTo(qint64 position) { m_position = position; }

    // An unsigned little-endian value of `count` bytes, or -1 when the data
    // ends before it.
    qint64 littleEndian(int count)
    {
        qint64 value = 0;
        for (int i = 0; i < count; ++i) {
            const int byte = next();
            if (byte < 0) {
                return -1;
            }
            value |= qint64(byte) << (8 * i);
        }
        return value;
    }

    // Moves `count` bytes on; false when the data ends before that.
    bool skip(qint64 count)
    {
        m_position += count;
        return m_position <= m_size;
    }

    // Moves past the next 0xFF byte; false when the data ends first.
    bool skipPastFF()
    {
        while (fill()) {
            const int offset = int(m_position - m_bufferStart);
            const char* from = m_buffer.constData() + offset;
            const void* found = std::memchr(from, 0xFF, std::size_t(m_buffer.size() - offset));
            if (found) {
                m_position += static_cast<const char*>(found) - from + 1;
                return true;
            }
            m_position = m_bufferStart + m_buffer.size();
        }
        return false;
    }

private:
    // Makes the byte at the position buffered; false past the end.
    bool fill()
    {
        if (m_position >= m_bufferStart && m_position < m_bufferStart + m_buffer.size()) {
            return true;
        }
        if (m_position < 0 || m_position >= m_size || !m_device.seek(m_position)) {
            return false;
        }
        m_buffer.resize(int(std::min<qint64>(kBufferBytes, m_size - m_position)));
        const qint64 read = m_device.read(m_buffer.data(), m_buffer.size());
        m_buffer.resize(int(std::max<qint64>(read, 0)));
        m_bufferStart = m_position;
        return !m_buffer.isEmpty();
    }

    // Large enough that scanning costs a few reads per megabyte.
    static constexpr qint64 kBufferBytes = 64 * 1024;

    QIODevice& m_device;
    const qint64 m_size;
    qint64 m_position;
    QByteArray m_buffer;
    qint64 m_bufferStart = 0;
};

// The BMP layout as Qt's reader takes it: where it reads the pixel data from
// and how much of it it reads.
constexpr qint64 kFileHeaderBytes = 14;
constexpr qint64 kOldInfoHeaderBytes = 12;
constexpr qint64 kInfoHeaderWithMasksBytes = 108;
constexpr qint64 kMaskBytes = 12;
constexpr int kRunLength8 = 1;
constexpr int kRunLength4 = 2;
constexpr int kBitFields = 3;

// Walks run-length coded rows as Qt's reader does: done at the end-of-bitmap
// code or once every row is reached, cut short when the data ends before the
// last row is full (a file may leave out its closing code).
bool runLengthDataComplete(ByteCursor& bytes, qint64 width, qint64 height, bool fourBits)
{
    qint64 row = 0;
    qint64 column = 0;
    const auto lastRowFull = [&] { return row == height - 1 && column >= width; };
    while (row < height) {
        const int count = bytes.next();
        if (count < 0) {
            return lastRowFull();
        }
        if (count > 0) {
            // A run: one byte repeated (two pixels of it with four bits).
            if (bytes.next() < 0) {
                return false;
            }
            column += count;
            continue;
        }
        const int code = bytes.next();
        if (code < 0) {
            return lastRowFull();
        }
        if (code == 0) {
            ++row;
            column = 0;
        } else if (code == 1) {
            return true;
        } else if (code == 2) {
            const int right = bytes.next();
            const int down = bytes.next();
            if (down < 0) {
                return false;
            }
            // Qt holds a jump beyond the last row or column on it.
            column = std::min(column + right, width - 1);
            row = std::min(row + down, height - 1);
        } else {
            // Literal pixels, padded to 16 bits.
            const qint64 literal = fourBits ? (code + 1) / 2 : code;
            if (!bytes.skip(literal)) {
                return false;
            }
            bytes.skip(literal & 1);
            column += code;
        }
    }
    return true;
}

// A field of the headers, `count` bytes at `offset` from the file's start,
// as the signed value Qt reads; false when the file ends before it.
bool headerField(ByteCursor& bytes, qint64 start, qint64 offset, int count, qint64& value)
{
    bytes.moveTo(start + offset);
    const qint64 raw = bytes.littleEndian(count);
    const qint64 sign = qint64(1) << (8 * count - 1);
    value = raw >= sign ? raw - 2 * sign : raw;
    return raw >= 0;
}

bool bmpDataComplete(ByteCursor& bytes, qint64 start)
{
    qint64 offset = 0;
    qint64 infoSize = 0;
    if (!headerField(bytes, start, 10, 4, offset) || !headerField(bytes, start, 14, 4, infoSize)) {
        return false;
    }
    // Qt takes any other size for the old OS/2 header, of 16-bit sides.
    const bool old = infoSize != 40 && infoSize != 64 && infoSize != 108 && infoSize != 124;
    const int sideBytes = old ? 2 : 4;
    qint64 width = 0;
    qint64 height = 0;
    qint64 bits = 0;
    qint64 compression = 0;
    qint64 coloursUsed = 0;
    if (!headerField(bytes, start, 18, sideBytes, width) || !headerField(bytes, start, 18 + sideBytes, sideBytes, height)
        || !headerField(bytes, start, 20 + 2 * sideBytes, 2, bits)
        || (!old && (!headerField(bytes, start, 30, 4, compression) || !headerField(bytes, start, 46, 4, coloursUsed)))) {
        return false;
    }
    if (width <= 0 || height == 0 || bits <= 0 || compression < 0 || coloursUsed < 0) {
        return false;
    }

    // Qt reads masks, colour table and pixels from the end of the info header
    // on (it cannot seek before the file); the file header's offset moves the
    // pixels further, never back.
    qint64 dataStart = start + kFileHeaderBytes + infoSize;
    if (dataStart < 0) {
        dataStart = start + kFileHeaderBytes + kOldInfoHeaderBytes;
    }
    if (compression == kBitFields && infoSize < kInfoHeaderWithMasksBytes && (bits == 16 || bits == 32)) {
        dataStart += kMaskBytes;
    }
    if (bits <= 8) {
        const qint64 colours = coloursUsed > 0 ? coloursUsed : qint64(1) << bits;
        dataStart += colours * (infoSize == kOldInfoHeaderBytes ? 3 : 4);
    }
    if (offset >= 0 && start + offset > dataStart) {
        dataStart = start + offset;
    }
    const qint64 rows = std::abs(height);
    if (compression == kRunLength8 || compression == kRunLength4) {
        bytes.moveTo(dataStart);
        return runLengthDataComplete(bytes, width, rows, compression == kRunLength4);
    }
    // Rows are padded to 32 bits, the last one too.
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    return dataStart <= bytes.size() && rowBytes <= (bytes.size() - dataStart) / rows;
}

constexpr int kMarkerStartOfImage = 0xD8;
constexpr int kMarkerEndOfImage = 0xD9;
constexpr int kMarkerFirstRestart = 0xD0;
constexpr int kMarkerLastRestart = 0xD7;
constexpr int kMarkerTemporary = 0x01;

bool isRestartMarker(int code)
{
    return code >= kMarkerFirstRestart && code <= kMarkerLastRestart;
}

// The code of the next marker, found as the decoder finds it: it skips
// bytes other than 0xFF (between segments it warns of them as extraneous, in
// scan data they are the data), fill bytes, stuffed zeros and the markers
// without a segment (restarts, TEM). -1 when the data ends first.
int nextMarker(ByteCursor& bytes)
{
    for (;;) {
        if (!bytes.skipPastFF()) {
            return -1;
        }
        int code = bytes.next();
        while (code == 0xFF) {
            code = bytes.next();
        }
        if (code != 0 && !isRestartMarker(code) && code != kMarkerTemporary) {
            return code;
        }
    }
}

bool jpegDataComplete(ByteCursor& bytes)
{
    if (bytes.next() != 0xFF || bytes.next() != kMarkerStartOfImage) {
        return false;
    }
    for (;;) {
        const int code = nextMarker(bytes);
        if (code == kMarkerEndOfImage) {
            return true;
        }
        if (code < 0 || code == kMarkerStartOfImage) {
            return false;
        }
        const int high = bytes.next();
        const int low = bytes.next();
        const qint64 length = low < 0 ? -1 : qint64(high) << 8 | low;
        if (length < 2 || !bytes.skip(length - 2)) {
            return false;
        }
    }
}

} // namespace

bool imageDataComplete(QIODevice& device, qint64 start)
{
    char signature[2] = {};
    if (!device.seek(start) || device.read(signature, 2) != 2) {
        return true;
    }
    ByteCursor bytes(device, start);
    if (signature[0] == 'B' && signature[1] == 'M') {
        return bmpDataComplete(bytes, start);
    }
    if (std::uint8_t(signature[0]) == 0xFF && std::uint8_t(signature[1]) == kMarkerStartOfImage) {
        return jpegDataComplete(bytes);
    }
    return true;
}
