#include "app/observations/orbit_list_files.h"

#include "app/catalog/data_file.h"
#include "common/constants.h"
#include "tavril/scene/calendar_date.h"
#include "tavril/scene/orbital_elements.h"
#include "tavril/scene/saturating_cast.h"

#include <QDataStream>
#include <QFile>
#include <QRegularExpression>
#include <QtDebug>

#include <cmath>
#include <limits>

using tavril::CountedPtr;
using tavril::OrbitalElements;

namespace {

constexpr double JulianYearDays = 365.25;
// Half a month of a provisional designation's letter, in days.
constexpr double HalfMonthDays = 15.21875;
constexpr double UndiscoveredBefore = -3.15576e9;
constexpr int BinaryRecordBytes = 36;
// Years an astorb epoch's four columns can hold; the calendar conversion
// is given nothing beyond.
constexpr int MaxAstorbYear = 9999;

void debugLine(const QString& message)
{
    qDebug().noquote() << message;
}

// The line of a reader that returns null: to the debug log, and to `error` when given.
void failureLine(const QString& message, QString* error)
{
    debugLine(message);
    if (error) {
        *error = message;
    }
}

// Opens a list of at most maxBytes for reading. False after the
// open-failure message; a regular file that is empty opens as one with no
// records.
bool openOrbitList(
    QFile& file, const QString& openFailure, QString* error, qint64 maxBytes = std::numeric_limits<qint64>::max())
{
    QString reason;
    switch (openDataFile(file, reason, maxBytes)) {
    case DataFileOpening::Opened:
    case DataFileOpening::Empty:
        // Empty: read as a list without records.
        return true;
    case DataFileOpening::Unavailable:
        failureLine(openFailure + file.fileName(), error);
        return false;
    case DataFileOpening::Refused:
        break;
    }
    failureLine(openFailure + file.fileName() + QStringLiteral(": ") + reason, error);
    return false;
}

// A closed orbit whose record stays finite in single precision.
bool isUsableOrbit(const OrbitalElements& elements, double discoveryTime, double swarmEpoch)
{
    if (!tavril::unsupportedElementsReason(elements).empty() || !(elements.periapsisDistance > 0.0)
        || !std::isfinite(discoveryTime)) {
        return false;
    }
    const double a = elements.periapsisDistance / (1.0 - elements.eccentricity);
    const double meanAnomaly = elements.meanAnomaly + (swarmEpoch - elements.epoch) * elements.meanMotion;
    // In single precision too, e stays below 1 and a above 0.
    return float(elements.eccentricity) < 1.0f && float(a) > 0.0f
        && std::isfinite(float((1.0 + elements.eccentricity) * a)) && std::isfinite(float(meanAnomaly))
        && std::isfinite(float(elements.meanMotion)) && std::isfinite(float(discoveryTime - swarmEpoch));
}

// Adds the record when its orbit is usable; the first record read sets the epoch.
class SwarmBuilder {
public:
    explicit SwarmBuilder(qint64 maxRecords)
        : m_maxRecords(maxRecords)
    {
    }

    bool full() const { return m_read >= m_maxRecords; }
    qint64 read() const { return m_read; }
    qint64 added() const { return qint64(m_swarm->orbits().size()); }

    // Counts a record whose epoch is no calendar date.
    void skipBadEpoch()
    {
        ++m_read;
        ++m_badEpochs;
    }

    void add(const OrbitalElements& elements, double discoveryTime)
    {
        ++m_read;
        // The first usable record sets the epoch: a broken first record
        // would otherwise make every other one unusable.
        const double epoch = added() == 0 ? elements.epoch : m_swarm->epoch();
        if (isUsableOrbit(elements, discoveryTime, epoch)) {
            m_swarm->setEpoch(epoch);
            m_swarm->addObject(elements, discoveryTime);
        } else {
            ++m_skipped;
        }
    }

    // The debug lines of a finished read: the cap, the skipped records by reason.
    void reportLimits(const QString& kind, const QString& path) const
    {
        if (full()) {
            debugLine(QStringLiteral("%1 %2: stopped after %3 records").arg(kind, path, QString::number(m_maxRecords)));
        }
        if (m_skipped > 0) {
            debugLine(QStringLiteral("%1 %2: skipped %3 records without a closed orbit")
                          .arg(kind, path, QString::number(m_skipped)));
        }
        if (m_badEpochs > 0) {
            debugLine(QStringLiteral("%1 %2: skipped %3 records whose epoch is no calendar date")
                          .arg(kind, path, QString::number(m_badEpochs)));
        }
    }

