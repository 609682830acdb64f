/*
 * Turns a sensor's field of view into stored footprints, swaths or sky outlines, and draws the
 * footprints and swaths on the target. computeObservations checks the request and calls a compute
 * method per instant or one for the whole interval; footprints and swaths take a pose from poseAt,
 * cast rays through surfacePoint and store points in a reference orientation that the first good
 * pose of their family fixes. Drawing undoes that orientation, then sends lines or marks pixels in
 * the stencil and paints a globe over them. The fill setting is read both when points are stored,
 * where it sets their scale, and when they are drawn.
 */
#include "app/observations/stored_sensor_observations.h"

#include "app/ephemeris/spice_error.h"
#include "app/observations/spice_sensor.h"
#include "common/constants.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/render/gl_capabilities.h"
#include "tavril/render/line_strip_sink.h"
#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/render/vertex_layout.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/debug_log.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/state_vector.h"
#include "tavril/visualizers/frustum_shape.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A rate of magnitude below this is no rate: the group is one swath.
constexpr double kZeroRate = std::numeric_limits<double>::epsilon();
// Source and target closer than this coincide.
constexpr double kCoincidence = std::numeric_limits<double>::epsilon();
// Rays end just above the surface they meet, so that the globe does not hide the outline.
constexpr double kSurfaceClearance = 0.9999;
// Observations are drawn everywhere: they decide for themselves what is shown.
constexpr float kAlwaysInView = 1.0e12f;
// Vertices this close across the track tie; the one further back wins.
constexpr double kSideTie = 1.0e-6;
// Below this fraction of the relative speed, motion across the boresight is rounding.
constexpr double kTrackTolerance = 1.0e-12;
// Each footprint stays in its sensor's windows for a second.
constexpr double kFootprintWindow = 1.0;
constexpr double kMetersPerKilometer = 1000.0;
// The fill globe lies a hundredth outside the target, so that it covers the surface it paints.
constexpr float kFillGlobeScale = 1.01f;
// Volumes are counted in the stencil's low seven bits; the top bit carries
// "marked" between batches, so that no count ever wraps round to 0.
constexpr GLuint kCountBits = 0x7F;
constexpr GLuint kCarryBit = 0x80;
// The largest count that seven bits hold: a 128th volume over the same pixel would bring the low
// bits back to 0, and the pixel would read as empty.
constexpr int kVolumesPerBatch = 127;

// Whether a pose has the positions and axes of both bodies: every point
// made from one without them is NaN.
bool isWhole(const ObservationPose& pose)
{
    return pose.separation.allFinite() && tavril::hasAxes(pose.targetOrientation)
        && pose.instrumentToInertial.allFinite();
}

// The bounds of a circle or an ellipse are points on a curve rather than corners, so capDirections
// makes their caps from cosine and sine; the other shapes are walked from bound to bound.
bool tracesRim(int shape)
{
    return shape == tavril::Circle || shape == tavril::Elliptical;
}

// The vertices of a field of view furthest to either side of a track, ties
// going to the one further back.
struct SideExtremes {
    int maxVertex = 0;
    int minVertex = 0;
    // Signed offsets from the boresight along the side axis. They start at 0, so a bound can take
    // only a side it lies on, to within the tie tolerance, and a side that no bound reaches keeps
    // vertex 0 and value 0.
    double maxValue = 0.0;
    double minValue = 0.0;
};

SideExtremes sideExtremes(
    const std::vector<Eigen::Vector3d>& bounds, const Eigen::Vector3d& boresight, const SwathTrack& frame)
{
    SideExtremes extremes;
    bool maxChosen = false;
    bool minChosen = false;
    double maxAlong = 0.0;
    double minAlong = 0.0;
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        // The part along the boresight is taken out, so that the two products below measure
        // offsets within the plane of the bounds.
        const Eigen::Vector3d q = bounds[i] - bounds[i].dot(boresight) * boresight;
        const double across = frame.side.dot(q);
        const double along = frame.track.dot(q);
        // A bound wins by lying clearly further out, or by tying and lying further back. With
        // offsets across of 0.1 for two corners, one at 0.1 along the track and one at -0.1, the
        // second is kept whatever their order.
        if (across >= extremes.maxValue - kSideTie
            && (!maxChosen || along < maxAlong || across >= extremes.maxValue + kSideTie)) {
            extremes.maxVertex = int(i);
            extremes.maxValue = across;
            maxAlong = along;
            maxChosen = true;
        }
        if (across <= extremes.minValue + kSideTie
            && (!minChosen || along < minAlong || across <= extremes.minValue - kSideTie)) {
            extremes.minVertex = int(i);
            extremes.minValue = across;
            minAlong = along;
            minChosen = true;
        }
    }
    return extremes;
}

// The cross-track value of a bound.
double acrossTrack(const Eigen::Vector3d& bound, const Eigen::Vector3d& boresight, const SwathTrack& frame)
{
    return frame.side.dot(bound - bound.dot(boresight) * boresight);
}

} // namespace

// Angles are in radians. Latitude comes from atan2 of the polar and equatorial parts, which
// rounding cannot push out of range as it could an arcsine. The point (0, 3, 4) gives radius 5,
// latitude atan2(0.8, 0.6), about 0.927, and longitude π/2.
SphericalCoordinates sphericalCoordinates(const Eigen::Vector3d& p)
{
    SphericalCoordinates result;
    const double r = p.norm();
    // The origin has no direction, and dividing by its length would give values that are not
    // numbers, so it returns the default coordinates.
    if (r == 0.0) {
        return result;
    }
    const double x = p.x() / r;
    const double y = p.y() / r;
    const double z = p.z() / r;
    result.radius = r;
    result.latitude = std::atan2(z, std::sqrt(x * x + y * y));
    // atan2 of a signed zero would give π on the axis.
    result.longitude = x == 0.0 && y == 0.0 ? 0.0 : std::atan2(y, x);
    return result;
}

bool testRayFlatEllipsoidIntersection(
    const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, const Eigen::Vector3d& semiAxes, double* distance)
{
    // The test needs exactly one flat axis, the normal of the disc. With two or three there is no
    // plane to cross, and with none the body is a solid for the ellipsoid test.
    const int flatAxes = int(semiAxes.x() <= 0.0) + int(semiAxes.y() <= 0.0) + int(semiAxes.z() <= 0.0);
    if (flatAxes != 1) {
        return false;
    }
    const int normal = semiAxes.z() <= 0.0 ? 2 : (semiAxes.y() <= 0.0 ? 1 : 0);
    if (direction[normal] == 0.0) {
        return false;
    }
    // The multiple of the direction at which the ray reaches the disc's plane. From (0, 0, 10)
    // along (0.6, 0, -2) it is 5 and the crossing is (3, 0, 0); for semi-axes (5, 5, 0) the sum
    // below is 9/25 = 0.36, a hit.
    const double lambda = -origin[normal] / direction[normal];
    const Eigen::Vector3d crossing = origin + lambda * direction;
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        // The flat axis is left out because its semi-axis may be 0, and the quotient would then be
        // 0/0.
        if (i != normal) {
            sum += crossing[i] * crossing[i] / (semiAxes[i] * semiAxes[i]);
        }
    }
    if (!(sum <= 1.0)) {
        return false;
    }
    // A length rather than the multiple lambda, so hitTarget has to convert it before it can scale
    // a direction that is not a unit vector.
    if (distance) {
        *distance = (crossing - origin).norm();
    }
    return true;
}

