// The sensor and observation geometry readers of CatalogLoader.

#include "app/catalog/catalog_loader.h"

#include "app/catalog/catalog_keys.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/universe_catalog.h"
#include "app/ephemeris/spice_error.h"
#include "app/ephemeris/spice_frame.h"
#include "app/observations/sky_observations.h"
#include "app/observations/spice_sensor.h"
#include "app/observations/stored_sensor_observations.h"
#include "common/constants.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/color_scheme.h"
#include "tavril/visualizers/local_visualizer.h"
#include "tavril/visualizers/observation_label_set_geometry.h"
#include "tavril/visualizers/sensor_frustum_geometry.h"

#include "SpiceUsr.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

using tavril::CountedPtr;
using tavril::Entity;
using tavril::SensorFrustumGeometry;
using tavril::Spectrum;

namespace {

const QString ObservationLabelsTag = QStringLiteral("main observation labels");
// In degrees; loadSensorGeometry multiplies it by kRadiansPerDegree before use, so a sensor
// without horizontalFov or verticalFov gets 5 degrees, about 0.0873 radians.
constexpr double DefaultFieldOfViewDegrees = 5.0;
constexpr float DefaultFrustumOpacity = 0.3f;
constexpr float DefaultGridOpacity = 0.15f;
constexpr double DefaultObservationRate = 60.0;
// The draw order of sky outlines: above the stars and constellations.
constexpr int SkyObservationsDrawOrder = 99;
// The fewest divisions observations take from a catalog: a swath of three
// steps, an outline of two points along each side.
constexpr int LeastAlongTrackDivisions = 3;
constexpr int LeastSideDivisions = 2;

// A SPICE integer code written as a whole number or as the text of one.
bool readInstrumentCode(const QVariant& value, int* code)
{
    // Text is settled here and does not fall through to the number branch: " -82000 " is trimmed
    // and gives -82000, while a name such as "CAMERA" makes toInt fail. On failure the caller's
    // code is left untouched, and the caller may still look the text up as a name.
    if (isText(value)) {
        bool ok = false;
        const int number = value.toString().trimmed().toInt(&ok);
        if (ok) {
            *code = number;
        }
        return ok;
    }
    // A boolean would otherwise convert to 0 or 1 and pass as an instrument code.
    if (value.userType() == QMetaType::Bool || !isConvertible(value)) {
        return false;
    }
    bool ok = false;
    const double number = catalogNumber(value, &ok);
    // The range is tested while the value is still a double, because casting one that does not fit
    // an int is undefined. 12.5 fails the floor test, 3e9 the upper limit; NaN is unequal to its
    // own floor and is refused too, and an infinity falls to the limits.
    if (!ok || number != std::floor(number) || number < double(std::numeric_limits<int>::min())
        || number > double(std::numeric_limits<int>::max())) {
        return false;
    }
    *code = int(number);
    return true;
}

// An opacity of a frustum, 0 to 1: outside them the nearer limit, which is
// how it draws, with a warning.
float opacityValue(const CatalogObject& item, const QString& key, float fallback, const ValueWarning& warn)
{
    const float opacity = floatValue(item, key, fallback, warn);
    const float limited = std::clamp(opacity, 0.0f, 1.0f);
    // The warning depends on whether clamping changed the value: 1.5 becomes 1 and is reported,
    // 0.3 passes silently. It quotes the limit that is used in place of the given value.
    if (limited != opacity) {
        warn(QStringLiteral("%1 is outside 0 to 1; using %2.").arg(keyValueText(item, key), QString::number(limited)));
    }
    return limited;
}

// Why the observations stopped at a body without a position or axes: first
// the body up the chain of the sensor or the target whose data end there, or
// that does not exist then, which is the item to mend; the date lets the
// author find the data's end.
QString unplacedObservationText(const StoredSensorObservations& observations, bool withoutAxes)
{
    const QString unplaced = messageQuote(QString::fromStdString(observations.unplacedBodyName()));
    const QString date = messageUtcDate(observations.unplacedTime());
    // An empty missing body name means that no other body up the chain is to blame, so the
    // sentence is about the unplaced body itself. Existence is tested before the choice between
    // axes and position, since a body that does not exist then lacks both.
    if (observations.missingBodyName().empty()) {
        const QString lacks = !observations.missingBodyExists()
            ? QStringLiteral("does not exist")
            : (withoutAxes ? QStringLiteral("has no orientation") : QStringLiteral("has no position"));
        return QStringLiteral("%1 %2 at %3 during observation").arg(unplaced, lacks, date);
    }
    // Here two bodies are named: the one to mend first, then the one that could not be placed
    // because of it, as in "A has no position at (date) during observation: B moves with it".
    const QString missing = messageQuote(QString::fromStdString(observations.missingBodyName()));
    const QString lacks = !observations.missingBodyExists()
        ? QStringLiteral("does not exist")
        : (withoutAxes ? QStringLiteral("has no position or axes") : QStringLiteral("has no position"));
    const QString follows = withoutAxes ? QStringLiteral("the axes of %1 turn with it").arg(unplaced)
                                        : QStringLiteral("%1 moves with it").arg(unplaced);
    return QStringLiteral("%1 %2 at %3 during observation: %4").arg(missing, lacks, date, follows);
}

} // namespace

