/*
 * Reads a binary DE406 file in one pass and builds a Chebyshev trajectory for each body that has a
 * period entry. loadDe406 checks the header, then the layout, then the dates against the file's
 * size, and only then allocates and reads; later steps rely on the limits set by earlier ones. The
 * file groups coefficients by record, so they are regrouped by body before the trajectories are
 * made. A failed check logs a message and returns null, so no partly filled ephemeris gets out.
 */
#include "app/ephemeris/planetary_ephemeris.h"

#include "app/catalog/data_file.h"
#include "common/constants.h"

#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr qint64 kRecordSize = 5824;
// Data begin after two whole records, at byte 11648.
constexpr qint64 kFirstDataRecord = 2 * kRecordSize;
// Titles (3 × 84 characters) and 400 six-character constant names.
constexpr int kSkippedHeaderBytes = 252 + 2400;
constexpr qint32 kExpectedDeNumber = 406;
constexpr double kSecondsPerJulianYear = 365.25 * kSecondsPerDay;

// Orbital periods in Julian years, in DE body order; the Sun has none.
constexpr double kPeriodsInYears[]
    = { 0.24085, 0.6152, 1.0, 1.8808, 11.863, 29.447, 84.017, 164.79, 248.02, 0.07480240930869268, 0.0 };
// Bodies from this index on are read with the others but get no trajectory.
constexpr int kFilledBodies = 11;

struct BodyLayout {
    qint32 firstCoefficient; // not used: records are read in body order
    qint32 coefficientCount; // per coordinate and subinterval
    qint32 subintervals;
};

// The bytes are swapped as an integer and then copied into the double, because reading them
// through a cast double pointer would break the aliasing and alignment rules.
double bigEndianDouble(const char* bytes)
{
    const quint64 bits = qFromBigEndian<quint64>(reinterpret_cast<const uchar*>(bytes));
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void reportInvalid(const QString& path, const QString& what)
{
    qDebug().noquote() << QString("Invalid ephemeris file \"%1\": %2").arg(path, what);
}

} // namespace

ChebyshevPolyTrajectory* PlanetaryEphemeris::trajectory(int index) const
{
    // Null both for an index out of range and for a body without a trajectory.
    return index >= 0 && index < kBodyCount ? bodies[index].get() : nullptr;
}