// Builds two unit axes across the boresight: the track along the motion and the side at right
// angles to it. Both arguments must be in the same axes and the boresight must be a unit vector,
// or the projection would leave part of it in the track.
SwathTrack swathTrack(const Eigen::Vector3d& relativeVelocity, const Eigen::Vector3d& boresight)
{
    SwathTrack frame;
    const Eigen::Vector3d across = relativeVelocity - relativeVelocity.dot(boresight) * boresight;
    // Zero velocity, motion straight along the boresight and values that are not finite fail this
    // test and take the substitute track below, because normalising them would give noise or no
    // number.
    if (across.norm() > kTrackTolerance * relativeVelocity.norm() && across.allFinite()) {
        frame.track = across.normalized();
    } else {
        int axis = 0;
        // The axis least aligned with the boresight leaves the longest projection to normalise.
        // For a boresight of (0.6, 0, 0.8) that is y, so the track is (0, 1, 0) and the side (0.8,
        // 0, -0.6).
        boresight.cwiseAbs().minCoeff(&axis);
        const Eigen::Vector3d unit = Eigen::Vector3d::Unit(axis);
        frame.track = (unit - unit.dot(boresight) * boresight).normalized();
    }
    frame.side = frame.track.cross(boresight);
    return frame;
}

StoredSensorObservations::StoredSensorObservations()
    : m_colorScheme(tavril::ResolutionMap)
    , m_sink(&tavril::LineStripSink::gl())
{
    setDepthSpanPolicy(SplitAcrossSpans);
}

StoredSensorObservations::~StoredSensorObservations() = default;

SpiceSensor* StoredSensorObservations::sensor() const
{
    return m_sensor.get();
}

void StoredSensorObservations::setSensor(SpiceSensor* sensor)
{
    if (sensor != m_sensor.get()) {
        m_sensor = sensor;
    }
}

void StoredSensorObservations::setAlongTrackDivisions(int divisions)
{
    // computeSwath divides the interval by this count and reserves one entry fewer for the steps,
    // so the lower limit must not fall below 1.
    m_alongTrackDivisions = std::clamp(divisions, MinAlongTrackDivisions, MaxAlongTrackDivisions);
}

void StoredSensorObservations::setSideDivisions(int divisions)
{
    // walkBounds and capDirections divide by this count, so the lower limit must stay above 0.
    m_sideDivisions = std::clamp(divisions, MinSideDivisions, MaxSideDivisions);
}

float StoredSensorObservations::boundingSphereRadius() const
{
    return kAlwaysInView;
}

bool StoredSensorObservations::isOpaque() const
{
    // Observations coloured by resolution count as translucent whatever their fill opacity. render
    // uses this answer to choose the one pass it draws in.
    return m_fillOpacity > 0.99f && !m_showResWithColor;
}

// A rate of 0 asks for one swath over the interval, a positive rate for an instant every rate
// seconds from start. The result is Computed or the reason for refusing; times and rate are
// checked before the sensor, so a bad interval is reported even when no sensor is set.
int StoredSensorObservations::computeObservations(double start, double end, double rate)
{
    if (!std::isfinite(start) || !std::isfinite(end) || !(start <= end)) {
        return InvalidInterval;
    }
    // Taken on the magnitude, so a negative rate below the threshold still means a swath. A rate
    // that is not a number fails this comparison and is refused by the next test.
    const bool noRate = std::abs(rate) < kZeroRate;
    if (!std::isfinite(rate) || (!noRate && rate < 0.0)) {
        return InvalidRate;
    }
    if (const int refused = checkSensor(); refused != Computed) {
        return refused;
    }

    if (noRate) {
        int result = Computed;
        // On the celestial sphere there is no swath to compute: the request then just adds its
        // window to the sensor and is counted.
        if (!m_displayOnCelestialSphere) {
            if (!fitsCaps(m_alongTrackDivisions + 1.0, swathPointBound())) {
                return TooManyObservations;
            }
            result = computeSwath(start, end);
        }
        m_sensor->addObservationWindow(start, end);
        ++m_observationCount;
        return result;
    }

    // Sized in double before anything is computed: a tiny rate gives a count past any integer.
    const double count = std::floor((end - start) / rate) + 1.0;
    if (!fitsCaps(count, count * double(outlineDirections()))) {
        return TooManyObservations;
    }
    // Converted after the cap test, because turning a double beyond the range of int into an int
    // is undefined.
    const int instants = int(count);
    for (int i = 0; i < instants; ++i) {
        // Computed from the index rather than by adding the rate repeatedly, so that rounding does
        // not build up over a long run.
        const double t = start + i * rate;
        const int result = m_displayOnCelestialSphere ? computeSkyOutline(t) : computeFootprint(t);
        // A refused instant ends the run, while the records, windows and count of the instants
        // before it stay.
        if (result != Computed) {
            return result;
        }
        m_sensor->addObservationWindow(t, t + kFootprintWindow);
        ++m_observationCount;
    }
    return Computed;
}

int StoredSensorObservations::checkSensor() const
{
    if (!m_sensor) {
        return NoSensor;
    }
    const tavril::Entity* target = m_sensor->target();
    // A sky outline meets no surface, so geometry is asked for only when drawing on a target. A
    // missing target is no refusal: computeFootprint and computeSwath then store an empty record.
    if (!m_displayOnCelestialSphere && target && !target->geometry()) {
        return NoTargetGeometry;
    }
    return Computed;
}

bool StoredSensorObservations::fitsCaps(double instants, double points) const
{
    // The sums are made in double, so that a request far beyond the range of an integer still
    // compares correctly and is refused.
    return m_instantsComputed + instants <= MaxInstants && m_pointsStored + points <= MaxPoints;
}

// Besides returning the count, this fills m_directions, which computeFootprint and
// computeSkyOutline read afterwards. A change that reuses that scratch list between the call and
// their loops would store wrong outlines.
std::size_t StoredSensorObservations::outlineDirections() const
{
    tavril::fieldOfViewOutline(
        m_sensor->frustumShape(), m_sensor->boresight(), m_sensor->fovBounds(), m_sideDivisions, m_directions);
    return m_directions.size();
}

double StoredSensorObservations::swathPointBound() const
{
    const double sides = m_sideDivisions;
    const double bounds = double(m_sensor->fovBounds().size());
    // A cap walks at most twice round the vertices; a rim's cap is half of it.
    const double cap = tracesRim(m_sensor->frustumShape()) ? 2.0 * sides : 2.0 * bounds * (sides + 1.0);
    // Two caps and two edges of interior steps. Four bounds with 10 side divisions give a cap of 2
    // · 4 · 11 = 88, and with 20 divisions along the track the bound is 2 · 88 + 2 · 19 = 214
    // points.
    return 2.0 * cap + 2.0 * (m_alongTrackDivisions - 1.0);
}

void StoredSensorObservations::recordInstant(double t)
{
    // A flag marks the first instant, since a time of either sign is valid and no start value
    // could stand for none. computeSwath widens the same bounds with its two ends.
    if (!m_timeBoundsSet) {
        m_earliestTime = t;
        m_latestTime = t;
        m_timeBoundsSet = true;
        return;
    }
    m_earliestTime = std::min(m_earliestTime, t);
    m_latestTime = std::max(m_latestTime, t);
}