// Both sensor readers come here when the catalog has no body of the target's name. Each returns
// null afterwards, so the item is refused, not loaded without a target.
void CatalogLoader::reportTargetNotFound(const QString& target)
{
    // A body that was refused earlier in this load is absent for a reason already reported.
    // Telling the author to define it would mislead, so the message points back to that error.
    if (refusedInThisLoad(target)) {
        reportError(QStringLiteral("Target '%1' for sensor geometry was refused above.").arg(messageQuote(target)));
        return;
    }
    reportError(QStringLiteral("Target for sensor geometry not found: no body '%1' is defined before this item; "
                               "define the target earlier in the file, or in a catalog loaded before it.")
                    .arg(messageQuote(target)));
}

// Gives the SPICE frame in which a sensor's geometry points, as a new object on each call. The
// result is null for a geometry that is not a SpiceSensor, so callers must test it.
CountedPtr<tavril::Frame> CatalogLoader::sensorFrame(const tavril::Geometry* geometry)
{
    // The cast also yields null for a null geometry, so a body without one needs no test of its
    // own.
    const auto* sensor = dynamic_cast<const SpiceSensor*>(geometry);
    if (!sensor) {
        return nullptr;
    }
    return tavril::makeCounted<SpiceFrame>(sensor->frameName());
}

// Shared by both sensor readers. It checks only that the target is text; the callers look the body
// up themselves later. rangeKm is written on success alone, so it must not be relied on after a
// false return.
bool CatalogLoader::readSensorTargetAndRange(const CatalogObject& item, double* rangeKm)
{
    if (!isText(item.value(QStringLiteral("target")))) {
        reportError(QStringLiteral("Bad or missing target for sensor geometry"));
        return false;
    }
    // Unlike the opacities and colors, the range has no fallback: a missing or unreadable one
    // refuses the whole item through itemRefusal.
    const std::optional<double> range = requiredDistance(item, QStringLiteral("range"), LengthUnit::Kilometer,
        itemRefusal(QStringLiteral("Bad or missing range for sensor geometry")));
    if (!range) {
        return false;
    }
    *rangeKm = *range;
    return true;
}

