#include "app/ephemeris/sampled_table_files.h"

#include "app/catalog/data_file.h"
#include "app/catalog/text_table_reader.h"
#include "common/constants.h"

#include <QFile>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Reads the table at `path`, handing each record to `add` in file order;
// false after a message (see readTextTableFile).
bool readTable(const QString& path, const TextTableFormat& format, const char* fileKind, qint64 maxRecords,
    const std::function<void(const TextTableRecord&)>& add, TextTableMessages* messages)
{
    QFile file(path);
    QString reason;
    const DataFileOpening opening = openDataFile(file, reason, MaxSampledTableBytes);
    if (opening != DataFileOpening::Opened) {
        // The plain message for a file that is not there; the reason when it is no data file.
        reportTextTableError(QStringLiteral("Unable to open %1 \"%2\"").arg(QLatin1String(fileKind), path)
                + (opening != DataFileOpening::Unavailable ? ": " + reason : QString()),
            QString(), messages);
        return false;
    }
    return readTextTableFile(file, path, format, maxRecords, MaxSampledTableBytes, add, messages);
}

constexpr const char* TrajectoryFileKind = "trajectory file";

// Speed against chord speed, beyond which either way most of a table's
// intervals show a unit, not motion: m/s read as km/s gives 1000.
constexpr double VelocityScaleLimit = 100.0;
// Cosine of the angle within which both velocities of an interval must point
// along its chord for the interval to be judged.
const double StraightIntervalCosine = std::cos(30.0 * kRadiansPerDegree);

// Whether the velocities of a table of states are in the unit its positions
// move in. Where the path between two records is nearly straight, the speed
// at both ends is close to the chord speed |p_b - p_a| / (t_b - t_a); only
// such intervals are judged, told by the velocities pointing within 30° of
// the chord, because directions do not depend on the velocities' unit while
// lengths do. A sparse table about a close orbit has its chords across the
// motion (half a period between records) or against it (nearly a whole one),
// so it is not judged by speeds its chords cannot show. A table sampled just
// past whole periods reads as a slow orbit with fast velocities and is
// warned of; its path between records is as far off as the warning says.
class VelocityScaleCheck {
public:
    void add(const TextTableRecord& record)
    {
        if (m_previous) {
            judge(*m_previous, record);
        }
        m_previous = record;
    }

    // The warning for most judged intervals off by the limit, or an empty string.
    QString warning(const char* tableName) const
    {
        const bool fast = 2 * m_fast > m_judged;
        if (!fast && 2 * m_slow <= m_judged) {
            return QString();
        }
        const Interval& example = fast ? *m_firstFast : *m_firstSlow;
        return QStringLiteral("Warning in %1, record %2 (line %3): to the next record the velocities give a speed of "
                              "%4 km/s where the positions move at %5 km/s, and most of the table is as far off; %6, "
                              "and the velocities shape the path between records")
            .arg(QLatin1String(tableName), QString::number(example.number), QString::number(example.line),
                QString::number(example.speed, 'g', 4), QString::number(example.chordSpeed, 'g', 4),
                fast ? QStringLiteral("velocities in m/s? the table takes km/s")
                     : QStringLiteral("velocities missing, or positions in m? the table takes km and km/s"));
    }

private:
    struct Interval {
        qint64 number; // of the record that begins it
        int line;
        double speed; // km/s, the mean of both ends'
        double chordSpeed; // km/s
    };

    static Eigen::Vector3d position(const TextTableRecord& record)
    {
        return Eigen::Vector3d(record.values[0], record.values[1], record.values[2]);
    }
    static Eigen::Vector3d velocity(const TextTableRecord& record)
    {
        return Eigen::Vector3d(record.values[3], record.values[4], record.values[5]);
    }

