#include "app/catalog/catalog_loader.h"

#include "app/catalog/catalog_keys.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/radiation_exposure_table.h"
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

const Eigen::Vector4f kWhite(1.0f, 1.0f, 1.0f, 0.0f);

tavril::Spectrum toSpectrum(const Eigen::Vector4f& color)
{
    return tavril::Spectrum(color.x(), color.y(), color.z());
}

} // namespace

void CatalogLoader::loadArcPlot(tavril::Arc* arc, const QVariantMap& style, const QString& bodyName)
{
    constexpr int kMinimumSamples = 100;
    constexpr int kMaximumSamples = 50000;
    // The automatic window stops short of a full period, so its ends do not meet.
    constexpr double kPeriodFraction = 0.99;

    const QVariant colorValue = style.value(QStringLiteral("color"));
    const QVariant sampleCountValue = style.value(QStringLiteral("sampleCount"));
    const QVariant durationValue = style.value(QStringLiteral("duration"));
    const QVariant fadeValue = style.value(QStringLiteral("fade"));
    const QVariant leadValue = style.value(QStringLiteral("lead"));
    if (!arc || !arc->center() || !arc->trajectory()) {
        return;
    }
    tavril::Trajectory* trajectory = arc->trajectory();

    const int sampleCount = isConvertible(sampleCountValue)
        ? std::clamp(catalogInteger(sampleCountValue), kMinimumSamples, kMaximumSamples)
        : kMinimumSamples;
    double duration = parseDuration(durationValue, DurationUnit::Day);
    if (!(duration > 0.0)) {
        duration = trajectory->period() * kPeriodFraction;
    }
    const double lead = isPresent(style, QStringLiteral("lead")) ? parseDuration(leadValue, DurationUnit::Day) : 0.0;
    const double fade = isConvertible(fadeValue) ? std::clamp(catalogNumber(fadeValue), 0.0, 1.0) : 0.0;
    const Eigen::Vector4f color
        = isPresent(style, QStringLiteral("color")) ? parseColor(colorValue, kWhite) : kWhite;

    const QString tag = QStringLiteral("arc-%1-%2-%3")
                            .arg(bodyName, QString::fromStdString(arc->center()->name()),
                                QString::fromStdString(arc->name()));
    const auto plot = tavril::makeCounted<tavril::TrajectoryGeometry>();
    plot->setFrame(tavril::CountedPtr<tavril::Frame>(arc->trajectoryFrame()));
    plot->setDuration(duration);
    plot->setLead(lead);
    plot->setFade(fade);
    plot->setColor(toSpectrum(color));
    plot->setWindowMode(tavril::TrajectoryGeometry::UpToNow);
    arc->center()->setVisualizer(tag.toStdString(), tavril::makeCounted<tavril::Visualizer>(plot));

    if (const auto* table = dynamic_cast<const InterpolatedStateTrajectory*>(trajectory)) {
        for (unsigned int i = 0; i < table->sampleCount(); ++i) {
            const double t = table->sampleTime(i);
            plot->addSample(t, table->state(t));
        }
    } else {
        plot->computeSamples(trajectory, trajectory->startTime(), trajectory->endTime(), std::uint32_t(sampleCount));
    }
}

std::unique_ptr<tavril::ColorScheme> CatalogLoader::loadColorScheme(const QVariantMap& item)
{
    const QVariant type = item.value(QStringLiteral("type"));
    const QVariant startValue = item.value(QStringLiteral("startValue"));
    const QVariant endValue = item.value(QStringLiteral("endValue"));
    const QVariant intervals = item.value(QStringLiteral("intervals"));

    auto scheme = std::make_unique<tavril::ColorScheme>();
    bool endOk = false;
    const double end = catalogNumber(endValue, &endOk);
    scheme->setRange(catalogNumber(startValue), endOk ? end : 1.0);

    const QString kind = type.toString();
    if (kind == QLatin1String("RadiationMap")) {
        scheme->setDefaultColors(tavril::RadiationMap);
    } else if (kind == QLatin1String("ResolutionMap")) {
        scheme->setDefaultColors(tavril::ResolutionMap);
    } else if (kind == QLatin1String("Custom")) {
        if (!isList(intervals)) {
            reportError(QStringLiteral("Custom intervals are missing or incorrectly defined"));
            return nullptr;
        }
        for (const QVariant& entry : intervals.toList()) {
            if (!isMap(entry)) {
                reportError(QStringLiteral("Invalid interval interval list."));
                return nullptr;
            }
            const QVariantMap interval = entry.toMap();
            const tavril::Spectrum color = toSpectrum(parseColor(interval.value(QStringLiteral("color")), kWhite));
            if (!isPresent(interval, QStringLiteral("startValue"))) {
                scheme->addColor(color);
            } else if (!scheme->addColorAt(color, catalogNumber(interval.value(QStringLiteral("startValue"))))) {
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

tavril::CountedPtr<RadiationExposureTable> CatalogLoader::loadRadiationModel(const QVariantMap& item)
{
    const QVariant type = item.value(QStringLiteral("type"));
    if (!isText(type)) {
        reportError(QStringLiteral("Radiation Model definition is missing type."));
    }
    const QString kind = type.toString();
    if (kind == QLatin1String("Interpolated")) {
        return loadInterpolatedRadiationModel(item);
    }
    reportError(QStringLiteral("Unknown Radiation Model type '%1'").arg(kind));
    return nullptr;
}

tavril::CountedPtr<RadiationExposureTable> CatalogLoader::loadInterpolatedRadiationModel(const QVariantMap& item)
{
    if (!item.contains(QStringLiteral("source"))) {
        reportError(QStringLiteral("No source file specified for radiation exposure model."));
        return nullptr;
    }
    const QString fileName = resolveDataFileName(item.value(QStringLiteral("source")).toString());
    if (!fileName.toLower().endsWith(QLatin1String(".rad"))) {
        reportError(QStringLiteral("Unknown sampled radiation exposure format."));
        return nullptr;
    }
    tavril::CountedPtr<RadiationExposureTable> table = loadRadiationExposureFile(fileName);
    if (!table) {
        return nullptr;
    }
    const QVariant coloring = item.value(QStringLiteral("radExposureOnTrajectory"));
    if (coloring.userType() == QMetaType::Bool) {
        table->setTrajectoryColoring(coloring.toBool());
    }
    const QVariant scheme = item.value(QStringLiteral("colorScheme"));
    if (isMap(scheme)) {
        if (const std::unique_ptr<tavril::ColorScheme> loaded = loadColorScheme(scheme.toMap())) {
            table->setColorScheme(*loaded);
        }
    }
    return table;
}