// Reads a plain frustum, whose field of view comes from the item and not from SPICE. Values are
// read and the target is found before the frustum is created, so each refusal returns null with
// nothing half built. Keys with a fallback only warn; target, range and a given orientation can
// refuse the item.
CountedPtr<SensorFrustumGeometry> CatalogLoader::loadSensorGeometry(const CatalogObject& item, UniverseCatalog* catalog)
{
    const QVariant target = item.value(QStringLiteral("target"));
    const QVariant shape = item.value(QStringLiteral("shape"));
    double rangeKm = 0.0;
    if (!readSensorTargetAndRange(item, &rangeKm)) {
        return nullptr;
    }
    const double defaultFov = DefaultFieldOfViewDegrees * kRadiansPerDegree;
    const double horizontalFov = angleValue(item, QStringLiteral("horizontalFov"), defaultFov, m_warnUnreadable);
    const double verticalFov = angleValue(item, QStringLiteral("verticalFov"), defaultFov, m_warnUnreadable);
    for (const auto& [key, fov] : { std::pair { QStringLiteral("horizontalFov"), horizontalFov },
             std::pair { QStringLiteral("verticalFov"), verticalFov } }) {
        // Written as a negated comparison so that NaN is caught along with zero and negative
        // angles. This only warns: the frustum is still built with the angle as given.
        if (!(fov > 0.0)) {
            reportWarning(
                keyValueText(item, key) + QStringLiteral(" is not above 0: the field of view is never seen."));
        }
    }
    const Spectrum color = colorSpectrumValue(item, QStringLiteral("frustumColor"), m_warnUnreadable);
    const float frustumOpacity
        = opacityValue(item, QStringLiteral("frustumOpacity"), DefaultFrustumOpacity, m_warnUnreadable);
    const float gridOpacity = opacityValue(item, QStringLiteral("gridOpacity"), DefaultGridOpacity, m_warnUnreadable);

    Eigen::Quaterniond orientation = Eigen::Quaterniond::Identity();
    // A missing orientation means identity, but one that is present and unreadable refuses the
    // item. Falling back to identity there would draw the frustum pointing in a direction the
    // author did not ask for.
    if (isPresent(item, QStringLiteral("orientation"))) {
        const std::optional<Eigen::Quaterniond> given = requiredQuaternion(
            item, QStringLiteral("orientation"), itemRefusal(QStringLiteral("Bad orientation given for sensor geometry")));
        if (!given) {
            return nullptr;
        }
        orientation = *given;
    }

    // Bodies are resolved at once, not after the whole file is read, so the target has to be in
    // the catalog before this item is loaded.
    Entity* targetBody = catalog->find(target.toString(), UniverseCatalog::ExactMatch);
    if (!targetBody) {
        reportTargetNotFound(target.toString());
        return nullptr;
    }

    auto frustum = tavril::makeCounted<SensorFrustumGeometry>();
    frustum->setTarget(targetBody);
    frustum->setFrustumColor(color);
    frustum->setFrustumOpacity(frustumOpacity);
    frustum->setGridOpacity(gridOpacity);
    frustum->setRange(rangeKm);
    frustum->setHorizontalFov(horizontalFov);
    frustum->setVerticalFov(verticalFov);
    frustum->setOrientation(orientation);
    const QString shapeName = shape.toString();
    // The comparison is exact and case sensitive. Another word, or no shape at all, leaves the
    // shape the frustum was created with, and no warning is given.
    if (isText(shape) && shapeName == QLatin1String("elliptical")) {
        frustum->setFrustumShape(tavril::Elliptical);
    } else if (isText(shape) && shapeName == QLatin1String("rectangular")) {
        frustum->setFrustumShape(tavril::Rectangular);
    }
    // The source is the body of the item being loaded, found through m_currentItemName. That name
    // must therefore be set, and its body be in the catalog, before this reader runs.
    frustum->setSource(catalog->find(m_currentItemName, UniverseCatalog::ExactMatch));
    return frustum;
}