bool StoredSensorObservations::pose(double t, ObservationPose& pose) const
{
    if (!m_sensor || !m_sensor->source() || !m_sensor->target()) {
        return false;
    }
    const tavril::Entity& source = *m_sensor->source();
    const tavril::Entity& target = *m_sensor->target();
    const tavril::Geometry* shape = target.geometry();
    if (!shape) {
        return false;
    }
    const tavril::StateVector sourceState = source.state(t);
    const tavril::StateVector targetState = target.state(t);
    // Points from source to target in inertial axes, while the velocity below is that of the
    // source relative to the target. With the source at (3, 0, 0), the target at (10, 0, 0) and
    // unturned axes, the separation is (7, 0, 0) and rayOrigin, the source as seen from the
    // target's centre, is (-7, 0, 0).
    pose.separation = targetState.position - sourceState.position;
    pose.relativeVelocity = sourceState.velocity - targetState.velocity;
    pose.targetOrientation = target.orientation(t);
    pose.inertialToTarget = pose.targetOrientation.conjugate().toRotationMatrix();
    pose.rayOrigin = -(pose.inertialToTarget * pose.separation);
    if (shape->isEllipsoidal()) {
        pose.semiAxes = shape->ellipsoid().semiAxes();
        // hitTarget chooses its intersection test by this flag: a semi-axis of 0 would be divided
        // by in the test for a solid ellipsoid.
        pose.flat = (pose.semiAxes.array() <= 0.0).any();
    } else {
        // A body that is no ellipsoid is met as its bounding sphere, so its outlines lie on that
        // sphere and not on its true shape.
        pose.semiAxes = Eigen::Vector3d::Constant(shape->boundingSphereRadius());
        pose.flat = false;
    }
    // The right-hand factor acts first: from the instrument's axes into the source body's, then
    // from there into inertial axes.
    pose.instrumentToInertial = (source.orientation(t) * m_sensor->orientation()).toRotationMatrix();
    return true;
}

// Fills the pose and refuses one that no point should be made from, noting which body or frame was
// to blame. The caller must have found a source and a target, since both are dereferenced here.
// The family's reference orientation is set after the last refusal, so a failed pose cannot fix
// it.
int StoredSensorObservations::poseAt(double t, Family family, ObservationPose& observed)
{
    const SpiceError::FailureWatch watch;
    pose(t, observed);
    // Without a position of the source or the target nothing was observed either.
    if (!observed.separation.allFinite()) {
        const tavril::Entity* source = m_sensor->source();
        // The source is blamed when its own position is missing, and otherwise the target, as one
        // of the two must have made the separation unusable.
        noteUnplaced(source->position(t).allFinite() ? *m_sensor->target() : *source, t);
        return NoPosition;
    }
    // A frame that could not be turned leaves its axes as they stand: the
    // sensor would seem to look, or the target to lie, where neither did.
    if (watch.frameFailed()) {
        m_unorientedFrameName = watch.failedFrame().toStdString();
        m_unplacedTime = t;
        return NoOrientation;
    }
    // Axes that are no numbers are no pointing either: every point and the
    // reference orientation made from them would be NaN.
    if (!tavril::hasAxes(observed.targetOrientation)) {
        noteUnplaced(*m_sensor->target(), t);
        return NoAxes;
    }
    if (!observed.instrumentToInertial.allFinite()) {
        noteUnplaced(*m_sensor->source(), t);
        return NoAxes;
    }
    // Without a distance between the bodies there is no direction towards the target, and
    // sourceAltitude would normalise a zero vector.
    if (observed.separation.norm() < kCoincidence) {
        return CoincidingBodies;
    }
    // The first pose that passes sets the orientation its family is stored in, and later ones are
    // expressed in it. Replacing it while records exist would turn the stored points away from
    // their places on the target.
    bool& pending = family == Family::Footprint ? m_footprintReferencePending : m_swathReferencePending;
    if (pending) {
        (family == Family::Footprint ? m_footprintReferenceOrientation : m_swathReferenceOrientation)
            = observed.targetOrientation;
        pending = false;
    }
    return Computed;
}

void StoredSensorObservations::noteUnplaced(const tavril::Entity& body, double t)
{
    const tavril::MissingEntity missing = tavril::findMissingEntity(body, t);
    m_unplacedBodyName = body.name();
    // Names the body that the placement depends on when that is another one than the body itself,
    // and is empty otherwise. When the search finds nothing missing, the flag below stays true.
    m_missingBodyName = missing.entity && missing.entity != &body ? missing.entity->name() : std::string();
    m_missingBodyExists = missing.entity ? missing.exists : true;
    m_unplacedTime = t;
}

const Eigen::Quaterniond& StoredSensorObservations::referenceOrientation(Family family) const
{
    return family == Family::Footprint ? m_footprintReferenceOrientation : m_swathReferenceOrientation;
}

// The direction must be in the target's axes, as rayOrigin is, and need not be a unit vector. The
// result counts its lengths: a direction of length 2 that meets the disc 10 km away gives 5, and
// callers multiply the same direction by it.
bool StoredSensorObservations::hitTarget(
    const ObservationPose& pose, const Eigen::Vector3d& direction, double* distance)
{
    if (!pose.flat) {
        return tavril::testRayEllipsoidIntersection<double>(pose.rayOrigin, direction, pose.semiAxes, distance);
    }
    double kilometers = 0.0;
    if (!testRayFlatEllipsoidIntersection(pose.rayOrigin, direction, pose.semiAxes, &kilometers)) {
        return false;
    }
    // In units of the direction's length, as the ellipsoid's test gives it, so
    // that the point it scales lands on the disc.
    *distance = kilometers / direction.norm();
    return true;
}

// Gives a point relative to the target's centre, in inertial axes. The given range counts only
// when the ray misses. For a sphere of radius 100 seen from 1000 km along the boresight, the hit
// is 900, the distance 899.91, and the point lies 100.09 from the centre, just above the surface.
Eigen::Vector3d StoredSensorObservations::surfacePoint(
    const ObservationPose& pose, const Eigen::Vector3d& direction, double initialRange)
{
    // Not normalised: |w| ≥ 1, so the limits bound the depth along the boresight.
    const Eigen::Vector3d w = pose.instrumentToInertial * direction;
    double distance = initialRange;
    double hit = 0.0;
    if (hitTarget(pose, pose.inertialToTarget * w, &hit)) {
        distance = kSurfaceClearance * hit;
    }
    // Ends a ray that misses no deeper than the target's centre, so that a large sensor range does
    // not carry the outline far past the body.
    distance = std::min(distance, pose.separation.norm());
    return distance * w - pose.separation;
}

Eigen::Vector3d StoredSensorObservations::storedPoint(double t, const ObservationPose& pose,
    const Eigen::Matrix3d& toReference, const Eigen::Vector3d& direction, double initialRange)
{
    const Eigen::Vector3d v = surfacePoint(pose, direction, initialRange);
    // The first point stored becomes the label's anchor. It is kept in the target's axes and
    // before scaling, so the label stays near the surface even when filled areas are stored
    // further out.
    if (!m_labelAnchorSet) {
        m_labelAnchor = pose.inertialToTarget * v;
        m_labelAnchorTime = t;
        m_labelAnchorSet = true;
    }
    return storageScale() * (toReference * v);
}

double StoredSensorObservations::storageScale() const
{
    // Filled areas are volumes from the centre out through the outline: they must reach above the surface.
    return m_fillInObservations ? double(m_shadowVolumeScaleFactor) : 1.0;
}

double StoredSensorObservations::sensorRange(const ObservationPose& pose) const
{
    // The tracked distance comes from the pose, because range() may still hold the value that the
    // last drawn frame of the sensor set for another time.
    return m_sensor->rangeTracking() ? pose.separation.norm() : m_sensor->range();
}