std::unique_ptr<PlanetaryEphemeris> PlanetaryEphemeris::loadDe406(const QString& path)
{
    QFile file(path);
    QString reason;
    switch (openDataFile(file, reason, kMaxFileBytes)) {
    case DataFileOpening::Opened:
        break;
    case DataFileOpening::Unavailable:
        qDebug() << "Ephemeris file is missing!";
        return nullptr;
    case DataFileOpening::Refused:
    case DataFileOpening::Empty:
        reportInvalid(path, reason);
        return nullptr;
    }

    QDataStream in(&file);
    in.setByteOrder(QDataStream::BigEndian);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    if (in.skipRawData(kSkippedHeaderBytes) != kSkippedHeaderBytes) {
        reportInvalid(path, "the header record is cut short");
        return nullptr;
    }
    double startDate = 0.0;
    double endDate = 0.0;
    double recordSpan = 0.0;
    qint32 constantCount = 0;
    double astronomicalUnit = 0.0;
    double earthMoonMassRatio = 0.0;
    in >> startDate >> endDate >> recordSpan >> constantCount >> astronomicalUnit >> earthMoonMassRatio;
    BodyLayout layout[kBodyCount];
    for (BodyLayout& body : layout) {
        in >> body.firstCoefficient >> body.coefficientCount >> body.subintervals;
    }
    qint32 deNumber = 0;
    in >> deNumber;
    // A stream keeps its first error, so this one test covers all the header reads above.
    if (in.status() != QDataStream::Ok) {
        reportInvalid(path, "the header record is cut short");
        return nullptr;
    }
    if (deNumber != kExpectedDeNumber) {
        reportInvalid(path, QString("it is DE%1, not DE%2").arg(deNumber).arg(kExpectedDeNumber));
        return nullptr;
    }

    // Values per data record: its own start and end dates, then every body's
    // subintervals of x, y and z coefficients. Counts are checked before any
    // product is formed, so the 64-bit sums cannot overflow.
    qint64 valuesPerRecord = 2;
    for (int b = 0; b < kBodyCount; ++b) {
        const BodyLayout& body = layout[b];
        const bool filled = b < kFilledBodies;
        // A body with a trajectory needs at least one of each: its degree is the coefficient count
        // less one, and its subintervals are used as a divisor below. The others may be absent.
        const qint32 fewestCoefficients = filled ? 1 : 0;
        if (body.coefficientCount < fewestCoefficients
            || body.coefficientCount > qint32(ChebyshevPolyTrajectory::kMaxDegree) + 1
            || body.subintervals < fewestCoefficients) {
            reportInvalid(path, "bad coefficient or subinterval count");
            return nullptr;
        }
        // The 3 is for x, y and z: 14 coefficients in 4 subintervals add 168 values.
        valuesPerRecord += qint64(3) * body.coefficientCount * body.subintervals;
    }

    const qint64 recordBytes = valuesPerRecord * qint64(sizeof(double));
    const double recordCountValue = std::trunc((endDate - startDate) / recordSpan);
    // The comparisons are negated so that NaN is refused too. A zero span may have made the count
    // infinite or NaN, which does no harm before this test.
    if (!(recordSpan > 0.0) || !std::isfinite(startDate) || !(recordCountValue >= 1.0)) {
        reportInvalid(path, "bad start date, end date or record span");
        return nullptr;
    }
    // The maximum keeps a file shorter than its header from giving a negative count, and the
    // integer division drops an incomplete last record.
    const qint64 recordsInFile = std::max<qint64>(0, file.size() - kFirstDataRecord) / recordBytes;
    // Compared as doubles before the conversion below, so an infinite or huge count is refused
    // here and never reaches the cast to qint64.
    if (recordCountValue > double(recordsInFile)) {
        reportInvalid(path, "the file is shorter than its dates say");
        return nullptr;
    }
    const qint64 recordCount = qint64(recordCountValue);
    for (int b = 0; b < kFilledBodies; ++b) {
        // The number of segments is passed on as an int. Dividing the limit avoids a product that
        // might overflow, and the divisor is at least 1 by the layout check. With 8 subintervals
        // up to 268435455 records pass.
        if (recordCount > INT_MAX / layout[b].subintervals) {
            reportInvalid(path, "too many segments");
            return nullptr;
        }
    }

    if (!file.seek(kFirstDataRecord)) {
        reportInvalid(path, "its data records cannot be reached");
        return nullptr;
    }
    std::vector<double> coefficients[kBodyCount];
    for (int b = 0; b < kBodyCount; ++b) {
        // The exact final size, so the vectors do not grow while reading; it is bounded by the
        // file's size through the record count.
        coefficients[b].reserve(std::size_t(recordCount * 3 * layout[b].coefficientCount * layout[b].subintervals));
    }
    std::vector<char> record(static_cast<std::size_t>(recordBytes));
    for (qint64 r = 0; r < recordCount; ++r) {
        // A short read counts as a failure. Records are numbered from 1 in the message.
        if (file.read(record.data(), recordBytes) != recordBytes) {
            reportInvalid(path, QString("data record %1 cannot be read").arg(r + 1));
            return nullptr;
        }
        // Skip the record's own start and end dates.
        const char* value = record.data() + 2 * sizeof(double);
        // No stored offsets are used: value moves on by each body's own count, so the bodies must
        // be taken in layout order.
        for (int b = 0; b < kBodyCount; ++b) {
            const qint64 count = qint64(3) * layout[b].coefficientCount * layout[b].subintervals;
            for (qint64 i = 0; i < count; ++i, value += sizeof(double)) {
                coefficients[b].push_back(bigEndianDouble(value));
            }
        }
    }

    auto ephemeris = std::make_unique<PlanetaryEphemeris>();
    // From a Julian date to seconds since J2000.0, the time scale of the trajectories.
    const double segmentStart = (startDate - kJ2000JulianDate) * kSecondsPerDay;
    for (int b = 0; b < kFilledBodies; ++b) {
        const BodyLayout& body = layout[b];
        // The records joined together form one run of equal segments. A span of 64 days with 4
        // subintervals gives segments of 16 days, or 1382400 s.
        auto trajectory
            = tavril::makeCounted<ChebyshevPolyTrajectory>(coefficients[b].data(), unsigned(body.coefficientCount - 1),
                int(recordCount * body.subintervals), segmentStart, recordSpan * kSecondsPerDay / body.subintervals);
        // In seconds; the Moon's entry comes to about 27.32 days and the Sun's to 0.
        trajectory->setPeriod(kPeriodsInYears[b] * kSecondsPerJulianYear);
        ephemeris->bodies[b] = trajectory;
    }
    ephemeris->earthMoonMassRatio = earthMoonMassRatio;
    return ephemeris;
}
