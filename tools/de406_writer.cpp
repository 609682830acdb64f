/*
 * Keeps a whole ephemeris in memory as one flat array of doubles and puts it on disk in one pass.
 * The constructor sizes the array and dates the records, setCoefficients fills in blocks, and
 * write puts two leading records before the array. The layout table sets both a block's place in
 * memory and the offsets in the header, so the two agree. A block that was not set goes out as
 * zeros.
 */
#include "tools/de406_writer.h"

#include <QDataStream>
#include <QSaveFile>

#include <utility>
#include <algorithm>

// Coefficients per coordinate and subintervals per 64-day record, as in DE406.
const std::array<De406Writer::BodyLayout, De406Writer::bodyCount> De406Writer::layout = { {
    { 14, 4 }, // Mercury
    { 12, 1 }, // Venus
    { 9, 2 }, // Earth–Moon barycentre
    { 10, 1 }, // Mars
    { 6, 1 }, // Jupiter
    { 6, 1 }, // Saturn
    { 6, 1 }, // Uranus
    { 6, 1 }, // Neptune
    { 6, 1 }, // Pluto
    { 13, 8 }, // Moon
    { 12, 1 }, // Sun
} };

namespace {

// Header and constant records are padded to the record size.
void writePadding(QDataStream& out, qint64 written)
{
    for (qint64 i = written; i < De406Writer::recordBytes; ++i)
        out << quint8(0);
}

void writeText(QDataStream& out, const QByteArray& text, int width)
{
    const QByteArray field = text.left(width).leftJustified(width, ' ');
    out.writeRawData(field.constData(), width);
}

} // namespace

int De406Writer::firstCoefficient(int body)
{
    // Starts past the two dates. For body 2 the sum is 2 + 3 * 14 * 4 + 3 * 12 * 1 = 206.
    int index = 2;
    for (int b = 0; b < body; ++b)
        index += 3 * layout[b].coefficients * layout[b].subintervals;
    return index;
}

De406Writer::De406Writer(
    double startJd, double spanDays, int recordCount, double kilometresPerAu, double earthMoonMassRatio)
    : m_startJd(startJd)
    , m_spanDays(spanDays)
    , m_recordCount(recordCount)
    , m_kilometresPerAu(kilometresPerAu)
    , m_earthMoonMassRatio(earthMoonMassRatio)
    , m_records(static_cast<std::size_t>(recordCount) * recordDoubles, 0.0)
{
    // The sum is 3 * 242 + 2 = 728. The numbers are repeated by hand from the layout table, so a
    // change there has to be made here too.
    static_assert(3 * (14 * 4 + 12 + 9 * 2 + 10 + 6 * 5 + 13 * 8 + 12) + 2 == recordDoubles,
        "the DE406 layout fills a record exactly");
    for (int r = 0; r < recordCount; ++r) {
        // Dates are computed from the record number, not by adding up spans, so one record's end
        // and the next one's start come from the same expression.
        m_records[static_cast<std::size_t>(r) * recordDoubles] = startJd + r * spanDays;
        m_records[static_cast<std::size_t>(r) * recordDoubles + 1] = startJd + (r + 1) * spanDays;
    }
}

void De406Writer::setCoefficients(int record, int body, int subinterval, const double* xyz)
{
    const int n = layout[body].coefficients;
    // Record 1, body 1, subinterval 0 gives 728 + 170 = 898. The caller keeps the three indices in
    // range and passes 3 * n doubles.
    const std::size_t at
        = static_cast<std::size_t>(record) * recordDoubles + firstCoefficient(body) + 3 * n * subinterval;
    std::copy(xyz, xyz + 3 * n, m_records.begin() + at);
}

bool De406Writer::write(const QString& path, QString& error) const
{
    // The names in the header and the values in the second record both come from this list, which
    // keeps them in the same order.
    const std::vector<std::pair<QByteArray, double>> constants = {
        { "DENUM", deNumber },
        { "AU", m_kilometresPerAu },
        { "EMRAT", m_earthMoonMassRatio },
        { "CLIGHT", 299792.458 },
    };

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    QDataStream out(&file);
    out.setByteOrder(QDataStream::BigEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);

    for (int i = 0; i < 3; ++i)
        writeText(out, i < m_title.size() ? m_title[i].toLatin1() : QByteArray(), titleLineLength);
    for (int i = 0; i < 400; ++i)
        writeText(out, i < int(constants.size()) ? constants[i].first : QByteArray(), 6);
    out << m_startJd << endJd() << m_spanDays;
    out << qint32(constants.size());
    out << m_kilometresPerAu << m_earthMoonMassRatio;
    // Offsets count from 1 as in the original files; nutations are absent.
    for (int b = 0; b < 12; ++b) {
        // The twelfth entry has no body in the table and is written as three zeros.
        if (b < bodyCount)
            out << qint32(firstCoefficient(b) + 1) << qint32(layout[b].coefficients) << qint32(layout[b].subintervals);
        else
            out << qint32(0) << qint32(0) << qint32(0);
    }
    out << qint32(deNumber);
    out << qint32(0) << qint32(0) << qint32(0); // no librations
    // The sum must equal the bytes written above: 2856, which leaves 2968 zeros to fill the
    // 5824-byte record.
    writePadding(out, 3 * titleLineLength + 400 * 6 + 3 * 8 + 4 + 2 * 8 + 12 * 12 + 4 + 12);

    for (const auto& constant : constants)
        out << constant.second;
    writePadding(out, 8 * qint64(constants.size()));

    for (double value : m_records)
        out << value;

    // Without a commit the temporary file is dropped, and a file already at the path stays as it
    // was.
    if (out.status() != QDataStream::Ok || !file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