// Returns the height above the surface straight towards the target's centre, or the distance to
// the centre when that ray meets nothing, and widens the stored extremes as it goes. It is called
// for footprints and for interior swath steps, so the two ends of a swath take no part in the
// extremes.
double StoredSensorObservations::sourceAltitude(const ObservationPose& pose)
{
    double altitude = pose.separation.norm();
    double hit = 0.0;
    if (hitTarget(pose, -pose.rayOrigin.normalized(), &hit)) {
        altitude = hit;
    }
    // A minimum of -1 means that no altitude has been seen yet; without that test no real altitude
    // could ever replace it.
    if (m_minimumSourceAltitude == -1.0 || m_minimumSourceAltitude > altitude) {
        m_minimumSourceAltitude = altitude;
    }
    if (altitude > m_maximumSourceAltitude) {
        m_maximumSourceAltitude = altitude;
    }
    return altitude;
}

tavril::Spectrum StoredSensorObservations::observationColor(const ObservationPose& pose, double altitude) const
{
    if (!m_showResWithColor) {
        return m_footprintColor;
    }
    // The colour scheme is asked in metres. With a known resolution of 0.0001 rad, 500 km straight
    // down is 500000 m and gives a width of about 50 m; without one, the altitude itself, 500000,
    // chooses the colour.
    double value = altitude * kMetersPerKilometer;
    if (m_sensor->ifovKnown()) {
        const Eigen::Vector3d boresight = pose.instrumentToInertial * m_sensor->boresight();
        // Rounding can take the product of unit vectors past ±1.
        const double cosine = std::clamp(pose.separation.normalized().dot(boresight.normalized()), -1.0, 1.0);
        value = m_sensor->footprintWidth(value, std::acos(cosine));
    }
    return m_colorScheme.color(value);
}

Eigen::Matrix3d StoredSensorObservations::toReference(const ObservationPose& pose, Family family) const
{
    // Takes an inertial vector into the target's axes at this pose, then out again by the
    // reference orientation. Points seen at different times thereby stay fixed to the turning
    // target and share one frame; for the pose that set the reference the product is the identity.
    return (referenceOrientation(family) * pose.targetOrientation.conjugate()).toRotationMatrix();
}

int StoredSensorObservations::computeFootprint(double t)
{
    if (const int refused = checkSensor(); refused != Computed) {
        return refused;
    }
    const std::size_t count = outlineDirections();
    if (!fitsCaps(1.0, double(count))) {
        return TooManyObservations;
    }
    recordInstant(t);
    m_instantsComputed += 1.0;
    FootprintRecord record;
    record.time = t;
    // The record is kept without points, so that the instant still counts; the drawing loops skip
    // records that have none.
    if (!m_sensor->source() || !m_sensor->target()) {
        m_footprints.push_back(std::move(record));
        return Computed;
    }
    ObservationPose observed;
    if (const int refused = poseAt(t, Family::Footprint, observed); refused != Computed) {
        return refused;
    }
    const Eigen::Matrix3d reference = toReference(observed, Family::Footprint);
    const double range = sensorRange(observed);
    // m_directions still holds what outlineDirections put there above; neither the pose nor the
    // steps in between touch it.
    record.points.reserve(count);
    for (const Eigen::Vector3d& direction : m_directions) {
        record.points.push_back(storedPoint(t, observed, reference, direction, range));
    }
    // sourceAltitude is also called for its effect on the altitude extremes, so it must run even
    // when the colour does not depend on it.
    record.color = observationColor(observed, sourceAltitude(observed));
    record.opacity = m_footprintOpacity;
    m_pointsStored += double(record.points.size());
    m_footprints.push_back(std::move(record));
    return Computed;
}

int StoredSensorObservations::computeSkyOutline(double t)
{
    if (!m_sensor) {
        return NoSensor;
    }
    const std::size_t count = outlineDirections();
    if (!fitsCaps(1.0, double(count))) {
        return TooManyObservations;
    }
    SkyOutlineRecord record;
    record.time = t;
    Eigen::Matrix3d toInertial = Eigen::Matrix3d::Identity();
    if (const tavril::Entity* source = m_sensor->source()) {
        const SpiceError::FailureWatch watch;
        toInertial = (source->orientation(t) * m_sensor->orientation()).toRotationMatrix();
        if (watch.frameFailed()) {
            m_unorientedFrameName = watch.failedFrame().toStdString();
            m_unplacedTime = t;
            return NoOrientation;
        }
        // Outside its lifetime a body has the identity for axes: it points nowhere it did.
        if (!source->chronology()->covers(t) || !toInertial.allFinite()) {
            noteUnplaced(*source, t);
            return NoAxes;
        }
    }
    recordInstant(t);
    m_instantsComputed += 1.0;
    if (m_sensor->source()) {
        record.directions.reserve(count);
        for (const Eigen::Vector3d& direction : m_directions) {
            // On the sky only the direction matters, so the vectors, which reach one unit along
            // the boresight, are brought to unit length.
            record.directions.push_back((toInertial * direction).normalized());
        }
    }
    m_pointsStored += double(record.directions.size());
    m_skyOutlines.push_back(std::move(record));
    return Computed;
}

// Follows the bounds forward in their stored order and divides each side it passes. A side adds
// m_sideDivisions + 1 points with both corners included, so an inner corner appears twice: from
// bound 3 to bound 1 of four, with 2 divisions, the sides 3-0 and 0-1 give 6 points. Both indices
// must lie within the bounds.
void StoredSensorObservations::walkBounds(int from, int to, std::vector<Eigen::Vector3d>& directions) const
{
    const std::vector<Eigen::Vector3d>& bounds = m_sensor->fovBounds();
    const int n = int(bounds.size());
    if (from == to) {
        // No side to walk to: each vertex twice, twice round.
        for (int step = 0; step < 2 * n; ++step) {
            const Eigen::Vector3d& vertex = bounds[std::size_t((from + step) % n)];
            directions.push_back(vertex);
            directions.push_back(vertex);
        }
        return;
    }
    int k = from;
    // The limit of two rounds ends the loop even if the target index were not among the bounds.
    for (int step = 0; k != to && step < 2 * n; ++step) {
        const int next = (k + 1) % n;
        const Eigen::Vector3d& a = bounds[std::size_t(k)];
        const Eigen::Vector3d& b = bounds[std::size_t(next)];
        for (int j = 0; j <= m_sideDivisions; ++j) {
            directions.push_back(a + (b - a) * (double(j) / m_sideDivisions));
        }
        k = next;
    }
}

