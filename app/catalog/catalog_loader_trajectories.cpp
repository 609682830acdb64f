// The trajectory readers of CatalogLoader and the refresh of element sets.

#include "app/catalog/catalog_loader.h"

#include "app/catalog/catalog_keys.h"
#include "app/catalog/catalog_values.h"
#include "app/ephemeris/chebyshev_poly_trajectory.h"
#include "app/ephemeris/chebyshev_trajectory_file.h"
#include "app/ephemeris/composite_trajectory.h"
#include "app/ephemeris/interpolated_state_trajectory.h"
#include "app/ephemeris/linear_combination_trajectory.h"
#include "app/ephemeris/sampled_table_files.h"
#include "app/ephemeris/spice_trajectory.h"
#include "app/ephemeris/tle_trajectory.h"
#include "common/constants.h"
#include "tavril/scene/fixed_point_trajectory.h"
#include "tavril/scene/keplerian_trajectory.h"
#include "tavril/scene/orbital_elements.h"

#include <QTextStream>
#include <QUrl>
#include <QtDebug>

#include <algorithm>
#include <cmath>

using tavril::CountedPtr;
using tavril::Trajectory;

namespace {

// How far from its centre the trajectory goes (km): its path bound where it
// has one, else its bounding radius.
double pathExtent(const Trajectory& trajectory)
{
    // A path bound that is infinite or NaN is left out, so the bounding radius alone counts then.
    // Where both are finite the larger wins: a bound of 5000 and a radius of 7000 give 7000.
    // loadLinearCombinationTrajectory relies on this being an upper estimate when it tests a
    // weighted sum for overflow.
    const double bound = trajectory.pathBound().maximumDistance;
    const double radius = trajectory.boundingSphereRadius();
    return std::isfinite(bound) ? std::max(bound, radius) : radius;
}

// Element sets are fetched only over HTTP: a network manager also opens
// local files, and a device such as /dev/zero never ends.
bool isWebUrl(const QString& source)
{
    const QUrl url(source, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

// Names as a message lists them: quoted, the first few, then how many more.
QString listedNames(const QStringList& names)
{
    constexpr int kListed = 5;
    QStringList quoted;
    for (int i = 0; i < names.size() && i < kListed; ++i) {
        quoted.append(QLatin1Char('\'') + names[i] + QLatin1Char('\''));
    }
    QString text = quoted.join(QStringLiteral(", "));
    // With seven names the first five are quoted and " and 2 more" follows; with exactly five
    // nothing is added. An empty list gives an empty text, which the callers here avoid by
    // returning before they build a message.
    if (names.size() > kListed) {
        text += QStringLiteral(" and %1 more").arg(names.size() - kListed);
    }
    return text;
}

} // namespace

// Looks the item's type up in a table of member functions and hands the whole item to the reader
// found. The LinearCombination and Composite readers call back into this method for their
// children, so definitions nest. A reader that refuses an item returns null, and a parent reader
// then gives up as well.
CountedPtr<Trajectory> CatalogLoader::loadTrajectory(const CatalogObject& item)
{
    const QVariant typeValue = item.value(QStringLiteral("type"));
    if (!isText(typeValue)) {
        reportError(QStringLiteral("Trajectory definition is missing type."));
    }
    const QString type = typeValue.toString();
    using Reader = CountedPtr<Trajectory> (CatalogLoader::*)(const CatalogObject&);
    // The table is built once and shared by all calls. A new trajectory type needs a row here and
    // a member function of the Reader signature. Names are compared exactly, including case, so
    // "tle" does not match "TLE".
    static const struct {
        const char* type;
        Reader reader;
    } kReaders[] = {
        { "FixedPoint", &CatalogLoader::loadFixedPointTrajectory },
        { "FixedSpherical", &CatalogLoader::loadFixedSphericalTrajectory },
        { "Keplerian", &CatalogLoader::loadKeplerianTrajectory },
        { "Builtin", &CatalogLoader::loadBuiltinTrajectory },
        { "InterpolatedStates", &CatalogLoader::loadInterpolatedStatesTrajectory },
        { "ChebyshevPoly", &CatalogLoader::loadChebyshevPolyTrajectory },
        { "TLE", &CatalogLoader::loadTleTrajectory },
        { "LinearCombination", &CatalogLoader::loadLinearCombinationTrajectory },
        { "Composite", &CatalogLoader::loadCompositeTrajectory },
        { "Spice", &CatalogLoader::loadSpiceTrajectory },
    };
    for (const auto& entry : kReaders) {
        if (type == QLatin1String(entry.type)) {
            return (this->*entry.reader)(item);
        }
    }
    reportError(QStringLiteral("Unknown trajectory type '%1'").arg(messageQuote(type)));
    return nullptr;
}

CountedPtr<Trajectory> CatalogLoader::loadFixedPointTrajectory(const CatalogObject& item)
{
    // The refusal text travels into requiredVector; an empty result means there is no position to
    // build from, and the item yields no trajectory.
    const std::optional<Eigen::Vector3d> position = requiredVector(item, QStringLiteral("position"),
        itemRefusal(QStringLiteral("Invalid or missing position given for FixedPoint trajectory.")));
    if (!position) {
        return nullptr;
    }
    return CountedPtr<Trajectory>(new tavril::FixedPointTrajectory(*position));
}

// Turns a latitude, longitude and radius into one Cartesian point, so the result is the same kind
// of trajectory as the FixedPoint reader makes. All three values are required, and the first one
// that cannot be had ends the load.
CountedPtr<Trajectory> CatalogLoader::loadFixedSphericalTrajectory(const CatalogObject& item)
{
    const std::optional<double> latitude = requiredAngle(
        item, QStringLiteral("latitude"), itemRefusal(QStringLiteral("Bad or missing latitude for FixedSpherical trajectory")));
    if (!latitude) {
        return nullptr;
    }
    const std::optional<double> longitude = requiredAngle(item, QStringLiteral("longitude"),
        itemRefusal(QStringLiteral("Bad or missing longitude for FixedSpherical trajectory")));
    if (!longitude) {
        return nullptr;
    }
    const std::optional<double> radius = requiredDistance(item, QStringLiteral("radius"), LengthUnit::Kilometer,
        itemRefusal(QStringLiteral("Bad or missing radius for FixedSpherical trajectory")));
    if (!radius) {
        return nullptr;
    }
    // The standard cosine and sine take radians, so the angles must already be in that unit here.
    // Latitude is measured from the xy plane and longitude from +x towards +y: latitude 0,
    // longitude 90 degrees and radius 7000 give a point at about (0, 7000, 0), and latitude 90
    // degrees gives (0, 0, 7000).
    const Eigen::Vector3d position = *radius
        * Eigen::Vector3d(std::cos(*latitude) * std::cos(*longitude), std::cos(*latitude) * std::sin(*longitude),
            std::sin(*latitude));
    return CountedPtr<Trajectory>(new tavril::FixedPointTrajectory(position));
}

// Size and period are required; the shape, the orientation angles, the mean anomaly and the epoch
// fall back to 0. An item with just the two required values therefore describes a circular orbit
// in the reference plane. The period is taken as given and is not derived from the semi-major
// axis.
CountedPtr<Trajectory> CatalogLoader::loadKeplerianTrajectory(const CatalogObject& item)
{
    const std::optional<double> semiMajorAxis = requiredDistance(item, QStringLiteral("semiMajorAxis"),
        LengthUnit::Kilometer, itemRefusal(QStringLiteral("Missing or invalid semi-major axis for Keplerian orbit.")));
    if (!semiMajorAxis) {
        return nullptr;
    }
    // A period of 0 gives no mean motion; a negative one runs the orbit backwards.
    const std::optional<double> period = requiredPeriod(item, QStringLiteral("Missing or invalid period for Keplerian orbit."));
    if (!period) {
        return nullptr;
    }
    tavril::OrbitalElements elements;
    elements.eccentricity = numberValue(item, QStringLiteral("eccentricity"), 0.0, m_warnUnreadable);
    // Only an ellipse is followed: the trajectory keeps the body at its centre otherwise.
    if (!tavril::isClosedOrbitEccentricity(elements.eccentricity)) {
        // An eccentricity outside the range is a warning and not an error: loading goes on and a
        // trajectory can still be returned, so the body stays in the catalog. The sign picks the
        // wording, so -0.1 is reported as below 0 and 1.2 as 1 or more.
        reportWarning(keyValueText(item, QStringLiteral("eccentricity"))
            + (elements.eccentricity < 0.0 ? QStringLiteral(" is below 0") : QStringLiteral(" is 1 or more"))
            + QStringLiteral(": the orbit is not followed and the body stays at its centre. A Keplerian orbit "
                             "takes an eccentricity from 0 to below 1; give a flyby's path as a table of states."));
    }
    // The elements hold the periapsis distance and not the semi-major axis. A semi-major axis of
    // 10000 km with eccentricity 0.1 gives 0.9 * 10000 = 9000 km.
    elements.periapsisDistance = (1.0 - elements.eccentricity) * *semiMajorAxis;
    elements.inclination = angleValue(item, QStringLiteral("inclination"), 0.0, m_warnUnreadable);
    elements.ascendingNode = angleValue(item, QStringLiteral("ascendingNode"), 0.0, m_warnUnreadable);
    elements.argumentOfPeriapsis = angleValue(item, QStringLiteral("argumentOfPeriapsis"), 0.0, m_warnUnreadable);
    elements.meanAnomaly = angleValue(item, QStringLiteral("meanAnomaly"), 0.0, m_warnUnreadable);
    // One full turn in radians divided by the period. The division is why a period of 0 has to be
    // refused above; the sign of the period carries over to the mean motion.
    elements.meanMotion = 2.0 * kPi / *period;
    elements.epoch = dateValue(item, QStringLiteral("epoch"), 0.0, m_warnUnreadable);
    // In the message log, where the item is named: the orbit would load and then poison every view of it.
    const std::string overflow = tavril::spanOverflowReason(elements, m_evaluationSpan.start, m_evaluationSpan.end);
    if (!overflow.empty()) {
        reportError(QStringLiteral("Keplerian orbit cannot be followed over its time span: %1.")
                        .arg(QString::fromStdString(overflow)));
        return nullptr;
    }
    return CountedPtr<Trajectory>(new tavril::KeplerianTrajectory(elements));
}

// Builtin trajectories are looked up by name and handed out as they are held: two items naming the
// same one share a single object, so a change made through one of them would show in the other.
CountedPtr<Trajectory> CatalogLoader::loadBuiltinTrajectory(const CatalogObject& item)
{
    if (!item.contains(QStringLiteral("name"))) {
        reportError(QStringLiteral("Builtin trajectory is missing name."));
        return nullptr;
    }
    const QString name = item.value(QStringLiteral("name")).toString();
    // A lookup that finds nothing gives a null pointer, so the test below covers unknown names. A
    // name that is not convertible to text arrives as an empty string and takes the same way.
    const CountedPtr<Trajectory> trajectory = m_builtinTrajectories.value(name);
    if (!trajectory) {
        reportError(QStringLiteral("Unknown builtin trajectory '%1'").arg(messageQuote(name)));
    }
    return trajectory;
}

CountedPtr<Trajectory> CatalogLoader::loadInterpolatedStatesTrajectory(const CatalogObject& item)
{
    if (!item.contains(QStringLiteral("source"))) {
        reportError(QStringLiteral("No source file specified for sampled trajectory."));
        return nullptr;
    }
    const QString source = item.value(QStringLiteral("source")).toString();
    const QString path = resolveDataFileName(source);
    // The format is chosen by the ending of the source as the catalog writes it, in any case:
    // "Probe.XYZV" is read with velocities and "probe.xyz" without. The two endings cannot be
    // confused, as a name ending in ".xyzv" does not end in ".xyz".
    const QString lowerName = source.toLower();
    const bool withVelocities = lowerName.endsWith(QLatin1String(".xyzv"));
    if (!withVelocities && !lowerName.endsWith(QLatin1String(".xyz"))) {
        reportError(QStringLiteral("Unknown sampled trajectory format."));
        return nullptr;
    }
    TextTableMessages messages;
    CountedPtr<Trajectory> trajectory = withVelocities ? loadXyzvFile(path, MaxSampledTableRecords, &messages)
                                                       : loadXyzFile(path, MaxSampledTableRecords, &messages);
    // The file readers collect their messages and do not report them directly. They are passed on
    // before the result is looked at, so a table that gave no trajectory still explains why, and
    // one that loaded can still carry warnings.
    reportTableMessages(messages);
    return trajectory;
}

CountedPtr<Trajectory> CatalogLoader::loadChebyshevPolyTrajectory(const CatalogObject& item)
{
    double period = 0.0;
    const bool hasPeriod = item.contains(QStringLiteral("period"));
    // A period that is present but unreadable refuses the item before the file is touched; an
    // absent one is allowed.
    if (hasPeriod) {
        const std::optional<double> given = requiredDuration(item, QStringLiteral("period"), DurationUnit::Day,
            itemRefusal(QStringLiteral("Invalid period given for Chebyshev polynomial trajectory.")));
        if (!given) {
            return nullptr;
        }
        period = *given;
    }
    if (!item.contains(QStringLiteral("source"))) {
        reportError(QStringLiteral("No source file specified for Chebyshev polynomials trajectory."));
        return nullptr;
    }
    const QString path = resolveDataFileName(item.value(QStringLiteral("source")).toString());
    const auto cached = m_chebyshevCache.constFind(path);
    if (cached != m_chebyshevCache.constEnd()) {
        return *cached;
    }
    // Kept as a pointer to the concrete type until the end, because the period is set on
    // ChebyshevPolyTrajectory. It becomes a plain Trajectory pointer on return.
    CountedPtr<ChebyshevPolyTrajectory> trajectory = loadChebyshevTrajectoryFile(path);
    if (!trajectory) {
        reportError(QStringLiteral("Chebyshev polynomial trajectory file %1 not found or invalid").arg(path));
        return nullptr;
    }
    if (hasPeriod) {
        trajectory->setPeriod(period);
    }
    // Reached just by files that loaded. A path that failed is not remembered, so the next item
    // naming it tries the file again and reports its own error.
    m_chebyshevCache.insert(path, trajectory);
    return trajectory;
}

// Builds a trajectory from two element lines and, where the item names a web source, ties it to
// later refreshes. The source is noted in m_resourceRequests, the sets that arrive pass through
// processTleSet, and applyTleUpdates finds the trajectory again by its key in m_tleRegistry. The
// name and both lines are required even when a source is given, as they serve until a set arrives.
CountedPtr<Trajectory> CatalogLoader::loadTleTrajectory(const CatalogObject& item)
{
    const QVariant name = item.value(QStringLiteral("name"));
    const QVariant line1Value = item.value(QStringLiteral("line1"));
    const QVariant line2Value = item.value(QStringLiteral("line2"));
    if (!isText(name)) {
        reportError(QStringLiteral("Bad or missing name for TLE trajectory"));
        return nullptr;
    }
    if (!isText(line1Value)) {
        reportError(QStringLiteral("Bad or missing first line (line1) for TLE trajectory"));
        return nullptr;
    }
    if (!isText(line2Value)) {
        reportError(QStringLiteral("Bad or missing second line (line2) for TLE trajectory"));
        return nullptr;
    }
    QString line1 = line1Value.toString();
    QString line2 = line2Value.toString();
    const QString source = item.value(QStringLiteral("source")).toString();
    // Stays empty unless the source is a usable web address. An empty key later means that the
    // trajectory is not registered for refreshes.
    QString key;
    if (!source.isEmpty()) {
        if (!isWebUrl(source)) {
            // An unusable source costs the item its refreshes and nothing more: the lines written
            // in the catalog are still read below.
            reportWarning(QStringLiteral("TLE source '%1' is not an http or https URL.").arg(messageQuote(source)));
        } else {
            key = qualifiedTleKey(source, name.toString());
            // A set received earlier under this key replaces the catalog's lines, so reloading a
            // catalog does not fall back to older elements. No new request is made in that case.
            const auto received = m_receivedTleSets.constFind(key);
            if (received != m_receivedTleSets.constEnd()) {
                line1 = received->line1;
                line2 = received->line2;
            } else {
                m_resourceRequests.insert(source);
            }
        }
    }
    // Element lines are ASCII; anything else reads as no valid set.
    QString reason;
    // The round trip through Latin-1 turns a character outside that set into '?', so stray Unicode
    // cannot pass for a digit or a blank. applyTleUpdates prepares received lines in the same way.
    const CountedPtr<TleTrajectory> trajectory = TleTrajectory::create(
        QString::fromLatin1(line1.toLatin1()), QString::fromLatin1(line2.toLatin1()), &reason);
    if (!trajectory) {
        reportError(QStringLiteral("Invalid TLE data for '%1': %2").arg(messageQuote(name.toString()), reason));
        return nullptr;
    }
    if (!key.isEmpty()) {
        // The registry holds the same object that is returned. A refresh can therefore write new
        // elements into it, and whoever already holds the trajectory sees them without being told.
        // Lines that fail to parse have returned above and are never registered.
        m_tleRegistry.insert(key, trajectory);
    }
    return trajectory;
}

// Reads two child trajectories with one weight each and combines them into a weighted sum. The
// shape of both lists is settled before a child is loaded, since loading a child may itself open
// files or register element sets.
CountedPtr<Trajectory> CatalogLoader::loadLinearCombinationTrajectory(const CatalogObject& item)
{
    if (!isPresent(item, QStringLiteral("trajectories"))) {
        reportError(QStringLiteral("Trajectories list missing from LinearCombination trajectory"));
        return nullptr;
    }
    if (!isPresent(item, QStringLiteral("weights"))) {
        reportError(QStringLiteral("Weights list missing from LinearCombination trajectory"));
        return nullptr;
    }
    const QVariant trajectoriesValue = item.value(QStringLiteral("trajectories"));
    const QVariant weightsValue = item.value(QStringLiteral("weights"));
    if (!isList(trajectoriesValue)) {
        reportError(QStringLiteral("In LinearCombination trajectory, 'trajectories' must be a list"));
        return nullptr;
    }
    if (!isList(weightsValue)) {
        reportError(QStringLiteral("In LinearCombination trajectory, 'weights' must be a list"));
        return nullptr;
    }
    const QVariantList trajectories = trajectoriesValue.toList();
    const QVariantList weights = weightsValue.toList();
    // Equal length is tested before the count so that the message fits the mistake: three
    // trajectories with two weights are told about the weights, three with three about the limit
    // of two. Once both tests pass, the fixed arrays below can be indexed from either list.
    if (trajectories.size() != weights.size()) {
        reportError(QStringLiteral("Must have one weight for each trajectory in LinearCombination trajectory"));
        return nullptr;
    }
    if (trajectories.size() != 2) {
        reportError(QStringLiteral("LinearCombination trajectory must contain exactly two child trajectories"));
        return nullptr;
    }
    CountedPtr<Trajectory> children[2];
    double childWeights[2] = { 0.0, 0.0 };
    for (int i = 0; i < 2; ++i) {
        if (!isMap(trajectories[i])) {
            reportError(QStringLiteral("Invalid child trajectory in LinearCombination trajectory"));
            return nullptr;
        }
        // The element is given its position counted from 1, while the list itself is indexed from
        // 0. The recursive call allows a child to be any type that loadTrajectory knows, including
        // another combination.
        children[i] = loadTrajectory(item.element(QStringLiteral("trajectories"), trajectories[i], i + 1));
        if (!children[i]) {
            return nullptr;
        }
        bool ok = false;
        childWeights[i] = catalogNumber(weights[i], &ok);
        if (!ok) {
            reportError(QStringLiteral("Invalid weight in LinearCombinationTrajectory"));
            return nullptr;
        }
    }
    // Absolute values are used so that weights of opposite sign cannot cancel and hide an
    // overflow. A weight of 1e300 on a path reaching 1e9 km gives 1e309, beyond the range of a
    // double, and is refused. A child of infinite extent fails as well, even with weight 0,
    // because 0 times infinity is NaN.
    if (!std::isfinite(std::abs(childWeights[0]) * pathExtent(*children[0])
            + std::abs(childWeights[1]) * pathExtent(*children[1]))) {
        reportError(QStringLiteral("Weights of LinearCombination trajectory are too large: the weighted sum overflows."));
        return nullptr;
    }
    CountedPtr<LinearCombinationTrajectory> combination(
        new LinearCombinationTrajectory(children[0], childWeights[0], children[1], childWeights[1]));
    if (isPresent(item, QStringLiteral("period"))) {
        const std::optional<double> period = requiredDuration(item, QStringLiteral("period"), DurationUnit::Day,
            itemRefusal(QStringLiteral("Invalid period given for LinearCombination trajectory.")));
        if (!period) {
            return nullptr;
        }
        // A readable period of 0 or less is passed over without a message, and the combination is
        // left without a period of its own.
        if (*period > 0.0) {
            combination->setPeriod(*period);
        }
    }
    return combination;
}

// Joins segments end to end. The catalog gives one start time and an end time per segment, so each
// segment starts where the one before it ended and there can be no gap or overlap. One bad segment
// refuses the whole trajectory.
CountedPtr<Trajectory> CatalogLoader::loadCompositeTrajectory(const CatalogObject& item)
{
    const std::optional<double> start = requiredDate(
        item, QStringLiteral("startTime"), itemRefusal(QStringLiteral("Invalid startTime specified for composite trajectory")));
    if (!start) {
        return nullptr;
    }
    const double startTime = *start;
    const QVariant segmentsValue = item.value(QStringLiteral("segments"));
    if (!isList(segmentsValue)) {
        reportError(QStringLiteral("Segments in composite trajectory must be an array"));
        return nullptr;
    }
    const QVariantList segments = segmentsValue.toList();
    if (segments.isEmpty()) {
        reportError(QStringLiteral("Composite trajectory must contain at least one segment"));
        return nullptr;
    }
    std::vector<CountedPtr<Trajectory>> children;
    std::vector<double> durations;
    // The end of the segment before, which is the start of the current one. Beginning with the
    // start time lets the first segment go through the same steps as the others.
    double previousEnd = startTime;
    for (int index = 0; index < segments.size(); ++index) {
        const QVariant& segmentValue = segments[index];
        if (!isMap(segmentValue)) {
            reportError(QStringLiteral("Invalid segment in segments list."));
            return nullptr;
        }
        const CatalogObject segment = item.element(QStringLiteral("segments"), segmentValue, index + 1);
        const QVariant trajectory = segment.value(QStringLiteral("trajectory"));
        if (!isMap(trajectory)) {
            reportError(QStringLiteral("Bad or missing trajectory for composite trajectory segment"));
            return nullptr;
        }
        const std::optional<double> end = requiredDate(segment, QStringLiteral("endTime"),
            itemRefusal(QStringLiteral("Bad or missing endTime for composite trajectory segment")));
        if (!end) {
            return nullptr;
        }
        const double endTime = *end;
        // For the first segment this covers the same ground as the next test, as previousEnd still
        // equals the start. For later ones it singles out an end that lies before the whole
        // trajectory, which gets its own message.
        if (endTime <= startTime) {
            reportError(QStringLiteral("End time of composite trajectory segment must be after start time"));
            return nullptr;
        }
        if (endTime <= previousEnd) {
            reportError(QStringLiteral("End time of composite trajectory segment must be after previous segment's"));
            return nullptr;
        }
        // Absolute end times become lengths: a start of 0 with ends at 10 and 25 gives durations
        // of 10 and 15. The tests above guarantee that each length is positive.
        durations.push_back(endTime - previousEnd);
        // The segment is evaluated within its own span only.
        const EvaluationSpanScope span(*this, previousEnd, endTime);
        previousEnd = endTime;
        CountedPtr<Trajectory> child = loadTrajectory(segment.object(QStringLiteral("trajectory")));
        if (!child) {
            return nullptr;
        }
        children.push_back(child);
    }
    // Any failure has returned by now, so both vectors hold one entry per segment in the same
    // order.
    return CompositeTrajectory::create(children, durations, startTime);
}

// Resolves target and center to SPICE codes and builds a trajectory from them. A name or code that
// cannot be resolved is an error, but absent kernel data is not: the trajectory is made anyway,
// since a kernel loaded later can supply the positions.
CountedPtr<Trajectory> CatalogLoader::loadSpiceTrajectory(const CatalogObject& item)
{
    if (!isPresent(item, QStringLiteral("target"))) {
        reportError(QStringLiteral("Target missing in SPICE trajectory."));
        return nullptr;
    }
    if (!isPresent(item, QStringLiteral("center"))) {
        reportError(QStringLiteral("Center missing in SPICE trajectory."));
        return nullptr;
    }
    const QString frame
        = isPresent(item, QStringLiteral("frame")) ? item.value(QStringLiteral("frame")).toString() : QStringLiteral("J2000");
    const QVariant target = item.value(QStringLiteral("target"));
    int targetId = 0;
    if (!parseSpiceId(target, &targetId)) {
        reportError(QStringLiteral("Unknown target '%1' for SPICE trajectory.").arg(messageQuote(target.toString())));
        return nullptr;
    }
    const QVariant center = item.value(QStringLiteral("center"));
    int centerId = 0;
    if (!parseSpiceId(center, &centerId)) {
        reportError(QStringLiteral("Unknown center '%1' for SPICE trajectory.").arg(messageQuote(center.toString())));
        return nullptr;
    }
    warnOfSpiceBodiesWithoutData(target, targetId, center, centerId);
    return CountedPtr<Trajectory>(new SpiceTrajectory(targetId, centerId, frame.toLatin1().toStdString()));
}

// Explains in one warning why a body will have no position. It distinguishes a body for which the
// kernels hold nothing from one whose segments lead to a different chain than the other body's,
// because the remedy differs. Nothing is returned and the load is not stopped.
void CatalogLoader::warnOfSpiceBodiesWithoutData(
    const QVariant& target, int targetId, const QVariant& center, int centerId)
{
    // The toolkit joins the two where the chains of their segments' centres meet.
    if (centerId == targetId || loadedSpkChainsJoin(targetId, centerId)) {
        return;
    }
    // A name is shown with its code, a code alone.
    const auto describe = [](const QString& role, const QVariant& value, int id) {
        const QString text = messageQuote(value.toString());
        return text == QString::number(id) ? QStringLiteral("the %1 %2").arg(role, text)
                                           : QStringLiteral("the %1 \"%2\" (%3)").arg(role, text, QString::number(id));
    };
    const QString targetText = describe(QStringLiteral("target"), target, targetId);
    const QString centerText = describe(QStringLiteral("center"), center, centerId);
    const QString noPosition = QStringLiteral("no loaded SPICE kernel has positions of %1; the body has no position "
                                              "until one is loaded");
    // The barycentre, where every chain of centres ends, needs no segment.
    const std::vector<int> targetCenters = loadedSpkCenters(targetId);
    if (targetId != 0 && targetCenters.empty()) {
        // A centre that no segment names either is as much a cause.
        const bool centerUnnamed = centerId != 0 && loadedSpkBodies().count(centerId) == 0;
        reportWarning(noPosition.arg(centerUnnamed ? targetText + QStringLiteral(" or of ") + centerText : targetText));
        return;
    }
    // The segments of the target (of the centre, where the target is the
    // barycentre) are about bodies from which no chain of segments leads on
    // to the other: what they are about is what the author can name instead.
    const bool fromTarget = targetId != 0;
    const std::vector<int> centers = fromTarget ? targetCenters : loadedSpkCenters(centerId);
    // Just a target that is the barycentre can arrive here with an empty list, since any other
    // target without segments has returned above. So it is the center that lacks data.
    if (centers.empty()) {
        reportWarning(noPosition.arg(centerText));
        return;
    }
    QStringList about;
    // Where no name is known for a code, the name equals the number and is shown once instead of
    // twice.
    for (const int code : centers) {
        const QString name = spiceBodyName(code);
        about << (name == QString::number(code) ? name : QStringLiteral("%1 (%2)").arg(name, QString::number(code)));
    }
    // For example, target 301 has a segment about 3, but no kernel carries 3 on to the chain of
    // center 10: the warning then names 3 as the body that could be used as center. The last two
    // arguments swap with fromTarget so that the body having the segments comes first.
    reportWarning(QStringLiteral("the loaded SPICE kernels give %1 only about %2, which no loaded kernel links to %3; "
                                 "the body has no position until one that does is loaded")
                      .arg(fromTarget ? targetText : centerText, about.join(QStringLiteral(" and ")),
                          fromTarget ? centerText : targetText));
}

// Splits received text into records of three lines, a name and two element lines, and queues them
// without parsing the elements. Nothing in the scene changes until applyTleUpdates runs. Records
// queued before reading stops stay queued, whatever the reason for stopping.
void CatalogLoader::processTleSet(const QString& source, QTextStream* stream)
{
    for (int records = 0;; ++records) {
        QString lines[3];
        for (QString& line : lines) {
            // Reading one character more than allowed tells a line of exactly the limit from a
            // longer one, while never holding more than that of an endless line.
            line = stream->readLine(MaxTleLineLength + 1);
            if (line.size() > MaxTleLineLength) {
                qDebug().noquote() << QStringLiteral("Element sets from %1: a line is longer than %2 characters; "
                                                     "reading stopped.")
                                          .arg(source, QString::number(MaxTleLineLength));
                return;
            }
        }
        // Name lines may be padded with blanks, which would keep the key from matching a catalog's
        // name. An empty name ends the reading, whether the text has run out or a blank line
        // stands where a name should be.
        const QString name = lines[0].trimmed();
        if (stream->status() != QTextStream::Ok || name.isEmpty()) {
            return;
        }
        // Tested after the next record has been read and found to have a name, so a set of exactly
        // the limit ends quietly and one more record brings the message.
        if (records >= MaxTleRecordsPerSet) {
            qDebug().noquote() << QStringLiteral("Element sets from %1: more than %2 records; reading stopped.")
                                      .arg(source, QString::number(MaxTleRecordsPerSet));
            return;
        }
        m_queuedTleSets.append(TleRecord { source, name, lines[1], lines[2] });
    }
}

// Brings the queued records to the trajectories that loadTleTrajectory registered and returns
// messages for those that could not be used. It is the second half of a refresh: processTleSet
// fills the queue, this empties it, and a second call without new records does nothing.
QStringList CatalogLoader::applyTleUpdates()
{
    QStringList problems;
    for (const TleRecord& record : qAsConst(m_queuedTleSets)) {
        const QString key = qualifiedTleKey(record.source, record.name);
        m_receivedTleSets.insert(key, record);
        bool reported = false;
        // Several catalog items may share one source and name, so the walk goes on over all
        // entries with an equal key and not just the first.
        for (auto it = m_tleRegistry.constFind(key); it != m_tleRegistry.constEnd() && it.key() == key; ++it) {
            QString reason;
            const CountedPtr<TleTrajectory> update = TleTrajectory::create(
                QString::fromLatin1(record.line1.toLatin1()), QString::fromLatin1(record.line2.toLatin1()), &reason);
            if (update) {
                // The elements are copied into the existing object. Replacing the pointer in the
                // registry would leave bodies holding the old trajectory with its old elements.
                it.value()->copyState(update.get());
            } else {
                qDebug().noquote() << QStringLiteral("Bad TLE received: ") + record.name + QStringLiteral(" from ")
                        + record.source;
                // One record can fail for several trajectories, but the user is told once.
                if (!reported) {
                    problems.append(QStringLiteral("Element set for '%1' from %2 does not read as one: %3 The "
                                                   "catalog's own element set stays in use.")
                                        .arg(record.name, record.source, reason));
                    reported = true;
                }
            }
        }
    }
    m_queuedTleSets.clear();
    return problems;
}

QStringList CatalogLoader::registeredTleNames(const QString& source) const
{
    // The key for an empty name is the part that the keys of one source have in common. Cutting it
    // off leaves the name, which works as long as qualifiedTleKey puts the name last.
    const QString prefix = qualifiedTleKey(source, QString());
    QStringList names;
    for (auto it = m_tleRegistry.keyBegin(); it != m_tleRegistry.keyEnd(); ++it) {
        if (it->startsWith(prefix)) {
            names.append(it->mid(prefix.size()));
        }
    }
    // Items that share a name appear once per registry entry. Sorting puts the list in a steady
    // order for messages.
    names.sort();
    names.removeDuplicates();
    return names;
}

QString CatalogLoader::tleRefreshFailure(const QString& source, const QString& reason) const
{
    const QStringList names = registeredTleNames(source);
    // An empty result means there is nothing to tell: no loaded trajectory depends on this source,
    // so its failure has no effect.
    if (names.isEmpty()) {
        return QString();
    }
    return QStringLiteral("Element sets for %1 not received from %2: %3. The catalogs' own element sets stay in use.")
        .arg(listedNames(names), source, reason);
}

// Names the registered trajectories for which the source has delivered no record. The answer is
// meaningful after applyTleUpdates, since records still in the queue are not yet in
// m_receivedTleSets and would count as missing.
QString CatalogLoader::missingTleSets(const QString& source) const
{
    QStringList missing;
    for (const QString& name : registeredTleNames(source)) {
        if (!m_receivedTleSets.contains(qualifiedTleKey(source, name))) {
            missing.append(name);
        }
    }
    if (missing.isEmpty()) {
        return QString();
    }
    return QStringLiteral("Element sets for %1 not found in %2. The catalogs' own element sets stay in use.")
        .arg(listedNames(missing), source);
}
