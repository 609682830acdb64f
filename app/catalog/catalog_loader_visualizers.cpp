// The visualizer style and feature label readers of CatalogLoader.

#include "app/catalog/catalog_loader.h"

#include "app/catalog/catalog_keys.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/universe_catalog.h"
#include "common/constants.h"
#include "tavril/geometry/plane_geometry.h"
#include "tavril/scene/planetographic.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame.h"
#include "tavril/scene/geometry.h"
#include "tavril/visualizers/axes_visualizer.h"
#include "tavril/visualizers/direction_vector_visualizer.h"
#include "tavril/visualizers/feature_label_set_geometry.h"
#include "tavril/visualizers/local_visualizer.h"
#include "tavril/visualizers/plane_visualizer.h"

#include <QtDebug>

#include <cmath>
#include <limits>

using tavril::AxesVisualizer;
using tavril::CountedPtr;
using tavril::Spectrum;

namespace {

// Frame axes are given this opacity after construction; body axes keep the one AxesVisualizer
// starts with.
constexpr float FrameAxesOpacity = 0.3f;
// Divides 2 * size, so a plane of size 5000 without a gridSubdivision gets a spacing of 2 * 5000 /
// 10 = 1000.
constexpr qint64 DefaultGridSubdivision = 10;
constexpr float DefaultPlaneOpacity = 0.2f;

// noquote() keeps QDebug from putting the message in quotes and escaping its characters.
void debugLine(const QString& message)
{
    qDebug().noquote() << message;
}

// A style's `size`: 1 when the key is missing; false when it does not convert.
bool readSize(const CatalogObject& style, double* size)
{
    // Only an absent key takes the default; a key that holds null goes on to the conversion.
    if (!style.contains(QStringLiteral("size"))) {
        *size = 1.0;
        return true;
    }
    // Text such as "2.5" converts, but "2.5 km" does not, as no unit is read here. On failure
    // catalogNumber leaves 0 in size, so a caller must stop on false and not go on with the value.
    bool ok = false;
    *size = catalogNumber(style.value(QStringLiteral("size")), &ok);
    return ok;
}

// A whole number from 0 to 2³² − 1, written as a number or as the text of
// one; false otherwise. Read in 64 bits, so that −1 or 2³² + 1 cannot wrap
// into range.
bool readUnsigned32(const QVariant& value, qint64* number)
{
    constexpr qint64 Largest = qint64(std::numeric_limits<quint32>::max());
    bool ok = false;
    qint64 read = 0;
    // The whole trimmed text must be a decimal integer: " 12 " reads as 12, while "12.0" and "1e3"
    // are refused.
    if (isText(value)) {
        read = value.toString().trimmed().toLongLong(&ok);
    } else if (value.userType() == QMetaType::LongLong || value.userType() == QMetaType::Int) {
        read = value.toLongLong(&ok);
    } else {
        // Other types go through catalogNumber, which refuses booleans and non-finite values. The
        // range is tested before the cast because converting a double beyond the range of qint64
        // is undefined.
        const double real = catalogNumber(value, &ok);
        ok = ok && real >= 0.0 && real <= double(Largest);
        read = ok ? qint64(real) : 0;
    }
    // The text and integer branches get their range check here. On false the caller's number stays
    // untouched, so a default stored there beforehand survives.
    if (!ok || read < 0 || read > Largest) {
        return false;
    }
    *number = read;
    return true;
}

} // namespace

// Picks the reader by the style's type and passes its result on. Null means no visualizer. The
// catalog goes only to the kinds that refer to other things: a target body for BodyDirection, a
// frame definition for Plane.
CountedPtr<tavril::Visualizer> CatalogLoader::loadVisualizerStyle(const CatalogObject& item, UniverseCatalog* catalog)
{
    const QVariant styleValue = item.value(QStringLiteral("style"));
    if (!isMap(styleValue)) {
        reportError(QStringLiteral("Missing visualizer style."));
        return nullptr;
    }
    const CatalogObject style = item.object(QStringLiteral("style"));
    const QVariant type = style.value(QStringLiteral("type"));
    if (!isText(type)) {
        reportError(QStringLiteral("Bad or missing type for visualizer style."));
        return nullptr;
    }
    // The comparisons are case-sensitive, so "bodyaxes" ends as an unknown type.
    const QString kind = type.toString();
    if (kind == QLatin1String("BodyAxes")) {
        return loadBodyAxesVisualizer(style);
    }
    if (kind == QLatin1String("FrameAxes")) {
        return loadFrameAxesVisualizer(style);
    }
    if (kind == QLatin1String("BodyDirection")) {
        return loadBodyDirectionVisualizer(style, catalog);
    }
    if (kind == QLatin1String("Plane")) {
        return loadPlaneVisualizer(style, catalog);
    }
    // The type is text from the catalog, so messageQuote escapes control and invisible characters
    // and cuts a long one before it enters the message.
    reportError(QStringLiteral("Unknown visualizer type '%1'").arg(messageQuote(kind)));
    return nullptr;
}