void StoredSensorObservations::capDirections(
    const SwathTrack& frame, const SwathRecord& swath, bool endCap, std::vector<Eigen::Vector3d>& directions) const
{
    directions.clear();
    const int shape = m_sensor->frustumShape();
    const std::vector<Eigen::Vector3d>& bounds = m_sensor->fovBounds();
    const Eigen::Vector3d& b = m_sensor->boresight();
    if (!tracesRim(shape)) {
        // The start cap runs from the max side to the min side and the end cap from there on to
        // the max side, so together they go once round the field of view.
        if (endCap) {
            walkBounds(swath.minSideVertex, swath.maxSideVertex, directions);
        } else {
            walkBounds(swath.maxSideVertex, swath.minSideVertex, directions);
        }
        return;
    }
    Eigen::Vector3d a;
    Eigen::Vector3d c;
    // The two caps of a rim start half a turn apart and so share the rim between them. For a
    // circle the start cap leaves from the max side and passes the back, where the sine term
    // points against the track, and the end cap leaves from the min side and passes the front.
    double startAngle = endCap ? kPi : 0.0;
    if (shape == tavril::Circle) {
        const double r = (bounds[0] - b).norm();
        a = frame.side * r;
        c = -frame.track * r;
    } else {
        a = bounds[0] - b;
        c = bounds[1] - b;
        const double maxValue = acrossTrack(bounds[std::size_t(swath.maxSideVertex)], b, frame);
        const double minValue = acrossTrack(bounds[std::size_t(swath.minSideVertex)], b, frame);
        // The ellipse puts bound 0 at angle 0 and bound 1 at π/2. The bound further out decides
        // which angle is the max side: if that is bound 1 on the max side, the start cap begins at
        // π/2 and the end cap at 3π/2; if it lies on the min side, the two are exchanged.
        if (std::abs(maxValue) >= std::abs(minValue)) {
            if (endCap) {
                startAngle = swath.maxSideVertex == 1 ? 1.5 * kPi : kPi;
            } else {
                startAngle = swath.maxSideVertex == 1 ? kHalfPi : 0.0;
            }
        } else if (endCap) {
            startAngle = swath.minSideVertex == 1 ? kHalfPi : (swath.minSideVertex != 0 ? kPi : 0.0);
        } else {
            startAngle = swath.minSideVertex == 0 ? kPi : (swath.minSideVertex == 1 ? 1.5 * kPi : 0.0);
        }
    }
    // Half a turn, its end left out.
    const int count = 2 * m_sideDivisions;
    // With 12 side divisions this makes 24 directions, π/24 apart. The point after the last is
    // where the opposite cap begins, so it is left to that one.
    for (int i = 0; i < count; ++i) {
        const double theta = startAngle + kPi * i / count;
        directions.push_back(b + a * std::cos(theta) + c * std::sin(theta));
    }
}

void StoredSensorObservations::buildEndCap(const ObservationPose& pose, const SwathTrack& frame,
    const SwathRecord& swath, double initialRange, const Eigen::Matrix3d& targetToReference, double scale,
    std::vector<Eigen::Vector3d>& cap) const
{
    cap.clear();
    if (!m_sensor) {
        return;
    }
    // The list is scratch space shared with the start cap, overwritten by this call. Points are
    // made with surfacePoint rather than storedPoint, so building a cap while drawing cannot set
    // the label's anchor.
    capDirections(frame, swath, true, m_capDirections);
    for (const Eigen::Vector3d& direction : m_capDirections) {
        cap.push_back(scale * (targetToReference * surfacePoint(pose, direction, initialRange)));
    }
}

bool StoredSensorObservations::boresightPoint(const ObservationPose& pose, double range, double& latitude,
    double& longitude, double& altitude, double& radius) const
{
    const Eigen::Vector3d w = pose.instrumentToInertial * m_sensor->boresight();
    double hit = 0.0;
    // A miss or a surface beyond the range leaves the outputs untouched; computeSwath does not
    // read the result, so the record then keeps its default coordinates.
    if (!hitTarget(pose, pose.inertialToTarget * w, &hit) || !(range >= hit)) {
        return false;
    }
    const Eigen::Vector3d ground = hit * w;
    const SphericalCoordinates where = sphericalCoordinates(pose.inertialToTarget * (ground - pose.separation));
    latitude = where.latitude;
    longitude = where.longitude;
    // The distance from the source to the ground along the boresight, while the radius below is
    // measured from the target's centre.
    altitude = ground.norm();
    radius = (ground - pose.separation).norm();
    return true;
}

int StoredSensorObservations::computeSwath(double t0, double t1)
{
    if (const int refused = checkSensor(); refused != Computed) {
        return refused;
    }
    const int steps = m_alongTrackDivisions;
    if (!fitsCaps(steps + 1.0, swathPointBound())) {
        return TooManyObservations;
    }
    if (!m_timeBoundsSet) {
        m_earliestTime = t0;
        m_latestTime = t1;
        m_timeBoundsSet = true;
    } else {
        m_earliestTime = std::min(m_earliestTime, t0);
        m_latestTime = std::max(m_latestTime, t1);
    }
    m_instantsComputed += steps + 1.0;
    SwathRecord swath;
    swath.startTime = t0;
    swath.endTime = t1;
    const int shape = m_sensor->frustumShape();
    const std::vector<Eigen::Vector3d>& bounds = m_sensor->fovBounds();
    // A sensor whose field of view was never read has nothing to sweep.
    if (!m_sensor->source() || !m_sensor->target()
        || bounds.size() < std::size_t(tavril::requiredFieldOfViewBounds(shape))) {
        m_swaths.push_back(std::move(swath));
        return Computed;
    }
    const Eigen::Vector3d& b = m_sensor->boresight();

    ObservationPose observed;
    if (const int refused = poseAt(t0, Family::Swath, observed); refused != Computed) {
        return refused;
    }
    // The transpose undoes the rotation, bringing the velocity into the instrument's axes, where
    // the boresight and bounds are given. The track and the side vertices found here at the start
    // serve for the whole stored swath.
    const SwathTrack frame = swathTrack(observed.instrumentToInertial.transpose() * observed.relativeVelocity, b);
    const SideExtremes extremes = sideExtremes(bounds, b, frame);
    swath.maxSideVertex = extremes.maxVertex;
    swath.minSideVertex = extremes.minVertex;

    capDirections(frame, swath, false, m_capDirections);
    Eigen::Matrix3d reference = toReference(observed, Family::Swath);
    double range = sensorRange(observed);
    swath.startCap.reserve(m_capDirections.size());
    for (const Eigen::Vector3d& direction : m_capDirections) {
        swath.startCap.push_back(storedPoint(t0, observed, reference, direction, range));
    }
    swath.opacity = m_footprintOpacity;
    boresightPoint(observed, range, swath.startLatitude, swath.startLongitude, swath.startAltitude, swath.startRadius);

    // This overwrites the pose of the start, so whatever depends on it has been taken by now:
    // track, start cap and starting coordinates.
    if (const int refused = poseAt(t1, Family::Swath, observed); refused != Computed) {
        return refused;
    }
    range = sensorRange(observed);
    // The storage scale is passed in because buildEndCap does not apply it by itself; without it
    // the end cap would not meet the edges of a filled swath.
    buildEndCap(observed, frame, swath, range, toReference(observed, Family::Swath), storageScale(), swath.endCap);
    boresightPoint(observed, range, swath.endLatitude, swath.endLongitude, swath.endAltitude, swath.endRadius);

    // The two points of the field of view furthest across the track.
    Eigen::Vector3d maxSideDirection;
    Eigen::Vector3d minSideDirection;
    if (shape == tavril::Circle) {
        const Eigen::Vector3d offset = frame.side * (bounds[0] - b).norm();
        maxSideDirection = b + offset;
        minSideDirection = b - offset;
    } else if (shape == tavril::Elliptical) {
        // An ellipse gives two bounds, which need not lie on opposite sides. The one further out
        // supplies the offset, pointing to the max side, and the other side is its mirror image
        // through the boresight.
        const Eigen::Vector3d offset = std::abs(extremes.minValue) > std::abs(extremes.maxValue)
            ? Eigen::Vector3d(b - bounds[std::size_t(extremes.minVertex)])
            : Eigen::Vector3d(bounds[std::size_t(extremes.maxVertex)] - b);
        maxSideDirection = b + offset;
        minSideDirection = b - offset;
    } else {
        maxSideDirection = bounds[std::size_t(extremes.maxVertex)];
        minSideDirection = bounds[std::size_t(extremes.minVertex)];
    }
    swath.stepTimes.reserve(std::size_t(steps - 1));
    swath.maxSideEdge.reserve(std::size_t(steps - 1));
    swath.minSideEdge.reserve(std::size_t(steps - 1));
    // Only the interior times are walked, as both ends have their caps: from 0 to 100 with 4
    // divisions the steps are 25, 50 and 75.
    for (int k = 1; k < steps; ++k) {
        const double t = t0 + (double(k) / steps) * (t1 - t0);
        swath.stepTimes.push_back(t);
        // The swath is stored after the loop, so a refusal here drops it as a whole, caps
        // included.
        if (const int refused = poseAt(t, Family::Swath, observed); refused != Computed) {
            return refused;
        }
        reference = toReference(observed, Family::Swath);
        range = sensorRange(observed);
        swath.maxSideEdge.push_back(storedPoint(t, observed, reference, maxSideDirection, range));
        swath.minSideEdge.push_back(storedPoint(t, observed, reference, minSideDirection, range));
        const tavril::Spectrum color = observationColor(observed, sourceAltitude(observed));
        // Filled by resolution, the fill draws a run per colour: one entry where the colour changes.
        if (!(m_showResWithColor && m_fillInObservations) || swath.stepColors.empty()
            || swath.stepColors.back() != color) {
            swath.stepColors.push_back(color);
            swath.colorRunStarts.push_back(k - 1);
        }
    }
    m_pointsStored += double(swath.startCap.size() + swath.endCap.size() + 2 * swath.maxSideEdge.size());
    m_swaths.push_back(std::move(swath));
    return Computed;
}

