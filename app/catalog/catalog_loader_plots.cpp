/*
 * Reads the parts of a catalog that describe how things are drawn: the plotted path of an arc,
 * color schemes and radiation exposure tables. Values are taken from a CatalogObject with a
 * default, and problems go out through the loader's warning and error reports. The radiation
 * readers form a chain, in which the type picks the reader, the reader loads the table file, and
 * an optional color scheme is then applied to the loaded table. A null result means that the item
 * was refused or, for the optional scheme, not given. The arc plot returns nothing and is attached
 * to the arc's center instead.
 */
#include "app/catalog/catalog_loader.h"

#include "app/catalog/arc_plots.h"
#include "app/catalog/catalog_keys.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/radiation_exposure_table.h"
#include "app/catalog/text_table_reader.h"
#include "app/ephemeris/interpolated_state_trajectory.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame.h"
#include "tavril/scene/trajectory.h"
#include "tavril/scene/visualizer.h"
#include "tavril/visualizers/color_scheme.h"
#include "tavril/visualizers/trajectory_geometry.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The fourth component has no effect here, because toSpectrum passes on only x, y and z.
const Eigen::Vector4f kWhite(1.0f, 1.0f, 1.0f, 0.0f);

tavril::Spectrum toSpectrum(const Eigen::Vector4f& color)
{
    return tavril::Spectrum(color.x(), color.y(), color.z());
}

} // namespace

void CatalogLoader::loadArcPlot(tavril::Arc* arc, const CatalogObject& style, const QString& bodyName)
{
    constexpr int kMinimumSamples = 100;
    constexpr int kMaximumSamples = 50000;
    // The automatic window stops short of a full period, so its ends do not meet.
    constexpr double kPeriodFraction = 0.99;

    // Values that do not read are warned of, also for a plot that is not made.
    const Eigen::Vector4f color = colorValue(style, QStringLiteral("color"), kWhite, m_warnUnreadable);
    // Used only for trajectories that are sampled by computeSamples; an interpolated table brings
    // its own sample times and ignores this count.
    const int sampleCount = integerValueWithin(
        style, QStringLiteral("sampleCount"), kMinimumSamples, kMinimumSamples, kMaximumSamples, m_warnUnreadable);
    double duration = durationValue(style, QStringLiteral("duration"), DurationUnit::Day, 0.0, m_warnUnreadable);
    const double fade = std::clamp(numberValue(style, QStringLiteral("fade"), 0.0, m_warnUnreadable), 0.0, 1.0);
    const double lead = durationValue(style, QStringLiteral("lead"), DurationUnit::Day, 0.0, m_warnUnreadable);
    if (!arc || !arc->center() || !arc->trajectory()) {
        return;
    }
    tavril::Trajectory* trajectory = arc->trajectory();
    // Written as a negated comparison so that zero, negative and NaN durations all select the
    // automatic window. A period of 1000, for example, gives a window of 990.
    if (!(duration > 0.0)) {
        duration = trajectory->period() * kPeriodFraction;
    }

    const auto plot = tavril::makeCounted<tavril::TrajectoryGeometry>();
    plot->setFrame(tavril::CountedPtr<tavril::Frame>(arc->trajectoryFrame()));
    plot->setDuration(duration);
    plot->setLead(lead);
    plot->setFade(fade);
    plot->setColor(toSpectrum(color));
    plot->setWindowMode(tavril::TrajectoryGeometry::UpToNow);
    // The plot hangs on the center entity, not on the body that moves. The tag is built from the
    // body name and the arc, so it must stay in step with other users of arcPlotTag. Samples are
    // added afterwards through the same counted pointer.
    arc->center()->setVisualizer(
        arcPlotTag(bodyName.toStdString(), *arc), tavril::makeCounted<tavril::Visualizer>(plot));

    // An interpolated trajectory is plotted at its own record times, so the curve passes through
    // the tabulated states and uneven spacing is kept.
    if (const auto* table = dynamic_cast<const InterpolatedStateTrajectory*>(trajectory)) {
        for (unsigned int i = 0; i < table->sampleCount(); ++i) {
            const double t = table->sampleTime(i);
            plot->addSample(t, table->state(t));
        }
    } else {
        plot->computeSamples(trajectory, trajectory->startTime(), trajectory->endTime(), std::uint32_t(sampleCount));
    }
}