// Reads a sensor whose field of view and frame come from SPICE: the item supplies an instrument,
// which is turned into an integer code, and the sensor then reads its own field of view by that
// code. The kernels describing the instrument must be loaded by then.
CountedPtr<SpiceSensor> CatalogLoader::loadSpiceSensorGeometry(const CatalogObject& item, UniverseCatalog* catalog)
{
    const QVariant instrumentName = item.value(QStringLiteral("instrName"));
    const QVariant target = item.value(QStringLiteral("target"));

    int instrumentId = 0;
    // A code given directly wins; only text that is not a whole number goes on to the SPICE name
    // lookup. Anything else, such as a boolean or 12.5, is reported as unknown.
    bool known = readInstrumentCode(instrumentName, &instrumentId);
    if (!known && isText(instrumentName)) {
        SpiceInt code = 0;
        SpiceBoolean found = SPICEFALSE;
        // The Latin-1 temporary lives until the end of this full expression, which is long enough
        // for the call. Keeping only its constData pointer for a later statement would leave it
        // dangling.
        bodn2c_c(instrumentName.toString().toLatin1().constData(), &code, &found);
        // SPICE keeps its error status until it is reset. Without reset_c a failed lookup here
        // would make later failed_c checks report an error that is not theirs. The failure then
        // counts as an unknown instrument.
        if (failed_c()) {
            reset_c();
        } else if (found) {
            instrumentId = int(code);
            known = true;
        }
    }
    if (!known) {
        reportError(
            QStringLiteral("Unknown instrument '%1' for SPICE Sensor.").arg(messageQuote(instrumentName.toString())));
        return nullptr;
    }
    double rangeKm = 0.0;
    if (!readSensorTargetAndRange(item, &rangeKm)) {
        return nullptr;
    }
    const Spectrum color = colorSpectrumValue(item, QStringLiteral("frustumColor"), m_warnUnreadable);
    const float frustumOpacity
        = opacityValue(item, QStringLiteral("frustumOpacity"), DefaultFrustumOpacity, m_warnUnreadable);
    const float gridOpacity = opacityValue(item, QStringLiteral("gridOpacity"), DefaultGridOpacity, m_warnUnreadable);
    const float footprintOpacity = floatValue(item, QStringLiteral("footprintOpacity"), 1.0f, m_warnUnreadable);

    Entity* targetBody = catalog->find(target.toString(), UniverseCatalog::ExactMatch);
    if (!targetBody) {
        reportTargetNotFound(target.toString());
        return nullptr;
    }

    auto sensor = tavril::makeCounted<SpiceSensor>(instrumentId);
    // The sensor supplies its own error text on failure. This check stands before the frame name
    // is used and before any setter, so an instrument without a readable field of view is dropped
    // at once.
    if (!sensor->readFieldOfView()) {
        reportError(QString::fromStdString(sensor->errorMessage()));
        return nullptr;
    }
    // The body turns with the instrument's frame: without its orientation it points nowhere it did.
    const QString instrumentFrame = QString::fromLatin1(sensor->frameName().c_str());
    // This only warns. The sensor is still returned, as its frame may be of use even if not at
    // every time.
    warnOfUnusableSpiceFrame(QStringLiteral("The frame '%1' of %2")
                                 .arg(messageQuote(instrumentFrame), keyValueText(item, QStringLiteral("instrName"))),
        instrumentFrame, false);
    sensor->setTarget(targetBody);
    sensor->setFrustumColor(color);
    sensor->setFrustumOpacity(frustumOpacity);
    sensor->setGridOpacity(gridOpacity);
    sensor->setFootprintOpacity(footprintOpacity);
    sensor->setRange(rangeKm);
    sensor->setSource(catalog->find(m_currentItemName, UniverseCatalog::ExactMatch));

    const QVariant onlyDuringObservations = item.value(QStringLiteral("onlyVisibleDuringObs"));
    // Only a real boolean is taken. Text such as "true" or a number is passed over without a
    // warning, and the sensor keeps its own setting; the same holds for rangeTracking below.
    if (onlyDuringObservations.userType() == QMetaType::Bool) {
        sensor->setOnlyVisibleDuringObservations(onlyDuringObservations.toBool());
    }
    const QVariant rangeTracking = item.value(QStringLiteral("rangeTracking"));
    if (rangeTracking.userType() == QMetaType::Bool) {
        sensor->setRangeTracking(rangeTracking.toBool());
    }
    // The sensor's own sample count is the fallback, so leaving the key out changes nothing. Given
    // values are held between 1 and MaxSamplesPerEdge.
    sensor->setSamplesPerEdge(integerValueWithin(item, QStringLiteral("sideDivisions"), sensor->samplesPerEdge(), 1,
        SpiceSensor::MaxSamplesPerEdge, m_warnUnreadable));
    return sensor;
}

