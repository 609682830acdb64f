/*
 * Turns a binary coefficient file into a trajectory, refusing it with one logged line and a null
 * result at the first check that fails. The order matters: the signature, then the header fields,
 * then their ranges, then the size they imply, and only then the allocation and the bulk read. The
 * header goes through a data stream that handles byte order, while the coefficients are read raw
 * and converted in place.
 */
#include "app/ephemeris/chebyshev_trajectory_file.h"

#include "app/catalog/data_file.h"

#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QtEndian>

#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// 8 bytes of signature, two 4-byte integers and two 8-byte doubles.
constexpr qint64 kHeaderSize = 32;

QString quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

void report(const QString& message)
{
    qDebug().noquote() << message;
}

} // namespace

tavril::CountedPtr<ChebyshevPolyTrajectory> loadChebyshevTrajectoryFile(const QString& path)
{
    QFile file(path);
    QString reason;
    const DataFileOpening opening = openDataFile(file, reason, MaxChebyshevFileBytes);
    if (opening != DataFileOpening::Opened) {
        // The plain message for a file that is not there; the reason when it is no data file.
        report("Unable to open Chebyshev polynomial trajectory file " + quoted(path)
            + (opening != DataFileOpening::Unavailable ? ": " + reason : QString()));
        return nullptr;
    }

    // A file shorter than 8 bytes yields a shorter string and is refused here too.
    if (QString::fromLatin1(file.read(8)) != QLatin1String("CHEBPOLY")) {
        report("File " + quoted(path) + " is not a Chebyshev polynomial trajectory file.");
        return nullptr;
    }

    // The stream starts at the file's current position, just past the signature.
    QDataStream in(&file);
    in.setByteOrder(QDataStream::LittleEndian);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    in.setVersion(QDataStream::Qt_4_8);
    quint32 segmentCount = 0;
    quint32 degree = 0;
    double segmentStart = 0.0;
    double segmentLength = 0.0;
    in >> segmentCount >> degree >> segmentStart >> segmentLength;
    // One test covers all four reads, since a stream keeps its first error status.
    if (in.status() != QDataStream::Ok) {
        report("Error reading header from Chebyshev polynomial file " + quoted(path));
        return nullptr;
    }

    // Must come before degree + 1 is computed below: the largest 32-bit degree would wrap that sum
    // to 0.
    if (degree > ChebyshevPolyTrajectory::kMaxDegree) {
        report(QString("Degree %1 above %2 in Chebyshev polynomial file ")
                   .arg(degree)
                   .arg(ChebyshevPolyTrajectory::kMaxDegree)
            + quoted(path));
        return nullptr;
    }
    if (segmentCount == 0) {
        report("No segment in Chebyshev polynomial file " + quoted(path));
        return nullptr;
    }
    // The trajectory takes the count as an int, so a larger one would not survive the cast at the
    // end.
    if (segmentCount > quint32(INT_MAX)) {
        report(QString("Segment count %1 too large in Chebyshev polynomial file ").arg(segmentCount) + quoted(path));
        return nullptr;
    }
    const double segmentEnd = segmentStart + segmentCount * segmentLength;
    // Written as !(length > 0) so that a NaN length is refused along with zero and negative ones.
    if (!(segmentLength > 0.0) || !std::isfinite(segmentLength) || !std::isfinite(segmentStart)
        || !std::isfinite(segmentEnd)) {
        report("Invalid segment start or length in Chebyshev polynomial file " + quoted(path));
        return nullptr;
    }

    // At most 2³¹ × 34 × 3 values: the product fits in 64 bits.
    const quint64 valueCount = quint64(segmentCount) * 3 * (degree + 1);
    const quint64 byteCount = valueCount * sizeof(double);
    // The header test comes first because a negative difference would become a huge unsigned
    // number and pass. Two segments of degree 3 need 2 × 3 × 4 = 24 values, 192 bytes, so a file
    // of at least 224; extra bytes at the end are ignored.
    if (file.size() < kHeaderSize || quint64(file.size() - kHeaderSize) < byteCount) {
        report("Error reading coefficients from Chebyshev polynomial file " + quoted(path));
        return nullptr;
    }

    std::vector<double> coefficients;
    try {
        coefficients.resize(valueCount);
    } catch (const std::bad_alloc&) {
        report("Not enough memory to load Chebyshev polynomial trajectory " + quoted(path));
        return nullptr;
    }
    // QDataStream reads no further than it is asked, so the file now stands at byte 32, the first
    // coefficient.
    if (file.read(reinterpret_cast<char*>(coefficients.data()), qint64(byteCount)) != qint64(byteCount)) {
        report("Error reading coefficients from Chebyshev polynomial file " + quoted(path));
        return nullptr;
    }
    // The bytes are swapped as an integer, copied in and out with memcpy, so no double is handled
    // in the wrong byte order. On a little-endian machine the values stay as they are.
    for (double& value : coefficients) {
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        bits = qFromLittleEndian(bits);
        std::memcpy(&value, &bits, sizeof bits);
    }

    return tavril::makeCounted<ChebyshevPolyTrajectory>(
        coefficients.data(), degree, int(segmentCount), segmentStart, segmentLength);
}