// The caller owns the result. Any failure returns null, so a scheme with only some of its
// intervals read is never handed out.
std::unique_ptr<tavril::ColorScheme> CatalogLoader::loadColorScheme(const CatalogObject& item)
{
    const QVariant type = item.value(QStringLiteral("type"));

    auto scheme = std::make_unique<tavril::ColorScheme>();
    // Set before the type is examined, so the range applies to the two preset maps and to custom
    // intervals alike; it is 0 to 1 when neither end is given.
    scheme->setRange(numberValue(item, QStringLiteral("startValue"), 0.0, m_warnUnreadable),
        numberValue(item, QStringLiteral("endValue"), 1.0, m_warnUnreadable));

    const QString kind = type.toString();
    if (kind == QLatin1String("RadiationMap")) {
        scheme->setDefaultColors(tavril::RadiationMap);
    } else if (kind == QLatin1String("ResolutionMap")) {
        scheme->setDefaultColors(tavril::ResolutionMap);
    } else if (kind == QLatin1String("Custom")) {
        const QVariant intervals = item.value(QStringLiteral("intervals"));
        if (!isList(intervals)) {
            reportError(QStringLiteral("Custom intervals are missing or incorrectly defined"));
            return nullptr;
        }
        const QVariantList entries = intervals.toList();
        // An empty list is accepted: the loop does not run and the scheme is returned with no
        // colors added.
        for (int index = 0; index < entries.size(); ++index) {
            const QVariant& entry = entries[index];
            if (!isMap(entry)) {
                reportError(QStringLiteral("Invalid interval interval list."));
                return nullptr;
            }
            // Positions are passed counting from 1, so the entry at index 0 is element 1.
            const CatalogObject interval = item.element(QStringLiteral("intervals"), entry, index + 1);
            const tavril::Spectrum color
                = toSpectrum(colorValue(interval, QStringLiteral("color"), kWhite, m_warnUnreadable));
            // An interval without a start value is simply appended, while one with a start value
            // is placed at it. If addColorAt refuses the placement, the whole scheme is dropped.
            if (!isPresent(interval, QStringLiteral("startValue"))) {
                scheme->addColor(color);
            } else if (!scheme->addColorAt(
                           color, numberValue(interval, QStringLiteral("startValue"), 0.0, m_warnUnreadable))) {
                reportError(QStringLiteral("Error adding non-equal interval"));
                return nullptr;
            }
        }
    } else {
        reportError(QStringLiteral("Color scheme type not valid."));
        return nullptr;
    }
    return scheme;
}

tavril::CountedPtr<RadiationExposureTable> CatalogLoader::loadRadiationModel(const CatalogObject& item)
{
    const QVariant type = item.value(QStringLiteral("type"));
    if (!isText(type)) {
        reportError(QStringLiteral("Radiation Model definition is missing type."));
    }
    const QString kind = type.toString();
    if (kind == QLatin1String("Interpolated")) {
        return loadInterpolatedRadiationModel(item);
    }
    reportError(QStringLiteral("Unknown Radiation Model type '%1'").arg(messageQuote(kind)));
    return nullptr;
}

tavril::CountedPtr<RadiationExposureTable> CatalogLoader::loadInterpolatedRadiationModel(const CatalogObject& item)
{
    if (!item.contains(QStringLiteral("source"))) {
        reportError(QStringLiteral("No source file specified for radiation exposure model."));
        return nullptr;
    }
    const QString fileName = resolveDataFileName(item.value(QStringLiteral("source")).toString());
    // The ending is tested on the resolved name and in lower case, so "dose.RAD" is accepted too.
    if (!fileName.toLower().endsWith(QLatin1String(".rad"))) {
        reportError(QStringLiteral("Unknown sampled radiation exposure format."));
        return nullptr;
    }
    TextTableMessages messages;
    tavril::CountedPtr<RadiationExposureTable> table
        = loadRadiationExposureFile(fileName, MaxRadiationRecords, &messages);
    // Reported before the null test, so that the messages of a failed load are not lost.
    reportTableMessages(messages);
    if (!table) {
        return nullptr;
    }
    const QVariant coloring = item.value(QStringLiteral("radExposureOnTrajectory"));
    // Only a true boolean counts. A text such as "true" leaves the table's own setting as it was.
    if (coloring.userType() == QMetaType::Bool) {
        table->setTrajectoryColoring(coloring.toBool());
    }
    // The loaded scheme is destroyed at the end of this block, so the table must not hold on to a
    // reference to it.
    if (const std::unique_ptr<tavril::ColorScheme> loaded = loadOptionalColorScheme(item)) {
        table->setColorScheme(*loaded);
    }
    return table;
}

// An absent colorScheme, or one that is not a map, gives null without a message; one that is a map
// but fails to load gives null with a warning. Either way the caller keeps the table and its
// existing scheme.
std::unique_ptr<tavril::ColorScheme> CatalogLoader::loadOptionalColorScheme(const CatalogObject& item)
{
    if (!isMap(item.value(QStringLiteral("colorScheme")))) {
        return nullptr;
    }
    // Lives until the function returns, so it spans both the nested load and the warning after it.
    const FallbackScope fallback(*this);
    std::unique_ptr<tavril::ColorScheme> scheme = loadColorScheme(item.object(QStringLiteral("colorScheme")));
    if (!scheme) {
        reportWarning(QStringLiteral("Invalid colorScheme. Using the default one."));
    }
    return scheme;
}
