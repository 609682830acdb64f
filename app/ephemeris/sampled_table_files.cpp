#include "app/ephemeris/sampled_table_files.h"

#include "app/catalog/data_file.h"
#include "app/catalog/text_table_reader.h"
#include "common/constants.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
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

// Speed against chord speed, beyond which either way an interval shows a
// unit, not motion: m/s read as km/s gives 1000.
constexpr double VelocityScaleLimit = 100.0;
// Cosine of the angle within which both velocities of an interval must point
// along its chord for their speed to be held against the chord's: a path
// that turns one way by at most twice that angle, 120°, is at most twice as
// long as its chord.
constexpr double StraightIntervalCosine = 0.5;
// How many times the rounding of its positions an interval's motion must
// be to be judged: its chord is then known to a quarter of its length, and
// its direction to 15°.
constexpr double RoundingMargin = 4.0;
// How near a factor must come to a unit's to be named as that unit: 86,400
// (a day) and 100,000 (cm/s) lie 16% apart.
constexpr double UnitFactorTolerance = 1.1;

// A factor of at least 100 to three figures, written out below a billion.
QString roundedFactor(double factor)
{
    if (!(factor < 1e9)) {
        return QString::number(factor, 'g', 3);
    }
    const double unit = std::pow(10.0, std::floor(std::log10(factor)) - 2.0);
    return QString::number(std::round(factor / unit) * unit, 'f', 0);
}

bool nearFactor(double factor, double unitFactor)
{
    return factor > unitFactor / UnitFactorTolerance && factor < unitFactor * UnitFactorTolerance;
}

// Whether the velocities of a table of states are in the unit its positions
// move in, judged interval by interval between consecutive records.
//
// An interval is judged only where its positions show its motion: its chord
// must be RoundingMargin times what rounding can make of it, each coordinate
// rounded to its last digit written, or to a double's precision at its size
// where that is coarser. Positions and velocities that both stay within that
// rounding show a body at rest, and agree; positions that stay within it
// while the velocities move on show nothing.
//
// A path is no shorter than its chord, so velocities 100 times slower than
// the chord at both ends of an interval are judged at any spacing of the
// records: velocities missing (0) or positions in m. A table that stops at
// every record and moves between them reads the same and is told too.
// Velocities 100 times faster than the chord are judged only where both
// point within 60° of it, where the path is no longer than two chords; a
// sparse table about a close orbit, more than a third of a revolution
// between records, has its chords across the motion or against it and is
// not judged so. A table sampled just past whole revolutions reads as a slow
// orbit with fast velocities and is told; its path between records is as
// far off as the warning says.
class VelocityScaleCheck {
public:
    void add(const TextTableRecord& record)
    {
        State state;
        state.number = record.number;
        state.line = record.line;
        state.time = record.time;
        state.position = Eigen::Vector3d(record.values[0], record.values[1], record.values[2]);
        state.velocity = Eigen::Vector3d(record.values[3], record.values[4], record.values[5]);
        state.speed = state.velocity.norm();
        for (int i = 0; i < 3; ++i) {
            state.rounding[i] = std::max(record.resolutions[std::size_t(i)],
                std::abs(state.position[i]) * std::numeric_limits<double>::epsilon());
        }
        if (m_previous) {
            judge(*m_previous, state);
        }
        m_previous = state;
    }

    // The warning for most judged intervals off by the limit, or an empty string.
    QString warning(const char* tableName) const
    {
        const bool fast = 2 * qint64(m_fastFactors.size()) > m_judged;
        if (!fast && 2 * qint64(m_slowFactors.size()) <= m_judged) {
            return QString();
        }
        const Interval& example = fast ? *m_firstFast : *m_firstSlow;
        return QStringLiteral("Warning in %1, record %2 (line %3): to the next record the velocities give a speed of "
                              "%4 km/s where the positions move at %5 km/s, and through most of the table %6, and "
                              "the velocities shape the path between records")
            .arg(QLatin1String(tableName), QString::number(example.number), QString::number(example.line),
                QString::number(example.speed, 'g', 4), QString::number(example.chordSpeed, 'g', 4),
                fast ? fastCause() : slowCause());
    }

private:
    struct State {
        qint64 number;
        int line;
        double time;
        Eigen::Vector3d position;
        Eigen::Vector3d velocity;
        double speed;
        // What each coordinate is rounded to; it is off by half of that at most.
        Eigen::Vector3d rounding;
    };
    struct Interval {
        qint64 number; // of the record that begins it
        int line;
        double speed; // km/s, the mean of both ends'
        double chordSpeed; // km/s
    };