// Gives the index of the last interior step reached by t, or -1 before the first. With steps 25,
// 50, 75 and an end of 100, t = 10 gives -1, t = 60 gives 1 and t = 100 gives 2.
int shownSwathStep(const SwathRecord& swath, double t)
{
    if (t >= swath.endTime) {
        return int(swath.stepTimes.size()) - 1;
    }
    const auto after = std::upper_bound(swath.stepTimes.begin(), swath.stepTimes.end(), t);
    return int(after - swath.stepTimes.begin()) - 1;
}

// Finds the last run that starts at or before the step: with run starts 0, 2, 4, step 3 belongs to
// run 1. A swath without interior steps has no colours and is drawn white.
tavril::Spectrum swathStepColor(const SwathRecord& swath, int step)
{
    if (swath.stepColors.empty()) {
        return tavril::Spectrum::White();
    }
    const auto after = std::upper_bound(swath.colorRunStarts.begin(), swath.colorRunStarts.end(), step);
    const std::size_t run
        = after == swath.colorRunStarts.begin() ? 0 : std::size_t(after - swath.colorRunStarts.begin()) - 1;
    return swath.stepColors[std::min(run, swath.stepColors.size() - 1)];
}

void StoredSensorObservations::setLineStripSink(tavril::LineStripSink* sink)
{
    // Null brings back the GL sink, so the drawing code can use m_sink without testing it.
    m_sink = sink ? sink : &tavril::LineStripSink::gl();
}

bool StoredSensorObservations::hasPlacement() const
{
    return m_sensor && m_sensor->source() && m_sensor->target();
}

void StoredSensorObservations::render(tavril::RenderContext& rc, double t)
{
    // The renderer calls a translucent item in both passes; drawing in one keeps its opacity what it says.
    if (rc.renderPass() != (isOpaque() ? 0 : 1)) {
        return;
    }
    // The cached pose holds for one call: swaths that are still growing share it, but by the next
    // frame the bodies or the sensor may have changed even at the same time.
    m_drawPoseValid = false;
    if (!m_fillInObservations) {
        drawOutlines(rc, t);
        return;
    }
    if (tavril::GLCapabilities::current().stencilBits > 0) {
        drawFilled(rc, t);
        return;
    }
    if (!m_reportedNoStencil) {
        // Without stencil bits the test passes everywhere and the whole globe would be painted.
        tavril::debugLog("Stored observations: no stencil buffer, filled observations are drawn as outlines\n");
        m_reportedNoStencil = true;
    }
    drawOutlines(rc, t);
}

void StoredSensorObservations::buildCurrentCap(double t, const SwathRecord& swath, bool scaled)
{
    m_currentCap.clear();
    if (!m_drawPoseValid || m_drawPoseTime != t) {
        // pose is called here rather than poseAt, so that drawing neither fixes a reference
        // orientation nor notes a failure. When positions or axes are missing the cap stays empty,
        // and the swath is drawn as far as its stored steps.
        if (!pose(t, m_drawPose) || !isWhole(m_drawPose)) {
            return;
        }
        m_drawTrack = swathTrack(
            m_drawPose.instrumentToInertial.transpose() * m_drawPose.relativeVelocity, m_sensor->boresight());
        m_drawToReference = toReference(m_drawPose, Family::Swath);
        m_drawPoseTime = t;
        m_drawPoseValid = true;
    }
    // The sensor's own range, not the tracked one.
    buildEndCap(m_drawPose, m_drawTrack, swath, m_sensor->range(), m_drawToReference,
        scaled ? double(m_shadowVolumeScaleFactor) : 1.0, m_currentCap);
}

void StoredSensorObservations::drawOutlines(tavril::RenderContext& rc, double t)
{
    const bool placed = hasPlacement();
    tavril::Material material;
    material.lightingModel = tavril::Material::StandardLighting;
    for (const FootprintRecord& footprint : m_footprints) {
        if (!(t > footprint.time)) {
            continue;
        }
        material.diffuse = footprint.color;
        material.opacity = footprint.opacity;
        rc.setVertexInfo(tavril::VertexLayout::PositionLayout());
        rc.bindMaterial(material);
        rc.validateState();
        // Records stored without a source or a target have nothing to show.
        if (!placed || footprint.points.empty()) {
            continue;
        }
        rc.pushModelView();
        // Stored points are in the reference orientation; its conjugate takes them back into the
        // target's own axes, which the model-view holds at this point.
        rc.rotateModelView(m_footprintReferenceOrientation.conjugate().cast<float>());
        glDisable(GL_CULL_FACE);
        if (footprint.opacity > 0.0f) {
            m_sink->beginStrip();
            for (const Eigen::Vector3d& point : footprint.points) {
                m_sink->vertex(point);
            }
            m_sink->vertex(footprint.points.front());
            m_sink->endStrip();
        }
        glEnable(GL_CULL_FACE);
        rc.popModelView();
    }

    material.diffuse = tavril::Spectrum::White();
    for (const SwathRecord& swath : m_swaths) {
        if (!(t > swath.startTime)) {
            continue;
        }
        material.opacity = swath.opacity;
        rc.setVertexInfo(tavril::VertexLayout::PositionColorLayout());
        rc.bindMaterial(material);
        rc.validateState();
        if (!placed || swath.startCap.empty()) {
            continue;
        }
        rc.pushModelView();
        rc.rotateModelView(m_swathReferenceOrientation.conjugate().cast<float>());
        // For swaths the stored opacity decides only whether the line appears, and the line is
        // then drawn at full opacity. Footprint lines above keep their stored opacity.
        if (swath.opacity > 0.0f) {
            material.opacity = 1.0f;
            rc.bindMaterial(material);
            rc.validateState();
            drawSwathOutline(swath, t);
        }
        rc.popModelView();
    }
}

