#include "app/ephemeris/sampled_table_files.h"

#include "app/catalog/data_file.h"
#include "app/catalog/text_table_reader.h"

#include <QFile>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Reads the table at `path`, handing each record to `add` in file order;
// false after a message (see reportTextTableError).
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
    const QString error = readTextTable(file, format, maxRecords, add,
        [&](const QString& warning) { reportTextTableWarning(warning, path, messages); });
    if (!error.isEmpty()) {
        reportTextTableError(error, path, messages);
        return false;
    }
    return true;
}

constexpr const char* TrajectoryFileKind = "trajectory file";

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
    const TextTableFormat format { "xyzv trajectory file", ".xyzv", 6, true, nullptr };
    const bool read = readTable(
        path, format, TrajectoryFileKind, maxRecords,
        [&](const TextTableRecord& record) {
            const auto& v = record.values;
            samples.push_back({ record.time,
                tavril::StateVector(Eigen::Vector3d(v[0], v[1], v[2]), Eigen::Vector3d(v[3], v[4], v[5])) });
        },
        messages);
    return read ? tavril::makeCounted<InterpolatedStateTrajectory>(samples) : nullptr;
}

tavril::CountedPtr<InterpolatedRotation> loadQuaternionFile(
    const QString& path, int compatibility, qint64 maxRecords, TextTableMessages* messages)
{
    auto length = [](const TextTableRecord& record) {
        return Eigen::Vector4d(record.values[0], record.values[1], record.values[2], record.values[3]).stableNorm();
    };
    auto nonZero = [&length](const TextTableRecord& record) {
        return length(record) > 0.0 ? QString() : QString("zero quaternion");
    };
    const Eigen::Quaterniond rx90(std::sqrt(0.5), std::sqrt(0.5), 0.0, 0.0);
    std::vector<InterpolatedRotation::Sample> samples;
    const TextTableFormat format { ".q orientation file", ".q", 4, true, nonZero };
    const bool read = readTable(
        path, format, "rotation file", maxRecords,
        [&](const TextTableRecord& record) {
            const auto& v = record.values;
            Eigen::Quaterniond q(v[0], v[1], v[2], v[3]);
            q.coeffs() /= length(record);
            samples.push_back({ record.time, compatibility == 1 ? (rx90 * q).conjugate() : q });
        },
        messages);
    return read ? tavril::makeCounted<InterpolatedRotation>(samples) : nullptr;
}