// Builds the footprints of an existing sensor body. The sensor is found and checked first, then
// the settings are applied, then each group is computed, and last come the sky layer and the
// label, which use the computed results. A null return means that an error has been reported or
// that a group was refused.
CountedPtr<StoredSensorObservations> CatalogLoader::loadObservationsGeometry(
    const CatalogObject& item, UniverseCatalog* catalog, const QString& bodyName)
{
    const QVariant sensorName = item.value(QStringLiteral("sensor"));
    if (!isText(sensorName)) {
        reportError(QStringLiteral("Bad or missing sensor name for sensor observations geometry"));
        return nullptr;
    }
    Entity* sensorBody = catalog->find(sensorName.toString(), UniverseCatalog::ExactMatch);
    // The refused case is tested before the general one so that the author is sent to the first
    // error and not told to define a body that the file does contain.
    if (!sensorBody && refusedInThisLoad(sensorName.toString())) {
        reportError(QStringLiteral("Sensor '%1' for sensor observations geometry was refused above.")
                        .arg(messageQuote(sensorName.toString())));
        return nullptr;
    }
    if (!sensorBody) {
        reportError(QStringLiteral("Sensor for sensor observations geometry not found: no body '%1' is defined before "
                                   "this item; define the sensor body earlier in the file, or in a catalog loaded "
                                   "before it.")
                        .arg(messageQuote(sensorName.toString())));
        return nullptr;
    }
    // Named by the key and the body: a craft named in place of its camera is the likely slip.
    const QString spiceSensorNeeded = QStringLiteral("; name the body whose geometry is the \"Spice\" instrument.");
    // Tested apart from the cast below: a null geometry would fail that cast as well, and the
    // message would then wrongly speak of a geometry of another kind.
    if (!sensorBody->geometry()) {
        reportError(QStringLiteral("Sensor for sensor observations does not have geometry: %1 names a body without one")
                        .arg(keyValueText(item, QStringLiteral("sensor")))
            + spiceSensorNeeded);
        return nullptr;
    }
    // The computation and the label need the sensor's target and its observation windows.
    auto* sensor = dynamic_cast<SpiceSensor*>(sensorBody->geometry());
    if (!sensor) {
        reportError(QStringLiteral("Sensor for sensor observations is not a SPICE sensor: %1 names a body whose "
                                   "geometry is not \"Spice\"")
                        .arg(keyValueText(item, QStringLiteral("sensor")))
            + spiceSensorNeeded);
        return nullptr;
    }

    const QVariant label = item.value(QStringLiteral("label"));
    const QVariant showResWithColor = item.value(QStringLiteral("showResWithColor"));
    const QVariant fillInObservations = item.value(QStringLiteral("fillInObservations"));
    const QVariant displayOnCelestialSphere = item.value(QStringLiteral("displayOnCelestialSphere"));

    auto observations = tavril::makeCounted<StoredSensorObservations>();
    // The sensor and the settings below are in place before any group is loaded, because
    // loadObservationGroup runs the computation at once on this object.
    observations->setSensor(sensor);
    observations->setFootprintColor(colorSpectrumValue(item, QStringLiteral("footprintColor"), m_warnUnreadable));
    // The fill starts at the footprint's opacity, so both take the footprint's as their fallback.
    const float opacity
        = floatValue(item, QStringLiteral("footprintOpacity"), observations->footprintOpacity(), m_warnUnreadable);
    observations->setFootprintOpacity(opacity);
    observations->setFillOpacity(opacity);
    if (displayOnCelestialSphere.userType() == QMetaType::Bool) {
        observations->setDisplayOnCelestialSphere(displayOnCelestialSphere.toBool());
    }
    if (showResWithColor.userType() == QMetaType::Bool) {
        observations->setShowResWithColor(showResWithColor.toBool());
    }
    // A null scheme means that none was loaded, and the observations keep the one they have. The
    // scheme is passed by reference and the pointer ends with this block.
    if (const std::unique_ptr<tavril::ColorScheme> scheme = loadOptionalColorScheme(item)) {
        observations->setColorScheme(*scheme);
    }
    // A count outside its range takes the nearer limit, with a warning.
    observations->setAlongTrackDivisions(
        integerValueWithin(item, QStringLiteral("alongTrackDivisions"), observations->alongTrackDivisions(),
            LeastAlongTrackDivisions, StoredSensorObservations::MaxAlongTrackDivisions, m_warnUnreadable));
    // A sideDivisions of 1 is raised to 2 here, and an alongTrackDivisions of 1 to 3 above; values
    // over the class's limits are lowered to them.
    observations->setSideDivisions(
        integerValueWithin(item, QStringLiteral("sideDivisions"), observations->sideDivisions(), LeastSideDivisions,
            StoredSensorObservations::MaxSideDivisions, m_warnUnreadable));
    observations->setShadowVolumeScaleFactor(floatValue(item, QStringLiteral("shadowVolumeScaleFactor"),
        observations->shadowVolumeScaleFactor(), m_warnUnreadable));
    if (fillInObservations.userType() == QMetaType::Bool) {
        observations->setFillInObservations(fillInObservations.toBool());
    }

    // There are three ways to give groups: a list, whose entries are loaded in turn into the same
    // observations; a "groups" that is no list, which warns and leaves the geometry without
    // groups; and no "groups" key, where the item itself is read as the single group. An empty
    // list is accepted and also yields no groups.
    if (isPresent(item, QStringLiteral("groups"))) {
        const QVariant groups = item.value(QStringLiteral("groups"));
        if (isList(groups)) {
            const QVariantList entries = groups.toList();
            for (int index = 0; index < entries.size(); ++index) {
                const QVariant& group = entries[index];
                // One bad entry refuses the whole geometry, even if earlier groups were already
                // computed: the local pointer is dropped and nothing has been handed to the
                // universe yet.
                if (!isMap(group)) {
                    reportError(QStringLiteral("Invalid group in groups list."));
                    return nullptr;
                }
                // The position is passed counting from 1, so the first entry is 1 and not 0.
                if (!loadObservationGroup(
                        item.element(QStringLiteral("groups"), group, index + 1), observations.get())) {
                    reportError(QStringLiteral("Invalid observation group"));
                    return nullptr;
                }
            }
        } else {
            reportWarning(QStringLiteral("Groups must be an array; the observations have no groups"));
        }
    } else if (!loadObservationGroup(item.inlined(), observations.get())) {
        reportError(QStringLiteral("Invalid observation group"));
        return nullptr;
    }

    // This can be asked only after the groups are loaded, since the outlines come from the
    // computation. Without outlines no layer is added.
    if (!observations->skyOutlines().empty()) {
        auto sky = tavril::makeCounted<SkyObservations>();
        sky->setObservations(observations.get());
        sky->setOrientation(tavril::InertialFrame::icrf()->orientation(0.0));
        sky->setVisible(true);
        sky->setDrawOrder(SkyObservationsDrawOrder);
        // The layer's key contains the body name, so observation bodies with different names do
        // not share a layer.
        m_universe->setLayer(("sky observations " + bodyName).toStdString(), sky);
    }

    // Labels come after the groups because they read the anchor and its time from the
    // observations. A failure to place a label does not refuse the geometry.
    loadObservationLabels(label, observations.get(), catalog, bodyName);
    return observations;
}

