/*
 * Keeps a whole ephemeris file in memory and decodes big-endian values from it on request. load
 * has to succeed first: it checks the header and the pointers, and coefficient then computes
 * positions without any range check, so callers must stay within the counts.
 */
#include "tools/de406_reader.h"

#include "tools/de406_writer.h"

#include <QFile>

#include <cmath>
#include <cstring>

namespace {

uint32_t bigEndianWord(const QByteArray& bytes, qint64 offset)
{
    uint32_t value = 0;
    // The cast stops bytes above 127 from being sign-extended over the higher bits.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | uint8_t(bytes[int(offset + i)]);
    return value;
}

double bigEndianDouble(const QByteArray& bytes, qint64 offset)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | uint8_t(bytes[int(offset + i)]);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Header offsets of the DE406 layout.
constexpr qint64 kStartJdOffset = 2652;
constexpr qint64 kSpanOffset = 2668;
constexpr qint64 kEarthMoonRatioOffset = 2688;
constexpr qint64 kPointerOffset = 2696;
// Files of more than a few thousand years are not made here.
constexpr int kMaximumRecords = 100000;

} // namespace

bool De406Reader::load(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    m_bytes = file.readAll();
    const qint64 recordBytes = De406Writer::recordBytes;
    if (m_bytes.size() < 2 * recordBytes) {
        error = QStringLiteral("%1 is too short for a DE406 header").arg(path);
        return false;
    }
    m_startJd = bigEndianDouble(m_bytes, kStartJdOffset);
    m_spanDays = bigEndianDouble(m_bytes, kSpanOffset);
    m_earthMoonMassRatio = bigEndianDouble(m_bytes, kEarthMoonRatioOffset);
    // Two header records come first; an incomplete record at the end is dropped by the division.
    const qint64 available = m_bytes.size() / recordBytes - 2;
    // Comparisons are negated so that a NaN, which fails each of them, is rejected too.
    if (!(m_spanDays > 0.0 && m_spanDays < 1000.0) || !std::isfinite(m_startJd) || !(m_earthMoonMassRatio > 0.0)
        || available < 1 || available > kMaximumRecords) {
        error = QStringLiteral("%1 has an unusable DE406 header").arg(path);
        return false;
    }
    m_recordCount = int(available);
    for (int body = 0; body < bodyCount; ++body) {
        for (int field = 0; field < 3; ++field)
            m_pointers[body][field] = int(bigEndianWord(m_bytes, kPointerOffset + 12 * body + 4 * field));
        const qint64 first = m_pointers[body][0], n = m_pointers[body][1], sub = m_pointers[body][2];
        // Pointers count from 1. With first 3, 14 coefficients and 4 subintervals, the block ends
        // at 2 + 168 = 170 of 728 doubles.
        if (first < 3 || n < 1 || n > 100 || sub < 1 || sub > 100 || first - 1 + 3 * n * sub > De406Writer::recordDoubles) {
            error = QStringLiteral("%1: the coefficient pointers of body %2 reach outside a record")
                        .arg(path, QString::number(body));
            return false;
        }
    }
    return true;
}

double De406Reader::word(qint64 index) const
{
    return bigEndianDouble(m_bytes, 8 * index);
}

double De406Reader::coefficient(int record, int body, int subinterval, int axis, int k) const
{
    const int n = m_pointers[body][1];
    // With pointer 3 and 14 coefficients, subinterval 1, axis 2, k 0 is double 2 + 5 · 14 = 72 of
    // the record.
    const qint64 first = m_pointers[body][0] - 1 + (subinterval * 3 + axis) * n + k;
    return word(qint64(2 + record) * De406Writer::recordDoubles + first);
}
