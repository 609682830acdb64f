#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/visualizers/color_scheme.h"
#include "tavril/visualizers/trajectory_color_source.h"

#include <QtGlobal>

#include <vector>

// One record of a radiation exposure table, in the units of its file.
struct RadiationSample {
    double time = 0.0; // TDB seconds since J2000
    double instantExposure = 0.0; // dose rate
    double totalExposure = 0.0; // accumulated dose
};

// A body's radiation exposure samples over time, with the colour scheme
// that turns an accumulated dose into a colour. When its trajectory
// colouring flag is on, the body's trajectory plots colour their samples
// by the dose.
class RadiationExposureTable : public tavril::TrajectoryColorSource {
public:
    // Samples are expected in ascending time. The scheme is the built-in
    // radiation table over [0, 1].
    explicit RadiationExposureTable(std::vector<RadiationSample> samples);

    const std::vector<RadiationSample>& samples() const { return m_samples; }

    // Cubic Hermite interpolation of the column at t (TDB seconds): 0 for an
    // empty table and at or before the first sample, the last sample's value
    // after the last one.
    double instantExposure(double t) const;
    double totalExposure(double t) const;

    const tavril::ColorScheme& colorScheme() const { return m_colorScheme; }
    void setColorScheme(const tavril::ColorScheme& scheme) { m_colorScheme = scheme; }
    bool isTrajectoryColoring() const { return m_trajectoryColoring; }
    void setTrajectoryColoring(bool on) { m_trajectoryColoring = on; }

    bool colorsTrajectories() const override { return m_trajectoryColoring; }
    // The scheme's colour of the accumulated dose at t.
    tavril::Spectrum colorAt(double t) const override;

private:
    double interpolate(double t, double RadiationSample::*column) const;
    // Slope of the column at sample i: the mean of its segments' slopes.
    double slope(std::size_t i, double RadiationSample::*column) const;
    double segmentSlope(std::size_t i, double RadiationSample::*column) const;

    std::vector<RadiationSample> m_samples;
    tavril::ColorScheme m_colorScheme { tavril::RadiationMap };
    bool m_trajectoryColoring = false;
};

class QString;
struct TextTableMessages;

// Larger ".rad" files are refused before they are read: the text is read a
// byte at a time on the thread that loads the catalog, and real tables hold
// a few thousand lines.
inline constexpr qint64 MaxRadiationFileBytes = qint64(64) << 20;
// Records one table gives at most, a sample a minute for two years.
inline constexpr qint64 MaxRadiationRecords = 1000000;

// Reads a ".rad" file, as readTextTable reads a table: records of three
// numbers (Julian date TDB, instant exposure, total exposure). Null when the
// file cannot be opened, is larger than MaxRadiationFileBytes or grows past
// it while it is read, holds more than maxRecords records, or a record is
// bad. A file without a record (no byte, or only comments) gives an empty
// table, or is refused when `messages` is given: a caller that names the
// table's item is told that it would show no dose. Its message goes to
// `messages` when it is given, a record's after the file's path, and
// otherwise to the debug message log.
tavril::CountedPtr<RadiationExposureTable> loadRadiationExposureFile(
    const QString& path, qint64 maxRecords = MaxRadiationRecords, TextTableMessages* messages = nullptr);