// A bad size goes to the debug output, not to reportError; the caller just receives null.
CountedPtr<AxesVisualizer> CatalogLoader::loadBodyAxesVisualizer(const CatalogObject& style)
{
    double size = 1.0;
    if (!readSize(style, &size)) {
        debugLine(QStringLiteral("Bad size given for BodyAxes visualizer"));
        return nullptr;
    }
    return tavril::makeCounted<AxesVisualizer>(AxesVisualizer::BodyAxes, size);
}

CountedPtr<AxesVisualizer> CatalogLoader::loadFrameAxesVisualizer(const CatalogObject& style)
{
    double size = 1.0;
    if (!readSize(style, &size)) {
        debugLine(QStringLiteral("Bad size given for FrameAxes visualizer"));
        return nullptr;
    }
    auto axes = tavril::makeCounted<AxesVisualizer>(AxesVisualizer::FrameAxes, size);
    axes->arrows()->setOpacity(FrameAxesOpacity);
    return axes;
}

// Needs a readable size and a target body that the catalog already holds; otherwise the result is
// null. An unreadable colour does not stop it.
CountedPtr<tavril::DirectionVectorVisualizer> CatalogLoader::loadBodyDirectionVisualizer(
    const CatalogObject& style, UniverseCatalog* catalog)
{
    double size = 1.0;
    if (!readSize(style, &size)) {
        debugLine(QStringLiteral("Bad size given for BodyDirection visualizer"));
        return nullptr;
    }
    const QVariant target = style.value(QStringLiteral("target"));
    // Read before the target is checked, so an unreadable colour is warned about even if the
    // target then fails. A missing or unreadable colour gives white.
    const Spectrum color = colorSpectrumValue(style, QStringLiteral("color"), m_warnUnreadable);
    if (!isText(target)) {
        debugLine(QStringLiteral("Bad or missing target for BodyDirection visualizer"));
        return nullptr;
    }
    // Exact names only: a body must be defined before a direction points at it.
    tavril::Entity* targetBody = catalog->find(target.toString(), UniverseCatalog::ExactMatch);
    // Tells a body that this load refused from one that was never defined. The first is reported
    // as an error, as the catalog does name the body; the second goes to the debug output below.
    if (!targetBody && refusedInThisLoad(target.toString())) {
        reportError(QStringLiteral("Target body '%1' for BodyDirection visualizer was refused above.")
                        .arg(messageQuote(target.toString())));
        return nullptr;
    }
    if (!targetBody) {
        debugLine(QStringLiteral("Target body %1 for BodyDirection visualizer not found")
                      .arg(messageQuote(target.toString())));
        return nullptr;
    }
    auto direction
        = tavril::makeCounted<tavril::DirectionVectorVisualizer>(size, CountedPtr<tavril::Entity>(targetBody));
    direction->setColor(color);
    return direction;
}

// A bad size, frame or gridSubdivision gives null, and here a bad size is reported as an error,
// unlike in the other styles. An unreadable colour or opacity only warns and falls back to its
// default.
CountedPtr<tavril::PlaneVisualizer> CatalogLoader::loadPlaneVisualizer(
    const CatalogObject& style, UniverseCatalog* catalog)
{
    double size = 1.0;
    if (!readSize(style, &size)) {
        reportError(QStringLiteral("Bad size given for Plane visualizer"));
        return nullptr;
    }
    const QVariant gridSubdivision = style.value(QStringLiteral("gridSubdivision"));
    const QVariant frameValue = style.value(QStringLiteral("frame"));

    CountedPtr<tavril::Frame> frame;
    // Without a frame the plane lies in EquatorJ2000. Text names an inertial frame; a map is a
    // full frame definition, which may need the catalog.
    if (!isPresent(style, QStringLiteral("frame"))) {
        frame = loadInertialFrame(QStringLiteral("EquatorJ2000"));
    } else if (isText(frameValue)) {
        frame = loadInertialFrame(frameValue.toString());
    } else if (isMap(frameValue)) {
        frame = loadFrame(style.object(QStringLiteral("frame")), catalog);
    } else {
        reportError(QStringLiteral("Invalid frame for plane visualizer: a frame name or definition is needed"));
    }
    // Catches both the invalid kind reported just above and a null from either frame loader.
    if (!frame) {
        return nullptr;
    }

    qint64 subdivisions = DefaultGridSubdivision;
    // An absent key skips the reading and keeps the default of 10. A written 0 is valid and must
    // be kept apart from the default, since it later selects the outline and avoids a division by
    // zero.
    if (isPresent(style, QStringLiteral("gridSubdivision")) && !readUnsigned32(gridSubdivision, &subdivisions)) {
        reportError(QStringLiteral("gridSubdivision for plane visualizer must be a non-negative integer"));
        return nullptr;
    }
    // An opacity that does not read or exceeds the float range gives 0.2 with a warning.
    const float opacity = floatValue(style, QStringLiteral("opacity"), DefaultPlaneOpacity, m_warnUnreadable);

    auto plane = tavril::makeCounted<tavril::PlaneVisualizer>(size);
    tavril::PlaneGeometry* grid = plane->planeGeometry();
    // Spacing 0 draws the outline only; the plane itself caps the number of lines.
    grid->setGridSpacing(subdivisions == 0 ? 0.0 : 2.0 * size / double(subdivisions));
    grid->setColor(colorSpectrumValue(style, QStringLiteral("color"), m_warnUnreadable));
    grid->setOpacity(opacity);
    plane->setFrame(frame);
    return plane;
}