    // Speed against chord speed through most of the intervals off in that way.
    static double medianFactor(std::vector<double> factors)
    {
        const auto middle = factors.begin() + std::ptrdiff_t(factors.size() / 2);
        std::nth_element(factors.begin(), middle, factors.end());
        return *middle;
    }

    QString fastCause() const
    {
        const double factor = medianFactor(m_fastFactors);
        const QString unit = nearFactor(factor, 1000.0) ? QStringLiteral("velocities in m/s? the table takes km/s")
            : nearFactor(factor, kSecondsPerDay)        ? QStringLiteral("velocities per day? the table takes km/s")
                                                        : QStringLiteral("the table takes km and km/s");
        return QStringLiteral("the velocities are about %1 times the positions' motion; %2")
            .arg(roundedFactor(factor), unit);
    }

    QString slowCause() const
    {
        const double factor = medianFactor(m_slowFactors);
        if (factor == 0.0) {
            return QStringLiteral(
                "the velocities are 0 where the positions move; velocities missing? the table takes km and km/s");
        }
        const double inverse = 1.0 / factor;
        return QStringLiteral("the velocities are about 1/%1 of the positions' motion; %2")
            .arg(roundedFactor(inverse),
                nearFactor(inverse, 1000.0) ? QStringLiteral("positions in m? the table takes km and km/s")
                                            : QStringLiteral("the table takes km and km/s"));
    }

    void judge(const State& a, const State& b)
    {
        const double step = b.time - a.time;
        const Eigen::Vector3d chord = b.position - a.position;
        const double length = chord.norm();
        // How far rounding the positions can move the chord at most.
        const double rounding = (0.5 * (a.rounding + b.rounding)).norm();
        const double speed = 0.5 * (a.speed + b.speed);
        if (!(step > 0.0) || !std::isfinite(length) || !std::isfinite(speed)) {
            return;
        }
        if (!(length > RoundingMargin * rounding)) {
            if (speed * step <= RoundingMargin * rounding) {
                ++m_judged;
            }
            return;
        }
        const Interval interval { a.number, a.line, speed, length / step };
        const std::optional<double> arc = arcOverChord(a, b, chord, length);
        // The factor is held against the path as the arc has it: the chord
        // alone would make it 1.2 times too large a third of a revolution apart.
        const double factor = interval.speed / (interval.chordSpeed * arc.value_or(1.0));
        if (interval.speed * VelocityScaleLimit < interval.chordSpeed) {
            ++m_judged;
            m_slowFactors.push_back(factor);
            if (!m_firstSlow) {
                m_firstSlow = interval;
            }
            return;
        }
        if (!arc) {
            return;
        }
        ++m_judged;
        if (interval.speed > VelocityScaleLimit * interval.chordSpeed) {
            m_fastFactors.push_back(factor);
            if (!m_firstFast) {
                m_firstFast = interval;
            }
        }
    }

    // Where both velocities point within 60° of the chord, the path between
    // the records is most like a circular arc along them: α / sin α times as
    // long as the chord for velocities α off it on average. None elsewhere;
    // a velocity of 0 points nowhere, so along no chord.
    static std::optional<double> arcOverChord(
        const State& a, const State& b, const Eigen::Vector3d& chord, double length)
    {
        double angleSum = 0.0;
        for (const State* end : { &a, &b }) {
            const double cosine = end->velocity.dot(chord) / (end->speed * length);
            if (end->speed == 0.0 || !(cosine >= StraightIntervalCosine)) {
                return std::nullopt;
            }
            angleSum += std::acos(std::min(cosine, 1.0));
        }
        const double angle = 0.5 * angleSum;
        return angle > 0.0 ? angle / std::sin(angle) : 1.0;
    }

    std::optional<State> m_previous;
    qint64 m_judged = 0;
    std::vector<double> m_fastFactors;
    std::vector<double> m_slowFactors;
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
