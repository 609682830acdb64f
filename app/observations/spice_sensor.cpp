/*
 * Reads an instrument's field of view from the SPICE kernel pool, keeps the times at which it
 * observed, and draws its frustum. readFieldOfView projects the boundary vectors onto the plane
 * one unit along the boresight, and render later hands these points to the shared outline routine
 * and scales them into space. Windows are kept with a running maximum of their ends, which
 * updateRunningEnds must refresh after a change to the list so that isInObservationWindow can
 * decide by one binary search.
 */
#include "app/observations/spice_sensor.h"

#include "app/ephemeris/spice_error.h"
#include "common/constants.h"
#include "tavril/render/render_context.h"
#include "tavril/render/vertex_layout.h"
#include "tavril/scene/entity.h"

#include "SpiceUsr.h"

#include <algorithm>
#include <cmath>

namespace {

// Boundary vectors getfov_c may return.
constexpr int kMaxBounds = 100;
// The longest shape name is "RECTANGLE".
constexpr int kShapeLength = 32;
// After a toolkit call: the long message of its failure, once SpiceError has
// logged it and the toolkit is reset; empty when the call succeeded.
std::string takeToolkitFailure()
{
    if (!failed_c()) {
        return std::string();
    }
    SpiceError::instance()->checkError();
    const QString message = SpiceError::toolkitMessage();
    // The reset clears the toolkit's stored messages, so the text is taken first.
    reset_c();
    // An empty string would read as success to the callers, so a failure without text gets a fixed
    // one.
    return message.isEmpty() ? std::string("SPICE toolkit error") : message.toStdString();
}

std::string instrumentText(int instrumentId)
{
    return "Instrument " + std::to_string(instrumentId) + ": ";
}

bool isUsableVector(const Eigen::Vector3d& v)
{
    // Finite components are not enough: the norm of (1e200, 0, 0) overflows to infinity and that
    // of (1e-200, 0, 0) underflows to 0, and neither can be divided by.
    return v.allFinite() && std::isfinite(v.norm()) && v.norm() > 0.0;
}

} // namespace

SpiceSensor::SpiceSensor(int instrumentId)
    : m_instrumentId(instrumentId)
{
}

SpiceSensor::~SpiceSensor() = default;

void SpiceSensor::setSamplesPerEdge(int samples)
{
    m_samplesPerEdge = std::clamp(samples, 1, MaxSamplesPerEdge);
}

bool SpiceSensor::readFieldOfView()
{
    char shape[kShapeLength] = "";
    char frame[SpiceError::FrameNameLength] = "";
    double boresight[3] = { 0.0, 0.0, 0.0 };
    double bounds[kMaxBounds][3];
    SpiceInt count = 0;
    getfov_c(
        m_instrumentId, kMaxBounds, kShapeLength, SpiceError::FrameNameLength, shape, frame, boresight, &count, bounds);
    const std::string failure = takeToolkitFailure();
    if (!failure.empty()) {
        m_errorMessage = failure;
        return false;
    }

    const Eigen::Vector3d rawBoresight(boresight[0], boresight[1], boresight[2]);
    if (!isUsableVector(rawBoresight)) {
        m_errorMessage = instrumentText(m_instrumentId) + "the field of view's boresight is zero or not finite.";
        return false;
    }
    const Eigen::Vector3d b = rawBoresight.normalized();
    // Gathered in locals and stored after the last bound has passed, so that a refused bound
    // leaves the earlier field of view in place.
    std::vector<Eigen::Vector3d> points;
    std::vector<Eigen::Vector3d> across;
    const int n = std::clamp<int>(count, 0, kMaxBounds);
    for (int i = 0; i < n; ++i) {
        const Eigen::Vector3d v(bounds[i][0], bounds[i][1], bounds[i][2]);
        if (!isUsableVector(v)) {
            m_errorMessage = instrumentText(m_instrumentId) + "boundary vector " + std::to_string(i + 1)
                + " of the field of view is zero or not finite.";
            return false;
        }
        const Eigen::Vector3d u = v.normalized();
        if (!(u.dot(b) >= MinBoundCosine)) {
            m_errorMessage = instrumentText(m_instrumentId) + "boundary vector " + std::to_string(i + 1)
                + " of the field of view lies 90 degrees or more from the boresight.";
            return false;
        }
        // Scaled so that p · b = 1: a bound 60 degrees off the boresight has cosine 0.5 and gives
        // a p of length 2.
        const Eigen::Vector3d p = u / u.dot(b);
        points.push_back(p);
        across.push_back(p - p.dot(b) * b);
    }

    m_errorMessage.clear();
    m_frameName = frame;
    m_boresight = b;
    const std::string shapeName = shape;
    if (shapeName == "CIRCLE" && n == 1) {
        setFrustumShape(tavril::Circle);
    } else if (shapeName == "ELLIPSE" && n == 2) {
        setFrustumShape(tavril::Elliptical);
    } else if (shapeName == "POLYGON" && n >= 3) {
        setFrustumShape(tavril::Polygon);
    } else if (shapeName == "RECTANGLE" && n == 4) {
        setFrustumShape(tavril::Rectangular);
    }

    // Kernels list their bounds either way round; store them turning clockwise
    // about the boresight. The closing edge is not counted.
    if (n > 1) {
        // Each edge votes by the sign of its turn about the boresight. Four bounds that turn the
        // other way give three votes of +1, a tally of 3, and the list is reversed; with two
        // bounds the single edge decides.
        int tally = 0;
        for (int m = 0; m + 1 < n; ++m) {
            tally += across[std::size_t(m)].cross(across[std::size_t(m + 1)]).dot(b) > 0.0 ? 1 : -1;
        }
        if (tally > 0) {
            std::reverse(points.begin(), points.end());
        }
    }
    m_fovBounds = points;

    const std::string ifovName = "INS" + std::to_string(m_instrumentId) + "_IFOV";
    SpiceInt valueCount = 0;
    double value = 0.0;
    SpiceBoolean found = SPICEFALSE;
    gdpool_c(ifovName.c_str(), 0, 1, &valueCount, &value, &found);
    // A missing resolution does not fail the read, since the field of view is already stored.
    // takeToolkitFailure comes first because it also clears an error that gdpool_c left.
    if (takeToolkitFailure().empty() && found && valueCount >= 1) {
        // The kernels give it in microradians.
        m_ifovKnown = true;
        m_ifov = value / 1.0e6;
    }
    return true;
}

