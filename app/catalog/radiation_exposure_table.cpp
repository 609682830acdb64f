/*
 * Loads time-stamped exposure samples and evaluates them as smooth curves over time. Both exposure
 * columns go through one cubic interpolation, chosen by member pointer, and the colour is derived
 * from the interpolated total. The samples must be in ascending time order, since the lookup is a
 * binary search and the constructor doesn't sort them.
 */
#include "app/catalog/radiation_exposure_table.h"

#include "app/catalog/data_file.h"
#include "app/catalog/text_table_reader.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <utility>

RadiationExposureTable::RadiationExposureTable(std::vector<RadiationSample> samples)
    : m_samples(std::move(samples))
{
}

double RadiationExposureTable::instantExposure(double t) const
{
    return interpolate(t, &RadiationSample::instantExposure);
}

double RadiationExposureTable::totalExposure(double t) const
{
    return interpolate(t, &RadiationSample::totalExposure);
}

tavril::Spectrum RadiationExposureTable::colorAt(double t) const
{
    return m_colorScheme.color(totalExposure(t));
}

double RadiationExposureTable::interpolate(double t, double RadiationSample::*column) const
{
    if (m_samples.empty()) {
        return 0.0;
    }
    // Finds the first sample whose time is not less than t, so a time equal to a later sample's
    // ends the segment at that sample.
    const auto after = std::lower_bound(m_samples.begin(), m_samples.end(), t,
        [](const RadiationSample& sample, double time) { return sample.time < time; });
    // Times up to and including the first sample's give 0, as does a NaN time, for which every
    // comparison is false.
    if (after == m_samples.begin()) {
        return 0.0;
    }
    if (after == m_samples.end()) {
        return m_samples.back().*column;
    }
    const std::size_t k = std::size_t(after - m_samples.begin());
    const RadiationSample& a = m_samples[k - 1];
    const RadiationSample& b = m_samples[k];
    // Positive even when times repeat, because the search guarantees a.time < t <= b.time.
    const double h = b.time - a.time;
    const double s = (t - a.time) / h;
    const double s2 = s * s;
    const double s3 = s2 * s;
    // Cubic Hermite form: two weights blend the end values, two blend the end slopes scaled by h.
    // For samples (0, 0) and (10, 20) at t = 5, the values give 10 and the slope terms, 2.5 and
    // -2.5, cancel.
    return (2.0 * s3 - 3.0 * s2 + 1.0) * (a.*column) + (3.0 * s2 - 2.0 * s3) * (b.*column)
        + h * (s3 - 2.0 * s2 + s) * slope(k - 1, column) + h * (s3 - s2) * slope(k, column);
}

double RadiationExposureTable::segmentSlope(std::size_t i, double RadiationSample::*column) const
{
    const double dt = m_samples[i + 1].time - m_samples[i].time;
    // A repeated time would make the slope infinite and every value near it NaN.
    if (!(dt > 0.0)) {
        return 0.0;
    }
    return (m_samples[i + 1].*column - m_samples[i].*column) / dt;
}

// Needs at least two samples; interpolate() calls it only with a sample on either side of t.
// Adjoining segments share the slope at their common sample, which keeps the curve free of kinks
// there.
double RadiationExposureTable::slope(std::size_t i, double RadiationSample::*column) const
{
    const std::size_t n = m_samples.size();
    if (i == 0) {
        return segmentSlope(0, column);
    }
    if (i == n - 1) {
        return segmentSlope(n - 2, column);
    }
    // A plain mean, not weighted by segment length: slopes 2 and 4 give 3.
    return 0.5 * (segmentSlope(i - 1, column) + segmentSlope(i, column));
}

tavril::CountedPtr<RadiationExposureTable> loadRadiationExposureFile(
    const QString& path, qint64 maxRecords, TextTableMessages* messages)
{
    // A file of no bytes holds no records; anything else but a regular file
    // with data is refused without waiting on it.
    const TextTableFormat format { "rad expsoure file", ".rad", 2, false, nullptr };
    QFile file(path);
    QString reason;
    const DataFileOpening opening = openDataFile(file, reason, MaxRadiationFileBytes);
    if (opening == DataFileOpening::Empty) {
        // The caller's choice of messages decides the result: with them an empty file is an error,
        // without them it is a table that gives 0 everywhere.
        if (messages) {
            reportTextTableError(noRecordRefusal(format), path, messages);
            return nullptr;
        }
        return tavril::makeCounted<RadiationExposureTable>(std::vector<RadiationSample>());
    }
    if (opening != DataFileOpening::Opened) {
        reportTextTableError(QStringLiteral("Unable to open radiation exposure file ") + path
                + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason),
            QString(), messages);
        return nullptr;
    }

    std::vector<RadiationSample> samples;
    const bool read = readTextTableFile(
        file, path, format, maxRecords, MaxRadiationFileBytes,
        [&samples](const TextTableRecord& record) {
            samples.push_back({ record.time, record.values[0], record.values[1] });
        },
        messages);
    // Samples gathered before a failed read are discarded, so no partial table is returned.
    return read ? tavril::makeCounted<RadiationExposureTable>(std::move(samples)) : nullptr;
}
