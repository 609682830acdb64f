/*
 * Keeps a time-ordered run of position and velocity samples and draws the path through them as
 * line strips. Each sample stores a bound on the extent of the segment that ends at it, set when
 * the sample is added. Drawing compares this bound with the distance from the camera: small or
 * distant segments become one straight line, others go to CurveSubdivision, which splits a cubic
 * Hermite curve recursively. Both share one flag that tells whether a strip is open, so a strip
 * can run on across segments and is ended where the path is culled or stops.
 */
#include "tavril/visualizers/trajectory_curve.h"

#include "tavril/render/line_strip_sink.h"

#include <algorithm>
#include <cmath>

namespace tavril {

namespace {

// clamp(x, 0, 1) with NaN (a zero-length fade at its own start) as 0.
double unitClamp(double x)
{
    if (!(x > 0.0)) {
        return 0.0;
    }
    return std::min(x, 1.0);
}

bool isFinite(const Eigen::Vector3d& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// With w = 1 the transform's translation applies to positions; direction() uses w = 0, so
// velocities are only turned.
Eigen::Vector4d point(const Eigen::Vector3d& p)
{
    return Eigen::Vector4d(p.x(), p.y(), p.z(), 1.0);
}

Eigen::Vector4d direction(const Eigen::Vector3d& v)
{
    return Eigen::Vector4d(v.x(), v.y(), v.z(), 0.0);
}

Eigen::Vector4f withAlphaFactor(Eigen::Vector4f color, double factor)
{
    color.w() *= float(factor);
    return color;
}

} // namespace

// Power-basis coefficients in s from 0 to 1. The sum of all four is p1, and c1 is the starting
// tangent m0. Tangents are per unit of s, so callers multiply velocities by the segment's
// duration.
HermiteSegment::HermiteSegment(
    const Eigen::Vector4d& p0, const Eigen::Vector4d& p1, const Eigen::Vector4d& m0, const Eigen::Vector4d& m1)
    : c0(p0)
    , c1(m0)
    , c2(3.0 * (p1 - p0) - (2.0 * m0 + m1))
    , c3(2.0 * (p0 - p1) + (m0 + m1))
{
}

// For s in 0 to 1 no power of s exceeds 1, so this sum limits how far the curve strays from its
// start. In one dimension, going from 0 to 1 with both tangents 1 gives c1 = 1, c2 = c3 = 0 and a
// bound of 1.
double HermiteSegment::bound() const
{
    const Eigen::Vector3d sum = c1.head<3>().cwiseAbs() + c2.head<3>().cwiseAbs() + c3.head<3>().cwiseAbs();
    return sum.norm();
}

bool CurveFrustum::excludes(const Eigen::Vector3d& center, double radius) const
{
    // The view looks along −z. With farZ = −100, a sphere at z = −105 is excluded with radius 3
    // but kept with radius 10.
    if (center.z() - radius > nearZ || farZ > center.z() + radius) {
        return true;
    }
    // The side planes pass through the origin with normals pointing inwards; a sphere is out once
    // it lies wholly behind one of them.
    for (const Eigen::Vector3d& normal : planeNormals) {
        if (normal.dot(center) < -radius) {
            return true;
        }
    }
    return false;
}

// Samples can extend the run at either end only. A time equal to an end or between the ends is
// refused, as are non-finite values, which keeps times strictly increasing.
bool TrajectoryCurve::addSample(const TrajectoryCurveSample& sample)
{
    if (!std::isfinite(sample.time) || !std::isfinite(sample.stateTime()) || !isFinite(sample.position)
        || !isFinite(sample.velocity)) {
        return false;
    }
    if (m_samples.empty()) {
        m_samples.push_back(sample);
        return true;
    }
    const auto bound = [](const TrajectoryCurveSample& a, const TrajectoryCurveSample& b) {
        const double dt = b.stateTime() - a.stateTime();
        if (!(dt > 0.0)) {
            return 0.0;
        }
        return HermiteSegment(point(a.position), point(b.position), dt * direction(a.velocity),
            dt * direction(b.velocity))
            .bound();
    };
    if (sample.time > m_samples.back().time) {
        m_samples.push_back(sample);
        const std::size_t n = m_samples.size();
        m_samples[n - 1].segmentBound = bound(m_samples[n - 2], m_samples[n - 1]);
        return true;
    }
    if (sample.time < m_samples.front().time) {
        m_samples.push_front(sample);
        // The old front now ends a segment and needs its bound; the new front ends none, and its
        // bound is never read in draw().
        m_samples[1].segmentBound = bound(m_samples[0], m_samples[1]);
        return true;
    }
    return false;
}

void TrajectoryCurve::removeSamplesAfter(double t)
{
    // A sample exactly at t stays, here and in removeSamplesBefore().
    while (!m_samples.empty() && m_samples.back().time > t) {
        m_samples.pop_back();
    }
}

void TrajectoryCurve::removeSamplesBefore(double t)
{
    while (!m_samples.empty() && m_samples.front().time < t) {
        m_samples.pop_front();
    }
}

void TrajectoryCurve::render(const Eigen::Matrix4d& transform, const CurveFrustum& frustum, double threshold,
    double start, double end, LineStripSink& sink) const
{
    draw(transform, frustum, threshold, start, end, Fade(), sink);
}

void TrajectoryCurve::renderFaded(const Eigen::Matrix4d& transform, const CurveFrustum& frustum, double threshold,
    double start, double end, double fadeStart, double fadeEnd, LineStripSink& sink) const
{
    draw(transform, frustum, threshold, start, end, Fade { true, fadeStart, fadeEnd }, sink);
}

void TrajectoryCurve::draw(const Eigen::Matrix4d& transform, const CurveFrustum& frustum, double threshold,
    double start, double end, const Fade& fade, LineStripSink& sink) const
{
    const std::size_t n = m_samples.size();
    if (n == 0 || m_samples.front().time >= end || start >= m_samples.back().time) {
        return;
    }
    // Finds the first sample at or after start; the segment ending there contains start. With
    // samples at 0, 10, 20, 30 and a start of 12, that is the segment from 10 to 20.
    std::size_t i = 0;
    while (i < n - 1 && m_samples[i].time < start) {
        ++i;
    }
    const auto fadeAtTime = [&](double t) {
        return fade.enabled ? unitClamp((t - fade.start) / (fade.end - fade.start)) : 1.0;
    };

    bool stripOpen = false;
    // One budget serves the whole draw, so the splitting work is limited however many segments are
    // close to the camera.
    std::size_t splitBudget = MaxSplitsPerDraw;
    const auto endStrip = [&] {
        if (stripOpen) {
            sink.endStrip();
            stripOpen = false;
        }
    };

    const std::size_t first = std::max<std::size_t>(i, 1);
    Eigen::Vector4d previousPoint = transform * point(m_samples[first - 1].position);
    Eigen::Vector4d previousVelocity = transform * direction(m_samples[first - 1].velocity);
    bool firstSegment = true;
    for (std::size_t j = first; j < n; ++j) {
        const TrajectoryCurveSample& sample = m_samples[j];
        const TrajectoryCurveSample& previous = m_samples[j - 1];
        const Eigen::Vector4d p = transform * point(sample.position);
        const Eigen::Vector4d v = transform * direction(sample.velocity);
        // The bound was measured in sample coordinates but is compared with transformed depths, so
        // the transform is expected to preserve lengths.
        double r = sample.segmentBound;
        const bool last = sample.time >= end;
        const double z = previousPoint.z();
        // The segment runs over the times of the states its ends hold.
        const double t0 = previous.stateTime();
        const double dt = sample.stateTime() - t0;

        if (!(dt > 0.0)) {
            // The path stands still here: no line.
            endStrip();
            firstSegment = false;
        } else if (r >= (std::abs(z) - r) * threshold || last || firstSegment) {
            double s0 = 0.0;
            double s1 = 1.0;
            if (firstSegment) {
                s0 = std::clamp((start - t0) / dt, 0.0, 1.0);
                firstSegment = false;
            }
            if (last) {
                // For a segment from 20 to 30 and an end of 25, s1 is 0.5.
                s1 = std::min((end - t0) / dt, 1.0);
            }
            if (!(s1 > s0) || frustum.excludes(previousPoint.head<3>(), r)) {
                endStrip();
            } else {
                r *= s1 - s0;
                const HermiteSegment segment(previousPoint, p, dt * previousVelocity, dt * v);
                CurveSubdivision subdivision(
                    segment, frustum, threshold, sample.color, sink, stripOpen, splitBudget);
                if (fade.enabled) {
                    // Restates the fade in the segment's parameter. With t0 = 10, dt = 10 and a
                    // fade from 12 to 22, it starts at s = 0.2 with rate 1, so s = 0.7 (time 17)
                    // gives 0.5, as fadeAtTime() would.
                    subdivision.setFade((fade.start - t0) / dt, dt / (fade.end - fade.start));
                }
                subdivision.draw(s0, s1, r);
            }
        } else if (frustum.farZ > z + r) {
            endStrip();
        } else {
            // An open strip already ends at the previous point, so that vertex is sent only when a
            // new strip begins.
            if (!stripOpen) {
                sink.beginStrip();
                stripOpen = true;
                sink.color(withAlphaFactor(previous.color, fadeAtTime(t0)));
                sink.vertex(previousPoint.head<3>());
            }
            sink.color(withAlphaFactor(sample.color, fadeAtTime(sample.stateTime())));
            sink.vertex(p.head<3>());
        }

        previousPoint = p;
        previousVelocity = v;
        if (last) {
            break;
        }
    }
    endStrip();
}

CurveSubdivision::CurveSubdivision(const HermiteSegment& segment, const CurveFrustum& frustum, double threshold,
    const Eigen::Vector4f& color, LineStripSink& sink, bool& stripOpen, std::size_t& splitBudget)
    : m_segment(segment)
    , m_frustum(frustum)
    , m_threshold(threshold)
    , m_canSplit(false)
    , m_color(color)
    , m_sink(sink)
    , m_stripOpen(stripOpen)
    , m_splitBudget(splitBudget)
{
    // The product is the smallest size that still calls for a split. If it were 0, every piece
    // would qualify down to the depth limit; a NaN or infinite product turns splitting off too.
    const double product = threshold * -frustum.nearZ;
    m_canSplit = product > 0.0 && std::isfinite(product);
}

void CurveSubdivision::setFade(double fadeStartParameter, double fadeRate)
{
    m_fading = true;
    m_fadeStart = fadeStartParameter;
    m_fadeRate = fadeRate;
}

// Walks the interval in eight steps and either draws each piece as a line, skips it or splits it
// again. Vertices go out in order of s, which is what keeps the strip connected across recursion
// levels.
void CurveSubdivision::subdivide(double s0, double s1, double bound, int depth)
{
    const double nearDistance = -m_frustum.nearZ;
    const double step = (s1 - s0) * SplitFactor;
    const double subBound = bound * SplitFactor;
    Eigen::Vector4d previous = m_segment.evaluate(s0);
    for (int k = 1; k <= 8; ++k) {
        const double m = s0 + k * step;
        const Eigen::Vector4d q = m_segment.evaluate(m);
        // The near distance is a floor: without it, a piece whose bound exceeds its depth would
        // give a negative limit and split each time. Once the depth or budget runs out, pieces are
        // drawn straight instead of being dropped.
        if (m_canSplit && depth < MaxDepth && m_splitBudget > 0
            && subBound >= std::max(std::abs(q.z()) - subBound, nearDistance) * m_threshold) {
            if (m_frustum.excludes(q.head<3>(), subBound)) {
                if (m_stripOpen) {
                    m_sink.endStrip();
                    m_stripOpen = false;
                }
            } else {
                // Only pieces that are really split use up budget; excluded ones cost nothing.
                --m_splitBudget;
                subdivide(m - step, m, subBound, depth + 1);
            }
        } else {
            if (!m_stripOpen) {
                m_sink.beginStrip();
                m_stripOpen = true;
                // After a gap the strip restarts at the beginning of this piece, not at its end,
                // so the piece is not lost.
                addVertex(previous, m - step);
            }
            addVertex(q, m);
        }
        previous = q;
    }
}

void CurveSubdivision::addVertex(const Eigen::Vector4d& point, double s)
{
    // The fade scales the alpha alone, and the colour is sent before its vertex, as in draw().
    m_sink.color(m_fading ? withAlphaFactor(m_color, unitClamp((s - m_fadeStart) * m_fadeRate)) : m_color);
    m_sink.vertex(point.head<3>());
}

} // namespace tavril