// Reads the times and rate of one group and computes it into the observations. Reporting is done
// here, so the caller adds only a general message. False must be taken as the end of the whole
// geometry, because nothing here undoes what earlier groups added.
bool CatalogLoader::loadObservationGroup(const CatalogObject& group, StoredSensorObservations* observations)
{
    const double rate = numberValue(group, QStringLiteral("obsRate"), DefaultObservationRate, m_warnUnreadable);
    // Zero is let through and handed to computeObservations; only a negative rate is refused.
    if (rate < 0.0) {
        reportError(QStringLiteral("Observation rate must not be negative"));
        return false;
    }

    // Times are seconds from J2000. The defaults, start 1 and end 0, are in the wrong order on
    // purpose of the check below: with both keys missing, 1 < 0 is false and the group is refused.
    // With only endTime missing, a startTime 100 seconds before J2000 gives -100 < 0 and the group
    // runs up to J2000.
    double start = 1.0;
    if (isPresent(group, QStringLiteral("startTime"))) {
        const std::optional<double> given
            = requiredDate(group, QStringLiteral("startTime"), itemRefusal(QStringLiteral("Invalid startTime specified.")));
        if (!given) {
            return false;
        }
        start = *given;
    }
    double end = 0.0;
    if (isPresent(group, QStringLiteral("endTime"))) {
        const std::optional<double> given
            = requiredDate(group, QStringLiteral("endTime"), itemRefusal(QStringLiteral("Invalid endTime specified.")));
        if (!given) {
            return false;
        }
        end = *given;
    }
    // Equal times are refused as well, and so is NaN, for which the comparison is false.
    if (!(start < end)) {
        // A time left out is named by what it then is.
        const auto timeText = [&group](const QString& key, const QString& fallback) {
            return isPresent(group, key) ? keyValueText(group, key) : fallback;
        };
        reportError(
            QStringLiteral("End time must be after the start time: %1 is not after %2.")
                .arg(timeText(QStringLiteral("endTime"), QStringLiteral("the end without an endTime, J2000.0,")),
                    timeText(QStringLiteral("startTime"),
                        QStringLiteral("the start without a startTime, one second after J2000.0"))));
        return false;
    }

    // The first frame that fails is the one that stops the computation: it tells why.
    const SpiceError::FailureWatch watch;
    // The watch above has to exist before this call, or it would miss the failure whose reason the
    // NoOrientation case asks for.
    switch (observations->computeObservations(start, end, rate)) {
    case StoredSensorObservations::Computed:
        return true;
    case StoredSensorObservations::CoincidingBodies:
        reportError(QStringLiteral("Target and source have equal positions during observation"));
        return false;
    case StoredSensorObservations::NoPosition:
        reportError(unplacedObservationText(*observations, false));
        return false;
    case StoredSensorObservations::TooManyObservations:
        reportError(QStringLiteral("Too many observations in group (limit %1)")
                        .arg(qint64(StoredSensorObservations::MaxInstants)));
        return false;
    case StoredSensorObservations::NoOrientation: {
        // The sensor's pointing or the target's axes: footprints from them would lie where nothing was seen.
        const QString frame = QString::fromStdString(observations->unorientedFrameName());
        // A missing clock in the loader's words, which name the clock's frame; else SPICE's reason.
        const QString gap = spiceClockGap(frame);
        QString reason = watch.failureReason();
        // The reasons are tried from the most helpful to the least: a missing clock, then what
        // SPICE said, then a general sentence, so the message does not end in an empty reason.
        if (!gap.isEmpty()) {
            reason = QStringLiteral("it ") + gap;
        } else if (reason.isEmpty()) {
            reason = QStringLiteral("the loaded kernels cannot turn it into J2000 then");
        }
        reportError(QStringLiteral("SPICE frame '%1' has no orientation at %2 during observation: %3")
                        .arg(messageQuote(frame), messageUtcDate(observations->unplacedTime()), reason));
        return false;
    }
    case StoredSensorObservations::NoTargetGeometry:
        reportError(QStringLiteral("Target for sensor observations has no geometry"));
        return false;
    // The same text builder as for NoPosition; true selects the wording about axes in place of
    // position.
    case StoredSensorObservations::NoAxes:
        reportError(unplacedObservationText(*observations, true));
        return false;
    // Any other result refuses the group without a message of its own; the caller still reports an
    // invalid group.
    default:
        return false;
    }
}