void SpiceSensor::addObservationWindow(double start, double end)
{
    auto firstAfter = std::upper_bound(m_windows.begin(), m_windows.end(), start,
        [](double value, const std::pair<double, double>& window) { return value < window.first; });
    // A start at or after the last stored one is appended without merging, which is how windows
    // come to overlap.
    if (firstAfter == m_windows.end()) {
        m_windows.emplace_back(start, end);
        updateRunningEnds(m_windows.size() - 1);
        return;
    }
    auto absorbedBegin = firstAfter;
    if (firstAfter != m_windows.begin() && !(start > std::prev(firstAfter)->second)) {
        absorbedBegin = std::prev(firstAfter);
    }
    auto absorbedEnd = firstAfter;
    // Absorbs the windows that begin by the new end, up to the first that reaches it. Adding [0.5,
    // 4.5] to [0, 1], [4, 5], [8, 9] leaves [0, 5], [8, 9].
    while (absorbedEnd != m_windows.end() && !(absorbedEnd->first > end)) {
        const bool reachesEnd = absorbedEnd->second >= end;
        ++absorbedEnd;
        if (reachesEnd) {
            break;
        }
    }
    std::pair<double, double> merged(start, end);
    for (auto it = absorbedBegin; it != absorbedEnd; ++it) {
        merged.first = std::min(merged.first, it->first);
        merged.second = std::max(merged.second, it->second);
    }
    // Taken before the erase, which invalidates the iterator.
    const auto index = std::size_t(absorbedBegin - m_windows.begin());
    auto place = m_windows.erase(absorbedBegin, absorbedEnd);
    m_windows.insert(place, merged);
    updateRunningEnds(index);
}

void SpiceSensor::updateRunningEnds(std::size_t from)
{
    m_runningEnds.resize(m_windows.size());
    for (std::size_t i = from; i < m_windows.size(); ++i) {
        const double previous = i > 0 ? m_runningEnds[i - 1] : m_windows[i].second;
        m_runningEnds[i] = std::max(previous, m_windows[i].second);
    }
}

bool SpiceSensor::isInObservationWindow(double t) const
{
    auto firstAfter = std::upper_bound(m_windows.begin(), m_windows.end(), t,
        [](double value, const std::pair<double, double>& window) { return value < window.first; });
    if (firstAfter == m_windows.begin()) {
        return false;
    }
    // With windows [0, 10] and [5, 8], t = 9 finds the second, which has ended, but its running
    // end is 10, so t counts as inside.
    return m_runningEnds[std::size_t(firstAfter - m_windows.begin()) - 1] >= t;
}

double SpiceSensor::currentRange(double t) const
{
    if (m_rangeTracking && source() && target()) {
        return (target()->position(t) - source()->position(t)).norm();
    }
    return range();
}

double SpiceSensor::footprintWidth(double distance, double angle) const
{
    const double h = m_ifov / 2.0;
    // The tangent runs to infinity at a right angle and changes sign beyond it. Well inside, a
    // resolution of 0.001 rad at angle 0 and distance 1000 gives a width of about 1.
    if (!(angle + h < kHalfPi)) {
        return 0.0;
    }
    return (std::tan(angle + h) - std::tan(angle - h)) * distance;
}

void SpiceSensor::render(tavril::RenderContext& rc, double t)
{
    // Set before the pass test, so that isSensorOn is right in passes that draw nothing.
    m_sensorOn = !m_onlyVisibleDuringObservations || isInObservationWindow(t);
    if (!m_sensorOn || !isDrawingPass(rc)) {
        return;
    }
    rc.setVertexInfo(tavril::VertexLayout::PositionLayout());
    bindFrustumMaterial(rc, frustumOpacity());
    // Cleared before placing, so that a frame that fails leaves no points of an earlier one.
    m_footprintPoints.clear();
    Placement placement;
    // Axes that could not be turned point the frustum where the instrument did not look.
    const SpiceError::FailureWatch watch;
    if (!place(t, placement) || watch.frameFailed()) {
        return;
    }
    if (m_rangeTracking) {
        setRange(placement.separation.norm());
    }
    // Not normalised: the range bounds the depth along the boresight rather than the length of each ray.
    tavril::fieldOfViewOutline(frustumShape(), m_boresight, m_fovBounds, m_samplesPerEdge, m_directions);
    for (const Eigen::Vector3d& p : m_directions) {
        m_footprintPoints.push_back(placement.frustumToInertial * p * edgeDistance(placement, p));
    }
    drawFrustum(rc, placement.sourceOrientation, tavril::fieldOfViewSpokeStep(frustumShape(), m_samplesPerEdge));
}