// Builds one label set in the body's own coordinates from the item's features list. The body must
// not be null, as it is dereferenced unchecked. A missing list or a bad feature is reported.
CountedPtr<tavril::Visualizer> CatalogLoader::loadFeatureLabels(const CatalogObject& item, const tavril::Entity* body)
{
    const QVariant features = item.value(QStringLiteral("features"));
    if (!isList(features)) {
        reportError(QStringLiteral("Features list in FeatureLabels item is missing or invalid."));
        return nullptr;
    }
    const tavril::Geometry* geometry = body->geometry();
    // Labels are placed on an ellipsoid's surface, so a body without one gets none; this null
    // comes back without a report.
    if (!geometry || !geometry->isEllipsoidal()) {
        return nullptr;
    }

    // Features are given in the sense the body turns: coordinates on a body
    // whose north pole points below the ecliptic are mirrored.
    const Eigen::Vector3d pole = loadInertialFrame(QStringLiteral("EclipticJ2000"))->orientation(0.0).conjugate()
        * (body->orientation(0.0) * Eigen::Vector3d::UnitZ());
    // The pole is the body's z axis at time 0, turned into ecliptic coordinates. With a pole of
    // (0, 0.3, -0.95) the sense is -1, and a feature at latitude 20, longitude 30 is placed at
    // -20, -30. A pole exactly in the ecliptic counts as north.
    const double sense = pole.z() < 0.0 ? -1.0 : 1.0;

    auto labels = tavril::makeCounted<tavril::FeatureLabelSetGeometry>();
    const Eigen::Vector3d semiAxes = geometry->ellipsoid().semiAxes();
    labels->setBodyEllipsoid(semiAxes);
    const Spectrum featureColor(1.0f, 1.0f, 0.85f);

    const QVariantList entries = features.toList();
    for (int index = 0; index < entries.size(); ++index) {
        // The list is all or nothing: a feature that does not read leaves every label out.
        const auto refuse = [this, index](const QString& problem, const QVariant& name) {
            // A feature is named in the message if its name is text, otherwise by its position
            // counted from 1.
            const QString feature = isText(name) ? QStringLiteral("'%1'").arg(messageQuote(name.toString()))
                                                 : QStringLiteral("number %1").arg(index + 1);
            reportError(problem.arg(feature) + QStringLiteral("; no label of the list is loaded"));
            // Lets each check below report and leave the method in one return statement; the
            // labels gathered so far are dropped with the set.
            return nullptr;
        };
        if (!isMap(entries[index])) {
            return refuse(QStringLiteral("Bad feature in FeatureLabels list: feature %1 is not an object"), QVariant());
        }
        // Passes the same position, counted from 1, that the messages use.
        const CatalogObject feature = item.element(QStringLiteral("features"), entries[index], index + 1);
        const QVariant name = feature.value(QStringLiteral("name"));
        if (!isText(name)) {
            return refuse(QStringLiteral("Bad or missing name for feature %1"), name);
        }
        // Shared by the three readings below. Each one overwrites it, so it must be tested before
        // the next.
        bool ok = false;
        const double longitude = catalogNumber(feature.value(QStringLiteral("longitude")), &ok);
        if (!ok) {
            return refuse(QStringLiteral("Bad or missing longitude for feature %1"), name);
        }
        const double latitude = catalogNumber(feature.value(QStringLiteral("latitude")), &ok);
        if (!ok) {
            return refuse(QStringLiteral("Bad or missing latitude for feature %1"), name);
        }
        // A plain number is in kilometres, while text may carry a unit: "500 m" gives 0.5.
        const double diameter = parseDistance(feature.value(QStringLiteral("diameter")), LengthUnit::Kilometer, &ok);
        // The size is kept in single precision.
        if (!ok || std::fabs(diameter) > double(std::numeric_limits<float>::max())) {
            return refuse(QStringLiteral("Bad or missing diameter for feature %1"), name);
        }
        // Latitude comes before longitude, both in radians. The sense multiplies both, which
        // mirrors the position.
        const Eigen::Vector3d position = tavril::planetographicToCartesian(
            semiAxes, sense * latitude * kRadiansPerDegree, sense * longitude * kRadiansPerDegree, 0.0);
        // The label set takes half the diameter, so a feature 100 km across is added with 50.
        labels->addFeature(
            name.toString().toUtf8().toStdString(), position.cast<float>(), float(diameter * 0.5), featureColor);
    }
    // An empty features list also gets here and gives a visualizer without labels, not null.
    return tavril::makeCounted<tavril::LocalVisualizer>(labels);
}