    void judge(const TextTableRecord& a, const TextTableRecord& b)
    {
        const double step = b.time - a.time;
        const Eigen::Vector3d chord = position(b) - position(a);
        const double length = chord.norm();
        if (!(step > 0.0) || !(length > 0.0) || !std::isfinite(length)) {
            return;
        }
        double speedSum = 0.0;
        for (const Eigen::Vector3d& v : { velocity(a), velocity(b) }) {
            const double speed = v.norm();
            // A velocity of 0 points nowhere and so along any chord.
            if (!std::isfinite(speed) || (speed > 0.0 && !(v.dot(chord) >= StraightIntervalCosine * speed * length))) {
                return;
            }
            speedSum += speed;
        }
        const Interval interval { a.number, a.line, 0.5 * speedSum, length / step };
        ++m_judged;
        if (interval.speed > VelocityScaleLimit * interval.chordSpeed) {
            ++m_fast;
            if (!m_firstFast) {
                m_firstFast = interval;
            }
        } else if (interval.speed * VelocityScaleLimit < interval.chordSpeed) {
            ++m_slow;
            if (!m_firstSlow) {
                m_firstSlow = interval;
            }
        }
    }

    std::optional<TextTableRecord> m_previous;
    qint64 m_judged = 0;
    qint64 m_fast = 0;
    qint64 m_slow = 0;
    std::optional<Interval> m_firstFast;
    std::optional<Interval> m_firstSlow;
};

// The unit quaternion along (w, x, y, z); none for the zero quaternion. The
// components are scaled by the largest first, so that the length neither
// overflows (components near 1e308) nor underflows (subnormal ones).
std::optional<Eigen::Quaterniond> unitQuaternion(const TextTableRecord& record)
{
    Eigen::Vector4d q(record.values[0], record.values[1], record.values[2], record.values[3]);
    const double largest = q.cwiseAbs().maxCoeff();
    if (!(largest > 0.0)) {
        return std::nullopt;
    }
    q /= largest;
    q.normalize();
    return Eigen::Quaterniond(q[0], q[1], q[2], q[3]);
}

} // namespace

tavril::CountedPtr<InterpolatedStateTrajectory> loadXyzFile(
    const QString& path, qint64 maxRecords, TextTableMessages* messages)
{
    std::vector<InterpolatedStateTrajectory::PositionSample> samples;
    const TextTableFormat format { "xyz trajectory file", ".xyz", 3, true, nullptr };
    const bool read = readTable(
        path, format, TrajectoryFileKind, maxRecords,
        [&](const TextTableRecord& record) {
            samples.push_back({ record.time, Eigen::Vector3d(record.values[0], record.values[1], record.values[2]) });
        },
        messages);
    return read ? tavril::makeCounted<InterpolatedStateTrajectory>(samples) : nullptr;
}

tavril::CountedPtr<InterpolatedStateTrajectory> loadXyzvFile(
    const QString& path, qint64 maxRecords, TextTableMessages* messages)
{
    std::vector<InterpolatedStateTrajectory::StateSample> samples;
    VelocityScaleCheck velocityScale;
    const TextTableFormat format { "xyzv trajectory file", ".xyzv", 6, true, nullptr };
    const bool read = readTable(
        path, format, TrajectoryFileKind, maxRecords,
        [&](const TextTableRecord& record) {
            const auto& v = record.values;
            samples.push_back({ record.time,
                tavril::StateVector(Eigen::Vector3d(v[0], v[1], v[2]), Eigen::Vector3d(v[3], v[4], v[5])) });
            velocityScale.add(record);
        },
        messages);
    if (!read) {
        return nullptr;
    }
    const QString warning = velocityScale.warning(format.name);
    if (!warning.isEmpty()) {
        reportTextTableWarning(warning, path, messages);
    }
    return tavril::makeCounted<InterpolatedStateTrajectory>(samples);
}

tavril::CountedPtr<InterpolatedRotation> loadQuaternionFile(
    const QString& path, int compatibility, qint64 maxRecords, TextTableMessages* messages)
{
    auto nonZero = [](const TextTableRecord& record) {
        return unitQuaternion(record) ? QString() : QStringLiteral("zero quaternion");
    };
    const Eigen::Quaterniond rx90(std::sqrt(0.5), std::sqrt(0.5), 0.0, 0.0);
    std::vector<InterpolatedRotation::Sample> samples;
    const TextTableFormat format { ".q orientation file", ".q", 4, true, nonZero };
    const bool read = readTable(
        path, format, "rotation file", maxRecords,
        [&](const TextTableRecord& record) {
            const Eigen::Quaterniond q = *unitQuaternion(record);
            samples.push_back({ record.time, compatibility == 1 ? (rx90 * q).conjugate() : q });
        },
        messages);
    return read ? tavril::makeCounted<InterpolatedRotation>(samples) : nullptr;
}