void StoredSensorObservations::drawSwathOutline(const SwathRecord& swath, double t)
{
    const int shown = shownSwathStep(swath, t);
    const bool complete = t >= swath.endTime;
    if (!complete) {
        buildCurrentCap(t, swath, false);
    }
    const std::vector<Eigen::Vector3d>& leadingCap = complete ? swath.endCap : m_currentCap;
    auto color = [this, &swath](int step) {
        const tavril::Spectrum c = swathStepColor(swath, step);
        m_sink->color(Eigen::Vector4f(c.red(), c.green(), c.blue(), 1.0f));
    };
    // One loop round the swath: the start cap backwards from the min to the max side, along the
    // max edge, the leading cap backwards to the min side, and home along the min edge. Walking a
    // cap in its stored order would draw a line across the swath. Before the first step is
    // reached, the edge loops do nothing and the caps join directly.
    m_sink->beginStrip();
    color(0);
    for (auto p = swath.startCap.rbegin(); p != swath.startCap.rend(); ++p) {
        m_sink->vertex(*p);
    }
    for (int k = 0; k <= shown; ++k) {
        color(k);
        m_sink->vertex(swath.maxSideEdge[std::size_t(k)]);
    }
    for (auto p = leadingCap.rbegin(); p != leadingCap.rend(); ++p) {
        m_sink->vertex(*p);
    }
    for (int k = shown; k >= 0; --k) {
        color(k);
        m_sink->vertex(swath.minSideEdge[std::size_t(k)]);
    }
    // The last point of the start cap was the first one sent, so this closes the outline.
    m_sink->vertex(swath.startCap.back());
    m_sink->endStrip();
}

namespace {

void vertex(const Eigen::Vector3d& point)
{
    glVertex3d(point.x(), point.y(), point.z());
}

// Counts, per pixel of the surface, the volumes that hold it: a back face
// behind the surface takes one away, a front face behind it adds one back.
void beginStencilCount()
{
    // Both faces of a volume must be rasterised for the count, so culling is off. The stencil mask
    // is opened fully before the clear, which obeys it, and narrowed afterwards to keep the carry
    // bit out of the counting.
    glDisable(GL_CULL_FACE);
    glStencilMask(0xFF);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    // The third operation acts where the depth test fails. A volume holding the surface has just
    // its far face behind it, so the low bits go from 0 to 127 and are not 0; one wholly in front
    // changes nothing, and one wholly behind is taken away and added back.
    glStencilOpSeparate(GL_BACK, GL_KEEP, GL_DECR_WRAP, GL_KEEP);
    glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_INCR_WRAP, GL_KEEP);
    glStencilMask(kCountBits);
}

// Sets the carry bit wherever the low bits count a volume, then clears them
// for the next batch.
void carryStencilCount(tavril::RenderContext& rc)
{
    // Both sides are masked with the low bits, so the reference counts as 0 and the test passes
    // where some volume was counted. The replacement then writes the reference itself through a
    // mask that lets just the carry bit in.
    glStencilFunc(GL_NOTEQUAL, int(kCarryBit), kCountBits);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glStencilMask(kCarryBit);
    GLboolean depthTest = GL_FALSE;
    glGetBooleanv(GL_DEPTH_TEST, &depthTest);
    // The quad has to reach every pixel of the viewport, whatever depth is stored there, so the
    // test is switched off and its former state put back afterwards.
    glDisable(GL_DEPTH_TEST);
    rc.pushProjection();
    rc.setProjection(tavril::ViewProjection::createOrthographic2D(-1.0f, 1.0f, -1.0f, 1.0f));
    rc.pushModelView();
    rc.setModelView(Eigen::Matrix4f::Identity());
    rc.validateState();
    glBegin(GL_QUADS);
    glVertex3f(-1.0f, -1.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, 0.0f);
    glVertex3f(1.0f, 1.0f, 0.0f);
    glVertex3f(-1.0f, 1.0f, 0.0f);
    glEnd();
    rc.popModelView();
    rc.popProjection();
    if (depthTest) {
        glEnable(GL_DEPTH_TEST);
    }
    // The clear obeys this mask: the counts go back to 0 while the carry bits of earlier batches
    // survive.
    glStencilMask(kCountBits);
    glClear(GL_STENCIL_BUFFER_BIT);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    // The replace operation above was set for both faces, so counting has to be set up again
    // before the next volume.
    glStencilOpSeparate(GL_BACK, GL_KEEP, GL_DECR_WRAP, GL_KEEP);
    glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_INCR_WRAP, GL_KEEP);
}

void endStencilCount()
{
    // Colour and depth writes are not restored here: fillPass does that, so it has to run between
    // beginStencilCount and this.
    glEnable(GL_CULL_FACE);
    glStencilMask(0xFF);
    glDisable(GL_STENCIL_TEST);
}

} // namespace

void StoredSensorObservations::countVolume(tavril::RenderContext& rc)
{
    // Called after a volume is drawn. It counts volumes and not overlaps, so even if all of a
    // batch cover one pixel, the count is carried before it can run over.
    if (++m_volumesInBatch == kVolumesPerBatch) {
        carryStencilCount(rc);
        m_volumesInBatch = 0;
    }
}

// Each colour has a stencil count and a fill of its own, since the stencil tells where something
// lies but not in which colour. Footprints and swaths are counted apart because their reference
// orientations differ. A draw method that returns false has changed no stencil state, so there is
// nothing to fill or end.
void StoredSensorObservations::drawFilled(tavril::RenderContext& rc, double t)
{
    const int colors = m_showResWithColor ? m_colorScheme.colorCount() : 1;
    for (int c = 0; c < colors; ++c) {
        const tavril::Spectrum fillColor = m_showResWithColor ? m_colorScheme.colorAt(c) : m_footprintColor;
        // The volumes leave the model-view as they found it: the target's own axes.
        if (drawFootprintVolumes(rc, t, c)) {
            fillPass(rc, t, fillColor);
            endStencilCount();
        }
        if (drawSwathVolumes(rc, t, c)) {
            fillPass(rc, t, fillColor);
            endStencilCount();
        }
    }
}

bool StoredSensorObservations::drawFootprintVolumes(tavril::RenderContext& rc, double t, int colorIndex)
{
    if (!hasPlacement()) {
        return false;
    }
    const tavril::Spectrum color = m_colorScheme.colorAt(colorIndex);
    bool counting = false;
    for (const FootprintRecord& footprint : m_footprints) {
        if (!(t > footprint.time) || footprint.points.empty()) {
            continue;
        }
        // State is set up at the first footprint that is shown, and the flag then tells the caller
        // to fill and end the count. With no footprint to show, the costly stencil clear is left
        // out.
        if (!counting) {
            tavril::Material material;
            material.opacity = footprint.opacity;
            rc.setVertexInfo(tavril::VertexLayout::PositionLayout());
            rc.bindMaterial(material);
            rc.validateState();
            rc.pushModelView();
            rc.rotateModelView(m_footprintReferenceOrientation.conjugate().cast<float>());
            beginStencilCount();
            m_volumesInBatch = 0;
            counting = true;
        }
        // Left for the pass of its own colour. If no footprint matches, the count stays 0 and the
        // fill paints nothing.
        if (m_showResWithColor && footprint.color != color) {
            continue;
        }
        // The sides from the centre out, then the cap: the stored points lie
        // above the surface, so the volume holds the area it marks.
        glBegin(GL_TRIANGLE_FAN);
        vertex(Eigen::Vector3d::Zero());
        for (const Eigen::Vector3d& point : footprint.points) {
            vertex(point);
        }
        vertex(footprint.points.front());
        glEnd();
        glBegin(GL_POLYGON);
        // The cap runs against the direction of the sides, so that both turn the same face
        // outwards; otherwise its front and back would be exchanged and the counts would not
        // cancel.
        for (auto p = footprint.points.rbegin(); p != footprint.points.rend(); ++p) {
            vertex(*p);
        }
        vertex(footprint.points.back());
        glEnd();
        countVolume(rc);
    }
    if (counting) {
        rc.popModelView();
    }
    return counting;
}