    CountedPtr<KeplerianSwarm> swarm() const { return m_swarm; }

private:
    CountedPtr<KeplerianSwarm> m_swarm = tavril::makeCounted<KeplerianSwarm>();
    qint64 m_maxRecords;
    qint64 m_read = 0;
    qint64 m_skipped = 0;
    qint64 m_badEpochs = 0;
};

// A fixed-column field as a number; missing or malformed reads 0.
double columnNumber(const QString& line, int position, int length)
{
    bool ok = false;
    const double value = line.mid(position, length).trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

double julianDateSeconds(double julianDate)
{
    return (julianDate - kJ2000JulianDate) * kSecondsPerDay;
}

// Reads the rest of an over-long line in bounded pieces.
void skipRestOfLine(QFile& file)
{
    char piece[256];
    while (!file.atEnd()) {
        const qint64 length = file.readLine(piece, sizeof piece);
        if (length <= 0 || piece[length - 1] == '\n') {
            return;
        }
    }
}

// Reads 36-byte big-endian records with readRecord until the end, a short
// last record or the cap; kind names the file in the messages.
template <typename ReadRecord>
CountedPtr<KeplerianSwarm> readBinaryOrbitList(const QString& path, qint64 maxRecords, const QString& openFailure,
    const QString& kind, QString* error, ReadRecord readRecord)
{
    QFile file(path);
    if (!openOrbitList(file, openFailure, error)) {
        return nullptr;
    }
    QDataStream in(&file);
    // Before version 12 a float is read as 4 bytes and a double as 8.
    in.setVersion(QDataStream::Qt_4_5);
    in.setByteOrder(QDataStream::BigEndian);
    SwarmBuilder builder(maxRecords);
    while (!builder.full() && file.bytesAvailable() >= BinaryRecordBytes) {
        OrbitalElements elements;
        double discovery = 0.0;
        readRecord(in, elements, discovery);
        if (in.status() != QDataStream::Ok) {
            break;
        }
        builder.add(elements, discovery);
    }
    builder.reportLimits(kind, path);
    if (builder.added() == 0) {
        failureLine(kind + QLatin1Char(' ') + path + QStringLiteral(" contains no records"), error);
        return nullptr;
    }
    // One arg() call: a "%1" in the path stays as it is.
    debugLine(QStringLiteral("%1 %2 contains %3 objects").arg(kind, path, QString::number(builder.added())));
    return builder.swarm();
}

} // namespace

double discoveryTimeFromName(const QString& name)
{
    static const QRegularExpression designation(QStringLiteral("^\\d\\d\\d\\d [A-Z][A-Z]\\d*"));
    if (!designation.match(name).hasMatch()) {
        return UndiscoveredBefore;
    }
    const int year = name.leftRef(4).toInt();
    const int letter = name.at(5).unicode() - 'A';
    return ((year - 2000) * JulianYearDays + letter * HalfMonthDays) * kSecondsPerDay;
}

CountedPtr<KeplerianSwarm> loadAstorbFile(const QString& path, qint64 maxRecords, QString* error)
{
    QFile file(path);
    if (!openOrbitList(file, QStringLiteral("Unable to open astorb data file "), error, MaxAstorbFileBytes)) {
        return nullptr;
    }
    SwarmBuilder builder(maxRecords);
    QByteArray buffer(int(MaxAstorbLineLength) + 2, '\0');
    while (!file.atEnd() && !builder.full()) {
        qint64 length = file.readLine(buffer.data(), MaxAstorbLineLength + 1);
        if (length < 0) {
            break;
        }
        if (length > 0 && buffer[int(length) - 1] == '\n') {
            --length;
        } else if (!file.atEnd()) {
            skipRestOfLine(file);
        }
        const QString line = QString::fromLatin1(buffer.constData(), int(length));

        const QString name = line.mid(7, 19).trimmed();
        const int year = tavril::saturatingCast<int>(columnNumber(line, 106, 4));
        const int month = tavril::saturatingCast<int>(columnNumber(line, 110, 2));
        const int day = tavril::saturatingCast<int>(columnNumber(line, 112, 2));
        if (year < -MaxAstorbYear || year > MaxAstorbYear || month < 1 || month > 12 || day < 1 || day > 31) {
            builder.skipBadEpoch();
            continue;
        }
        const double meanAnomaly = columnNumber(line, 115, 10);
        const double argumentOfPerihelion = columnNumber(line, 126, 10);
        const double ascendingNode = columnNumber(line, 137, 10);
        const double inclination = columnNumber(line, 148, 9);
        const double eccentricity = columnNumber(line, 158, 10);
        const double semiMajorAxis = columnNumber(line, 169, 12);

        OrbitalElements elements;
        elements.periapsisDistance = (1.0 - eccentricity) * semiMajorAxis * kKilometersPerAu;
        elements.eccentricity = eccentricity;
        elements.inclination = inclination * kRadiansPerDegree;
        elements.ascendingNode = ascendingNode * kRadiansPerDegree;
        elements.argumentOfPeriapsis = argumentOfPerihelion * kRadiansPerDegree;
        elements.meanAnomaly = meanAnomaly * kRadiansPerDegree;
        elements.meanMotion = kTwoPi / (std::pow(semiMajorAxis, 1.5) * JulianYearDays * kSecondsPerDay);
        elements.epoch = tavril::CalendarDate(year, month, day, 12, 0, 0, 0, tavril::TimeScale::TT).toTdbSeconds();
        builder.add(elements, discoveryTimeFromName(name));
    }
    builder.reportLimits(QStringLiteral("astorb file"), path);
    if (builder.added() == 0) {
        failureLine(QStringLiteral("astorb file ") + path + QStringLiteral(" contains no records"), error);
        return nullptr;
    }
    return builder.swarm();
}

CountedPtr<KeplerianSwarm> loadBinaryAstorbFile(const QString& path, qint64 maxRecords, QString* error)
{
    return readBinaryOrbitList(path, maxRecords, QStringLiteral("Unable to open binary orbit list "),
        QStringLiteral("Binary orbit list"), error, [](QDataStream& in, OrbitalElements& elements, double& discovery) {
            float a, e, i, node, perihelion, meanAnomaly, discoveryDate;
            double epoch;
            in >> a >> e >> i >> node >> perihelion >> meanAnomaly >> epoch >> discoveryDate;
            elements.periapsisDistance = (1.0 - double(e)) * double(a) * kKilometersPerAu;
            elements.eccentricity = e;
            elements.inclination = i * kRadiansPerDegree;
            elements.ascendingNode = node * kRadiansPerDegree;
            elements.argumentOfPeriapsis = perihelion * kRadiansPerDegree;
            elements.meanAnomaly = meanAnomaly * kRadiansPerDegree;
            elements.meanMotion = kTwoPi / (std::pow(double(a), 1.5) * JulianYearDays * kSecondsPerDay);
            elements.epoch = julianDateSeconds(epoch);
            discovery = double(float(julianDateSeconds(discoveryDate)));
        });
}

CountedPtr<KeplerianSwarm> loadBinaryKeplerianOrbitFile(const QString& path, qint64 maxRecords, QString* error)
{
    return readBinaryOrbitList(path, maxRecords, QStringLiteral("Unable to open binary Keplerian orbit file "),
        QStringLiteral("Binary Keplerian orbit file"), error,
        [](QDataStream& in, OrbitalElements& elements, double& discovery) {
            float a, e, i, node, periapsis, meanAnomaly, meanMotion;
            double epoch;
            in >> a >> e >> i >> node >> periapsis >> meanAnomaly >> meanMotion >> epoch;
            elements.periapsisDistance = (1.0 - double(e)) * double(a);
            elements.eccentricity = e;
            elements.inclination = i * kRadiansPerDegree;
            elements.ascendingNode = node * kRadiansPerDegree;
            elements.argumentOfPeriapsis = periapsis * kRadiansPerDegree;
            elements.meanAnomaly = meanAnomaly * kRadiansPerDegree;
            elements.meanMotion = double(meanMotion) / kSecondsPerDay * kRadiansPerDegree;
            elements.epoch = julianDateSeconds(epoch);
            discovery = 0.0;
        });
}