// Adds one label for the observations to a label set shown on the observations' body. It has no
// way to fail loudly: if a body or a fitting geometry is lacking, it returns and the observations
// stay unlabeled.
void CatalogLoader::loadObservationLabels(
    const QVariant& label, StoredSensorObservations* observations, UniverseCatalog* catalog, const QString& bodyName)
{
    const SpiceSensor* sensor = observations->sensor();
    Entity* target = sensor ? sensor->target() : nullptr;
    const tavril::Geometry* targetGeometry = target ? target->geometry() : nullptr;
    // The label set needs the target's semi-axes, so a target that is not an ellipsoid, such as a
    // mesh, gets no label.
    if (!targetGeometry || !targetGeometry->isEllipsoidal()) {
        return;
    }
    Entity* observationsBody = catalog->find(bodyName, UniverseCatalog::ExactMatch);
    if (!observationsBody) {
        return;
    }

    const std::string tag = ObservationLabelsTag.toStdString();
    CountedPtr<tavril::ObservationLabelSetGeometry> labels;
    // Only a label set is reused: a catalog visualizer item may have put anything under the tag.
    if (const auto* shown = dynamic_cast<const tavril::LocalVisualizer*>(target->visualizer(tag))) {
        labels = dynamic_cast<tavril::ObservationLabelSetGeometry*>(shown->geometry());
    }
    if (labels) {
        observationsBody->removeVisualizer(tag);
    } else {
        labels = tavril::makeCounted<tavril::ObservationLabelSetGeometry>();
        labels->setBodyEllipsoid(targetGeometry->ellipsoid().semiAxes());
    }

    // A missing label, or one that is not text, becomes an empty string, and the observation is
    // still added to the set.
    const QString text = isText(label) ? label.toString() : QString();
    // Half the largest semi-axis, so labels scale with the target: semi-axes of 3000, 2000 and
    // 1000 give a size of 1500.
    const float size = float(0.5 * labels->bodyEllipsoid().maxCoeff());
    labels->addObservation(text.toUtf8().toStdString(), observations->labelAnchorTime(),
        observations->labelAnchor().cast<float>(), size, Spectrum(1.0f, 1.0f, 0.85f));
    observationsBody->setVisualizer(tag, tavril::makeCounted<tavril::LocalVisualizer>(labels));
}