bool StoredSensorObservations::drawSwathVolumes(tavril::RenderContext& rc, double t, int colorIndex)
{
    if (!hasPlacement()) {
        return false;
    }
    const tavril::Spectrum color = m_colorScheme.colorAt(colorIndex);
    bool counting = false;
    for (const SwathRecord& swath : m_swaths) {
        if (!(t > swath.startTime) || swath.startCap.empty()) {
            continue;
        }
        if (!counting) {
            tavril::Material material;
            material.opacity = swath.opacity;
            rc.setVertexInfo(tavril::VertexLayout::PositionLayout());
            rc.bindMaterial(material);
            rc.validateState();
            rc.pushModelView();
            rc.rotateModelView(m_swathReferenceOrientation.conjugate().cast<float>());
            beginStencilCount();
            m_volumesInBatch = 0;
            counting = true;
        }
        if (!(swath.opacity > 0.0f)) {
            continue;
        }
        const int shown = shownSwathStep(swath, t);
        const bool complete = t >= swath.endTime;
        if (!complete) {
            // Scaled here, as the stored points of a filled swath are, so that the growing end
            // reaches above the surface with them.
            buildCurrentCap(t, swath, true);
        }
        const int lastStep = int(swath.stepTimes.size()) - 1;
        // Before the first interior step there is no run to choose, and the two caps are drawn as
        // a single piece.
        const bool byRun = m_showResWithColor && shown >= 0;
        const std::size_t runs = byRun ? swath.colorRunStarts.size() : 1;
        for (std::size_t j = 0; j < runs; ++j) {
            const int first = byRun ? swath.colorRunStarts[j] : 0;
            const bool lastRun = j + 1 == runs;
            const int end = lastRun ? lastStep + 1 : swath.colorRunStarts[j + 1];
            // A run the swath has not reached yet has nothing to show.
            if (!((shown < 0 && first == 0) || shown >= first)) {
                continue;
            }
            if (m_showResWithColor && swath.stepColors.at(j) != color) {
                continue;
            }
            // A run reaches to the first step of the next, so neighbours share that pair of edge
            // points. With run starts 0, 2, 4 and step 3 shown, run 0 covers 0 to 2, run 1 covers
            // 2 to 3 and takes the leading cap, and run 2 is skipped.
            const int last = lastRun ? shown : std::min(end, shown);
            drawSwathRun(swath, first, last, shown, complete, last != end);
            countVolume(rc);
        }
    }
    if (counting) {
        rc.popModelView();
    }
    return counting;
}

void StoredSensorObservations::drawSwathRun(
    const SwathRecord& swath, int first, int last, int shown, bool complete, bool leading)
{
    // The run closes with the end cap when it reaches the swath's end, with
    // the current cap when it reaches where the swath has grown to.
    const std::vector<Eigen::Vector3d>* cap = nullptr;
    if (complete && last == shown) {
        cap = &swath.endCap;
    } else if (!complete && leading) {
        cap = &m_currentCap;
    }
    const bool fromStart = first == 0;
    const auto edge = [](const std::vector<Eigen::Vector3d>& points, int k) { return points[std::size_t(k)]; };

    // The sides: a fan from the centre round the run's outline, walked as
    // the outline is drawn (the start cap and the leading cap from their
    // last points back), so that the loop closes on itself.
    glBegin(GL_TRIANGLE_FAN);
    vertex(Eigen::Vector3d::Zero());
    // A swath's first piece begins with the start cap; a later run begins at its own first pair of
    // edge points.
    if (fromStart) {
        for (auto p = swath.startCap.rbegin(); p != swath.startCap.rend(); ++p) {
            vertex(*p);
        }
    } else {
        vertex(edge(swath.minSideEdge, first));
    }
    for (int k = first; k <= last; ++k) {
        vertex(edge(swath.maxSideEdge, k));
    }
    if (cap) {
        for (auto p = cap->rbegin(); p != cap->rend(); ++p) {
            vertex(*p);
        }
    }
    for (int k = last; k >= first; --k) {
        vertex(edge(swath.minSideEdge, k));
    }
    // Repeats the first rim vertex. Without it the last side would be missing, and a ray could
    // leave the volume uncounted.
    vertex(fromStart ? swath.startCap.back() : edge(swath.minSideEdge, first));
    glEnd();

    // From here on the lid is drawn: the start cap as a fan, the band between the edges as a
    // strip, and the leading cap as a fan. A fan needs three points to cover an area.
    if (fromStart && swath.startCap.size() > 2) {
        glBegin(GL_TRIANGLE_FAN);
        for (const Eigen::Vector3d& point : swath.startCap) {
            vertex(point);
        }
        glEnd();
    }
    glBegin(GL_TRIANGLE_STRIP);
    if (fromStart) {
        // The front of the start cap is its max side and the back its min side, the order the
        // strip keeps for its pairs. The leading cap is stored the other way round, so below its
        // back comes first.
        vertex(swath.startCap.front());
        vertex(swath.startCap.back());
    }
    for (int k = first; k <= last; ++k) {
        vertex(edge(swath.maxSideEdge, k));
        vertex(edge(swath.minSideEdge, k));
    }
    if (cap && !cap->empty()) {
        vertex(cap->back());
        vertex(cap->front());
    }
    glEnd();
    if (cap && (cap == &m_currentCap || cap->size() > 2)) {
        glBegin(GL_TRIANGLE_FAN);
        for (const Eigen::Vector3d& point : *cap) {
            vertex(point);
        }
        glEnd();
    }
}

void StoredSensorObservations::fillPass(tavril::RenderContext& rc, double t, const tavril::Spectrum& fillColor)
{
    // Undoes the write masks of the counting before an early return can happen, so that later
    // drawing is not left without colour or depth.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    // The full mask takes in the carry bit, so a pixel marked in an earlier batch is painted as
    // well as one counted in the last. The keep operations leave the marks alone while the globe
    // is drawn.
    glStencilFunc(GL_NOTEQUAL, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0xFF);
    glEnable(GL_CULL_FACE);
    const tavril::Geometry* shape = m_sensor->target()->geometry();
    if (!shape || !shape->isEllipsoidal()) {
        return;
    }
    // A globe of its own, drawn in the target's axes: the target keeps its geometry untouched.
    if (!m_fillGlobe) {
        m_fillGlobe = tavril::makeCounted<tavril::WorldGeometry>();
    }
    // The semi-axes are doubled into full axes and enlarged by a hundredth: a semi-axis of 1000
    // gives 2020. They are set on each fill, so a target that has changed size or been exchanged
    // is followed.
    m_fillGlobe->setEllipsoidAxes(2.0f * kFillGlobeScale * shape->ellipsoid().semiAxes().cast<float>());
    m_fillGlobe->material()->diffuse = fillColor;
    m_fillGlobe->material()->opacity = m_fillOpacity;
    // A globe draws its surface in the opaque pass; a translucent fill is drawn in the other.
    const int pass = rc.renderPass();
    rc.setRenderPass(0);
    m_fillGlobe->render(rc, t);
    // Put back at once, because the items drawn after this one read the same context to decide
    // whether it is their turn.
    rc.setRenderPass(pass);
}
