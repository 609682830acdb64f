#include "tavril/scene/aligned_ellipsoid.h"

#include "tavril/scene/planetographic.h"

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavril {

namespace {

// Newton's method converges in a few steps from the radial starting value;
// the cap only bounds the work for points far off any reasonable scale.
constexpr int kMaxNewtonSteps = 20;
constexpr double kNewtonTolerance = 1e-10;

// Surface points that the solver leaves this close to the rim of a flat
// ellipsoid count as rim points.
constexpr double kRimTolerance = 1e-9;

// A unit vector perpendicular to the unit vector w (zero when w is zero).
Eigen::Vector3d unitOrthogonal(const Eigen::Vector3d& w)
{
    if (std::abs(w.x()) <= 1e-12 * std::abs(w.z()) && std::abs(w.y()) <= 1e-12 * std::abs(w.z())) {
        return Eigen::Vector3d(0.0, -w.z(), w.y()).normalized();
    }
    return Eigen::Vector3d(-w.y(), w.x(), 0.0).normalized();
}

// The components of v along the axes whose semi-axis is zero.
Eigen::Vector3d alongZeroAxes(const Eigen::Vector3d& v, const Eigen::Vector3d& semiAxes)
{
    Eigen::Vector3d result = Eigen::Vector3d::Zero();
    for (int i = 0; i < 3; ++i) {
        if (semiAxes[i] == 0.0) {
            result[i] = v[i];
        }
    }
    return result;
}

// Σ (v_i / s_i)² over the axes whose semi-axis is not zero: 1 on the surface.
double scaledSquaredNorm(const Eigen::Vector3d& v, const Eigen::Vector3d& semiAxes)
{
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        if (semiAxes[i] != 0.0) {
            sum += (v[i] / semiAxes[i]) * (v[i] / semiAxes[i]);
        }
    }
    return sum;
}

} // namespace

AlignedEllipsoid::AlignedEllipsoid()
    : m_semiAxes(Eigen::Vector3d::Zero())
{
}

AlignedEllipsoid::AlignedEllipsoid(const Eigen::Vector3d& semiAxes)
    : m_semiAxes(semiAxes.cwiseAbs())
{
}

bool AlignedEllipsoid::isSolid() const
{
    return m_semiAxes.minCoeff() > 0.0;
}

Eigen::Vector3d AlignedEllipsoid::closestPoint(const Eigen::Vector3d& p) const
{
    const Eigen::Vector3d& s = m_semiAxes;
    const double ratio = scaledSquaredNorm(p, s);
    if (ratio == 0.0) {
        if (!isSolid()) {
            // Over the centre of a flat ellipsoid, or anywhere near a point one.
            return Eigen::Vector3d::Zero();
        }
        Eigen::Index shortest = 0;
        s.minCoeff(&shortest);
        return s[shortest] * Eigen::Vector3d::Unit(shortest);
    }
    if (!isSolid() && ratio <= 1.0) {
        // Over the face of a flat ellipsoid: straight down onto it.
        return p - alongZeroAxes(p, s);
    }

    // The nearest point is q_i = p_i / k_i with k_i = 1 + λ / s_i², where λ
    // solves f(λ) = Σ p_i² / (s_i² k_i²) − 1 = 0. Start from the point where the
    // line from the centre through p meets the surface.
    const double e = 1.0 / std::sqrt(ratio);
    Eigen::Vector3d gradient = Eigen::Vector3d::Zero();
    double lowerBound = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i) {
        if (s[i] != 0.0) {
            gradient[i] = p[i] * e / (s[i] * s[i]);
            if (p[i] != 0.0) {
                lowerBound = std::max(lowerBound, -s[i] * s[i]);
            }
        }
    }
    double lambda = (p - alongZeroAxes(p, s)).norm() * (1.0 - e) / gradient.norm();

    // f is convex and decreasing above the pole at lowerBound, where the root
    // lies; a step that would cross the pole goes halfway to it instead.
    if (!(lambda > lowerBound)) {
        lambda = 0.5 * lowerBound;
    }
    Eigen::Vector3d k = Eigen::Vector3d::Ones();
    for (int step = 0; step < kMaxNewtonSteps; ++step) {
        double f = -1.0;
        double slope = 0.0;
        for (int i = 0; i < 3; ++i) {
            if (s[i] != 0.0) {
                const double s2 = s[i] * s[i];
                k[i] = 1.0 + lambda / s2;
                f += p[i] * p[i] / (s2 * k[i] * k[i]);
                slope -= 2.0 * p[i] * p[i] / (s2 * s2 * k[i] * k[i] * k[i]);
            }
        }
        if (std::abs(f) <= kNewtonTolerance) {
            break;
        }
        const double next = lambda - f / slope;
        lambda = next > lowerBound ? next : 0.5 * (lambda + lowerBound);
    }

    Eigen::Vector3d q = Eigen::Vector3d::Zero();
    for (int i = 0; i < 3; ++i) {
        if (s[i] != 0.0 && p[i] != 0.0) {
            q[i] = p[i] / k[i];
        }
    }

    // Deep inside, on a plane of symmetry across the shortest axis j with
    // p_j = 0, the root found above lies past the pole −s_j² that f does not
    // show: the in-plane point is then no minimum, and the two nearest points
    // leave the plane at λ = −s_j².
    int offPlaneAxis = -1;
    for (int i = 0; i < 3; ++i) {
        if (s[i] != 0.0 && p[i] == 0.0 && k[i] < 0.0 && (offPlaneAxis < 0 || s[i] < s[offPlaneAxis])) {
            offPlaneAxis = i;
        }
    }
    if (offPlaneAxis >= 0) {
        const double pole = s[offPlaneAxis] * s[offPlaneAxis];
        double inPlane = 0.0;
        for (int i = 0; i < 3; ++i) {
            if (i != offPlaneAxis && q[i] != 0.0) {
                q[i] = p[i] / (1.0 - pole / (s[i] * s[i]));
                inPlane += (q[i] / s[i]) * (q[i] / s[i]);
            }
        }
        q[offPlaneAxis] = s[offPlaneAxis] * std::sqrt(std::max(0.0, 1.0 - inPlane));
    }
    return q;
}

double AlignedEllipsoid::distance(const Eigen::Vector3d& p) const
{
    return (p - closestPoint(p)).norm();
}

Eigen::Vector3d AlignedEllipsoid::normal(const Eigen::Vector3d& q) const
{
    const Eigen::Vector3d& s = m_semiAxes;
    if (isSolid()) {
        const Eigen::Vector3d gradient = q.cwiseQuotient(s.cwiseProduct(s));
        return gradient.isZero() ? Eigen::Vector3d::UnitZ() : gradient.normalized();
    }
    if (s.isZero()) {
        return q.isZero() ? Eigen::Vector3d::UnitZ() : q.normalized();
    }
    // A flat ellipsoid: the faces look along the last zero axis, the rim outward.
    if (scaledSquaredNorm(q, s) < 1.0 - kRimTolerance) {
        Eigen::Index zeroAxis = 2;
        while (s[zeroAxis] != 0.0) {
            --zeroAxis;
        }
        return Eigen::Vector3d::Unit(zeroAxis);
    }
    Eigen::Vector3d gradient = Eigen::Vector3d::Zero();
    for (int i = 0; i < 3; ++i) {
        if (s[i] != 0.0) {
            gradient[i] = q[i] / (s[i] * s[i]);
        }
    }
    return gradient.normalized();
}

Eigen::Vector3d AlignedEllipsoid::planetographicCoordinates(const Eigen::Vector3d& p) const
{
    const Eigen::Vector3d q = closestPoint(p);
    const Eigen::Vector3d offset = p - q;
    // Off a flat ellipsoid the offset tells which face p is on; the normal cannot.
    const Eigen::Vector3d n = !isSolid() && !offset.isZero() ? offset.normalized() : normal(q);

    const double latitude = std::asin(std::clamp(n.z(), -1.0, 1.0));
    const double longitude = std::atan2(n.y(), n.x());
    double height = offset.norm();
    if (offset.dot(p) < 0.0 || (p.isZero() && isSolid())) {
        height = -height;
    }
    return Eigen::Vector3d(latitude, longitude, height);
}

Eigen::Vector3d planetographicToCartesian(
    const Eigen::Vector3d& semiAxes, double latitude, double longitude, double height)
{
    const Eigen::Vector3d n(
        std::cos(latitude) * std::cos(longitude), std::cos(latitude) * std::sin(longitude), std::sin(latitude));
    const Eigen::Vector3d squares = semiAxes.cwiseProduct(semiAxes);
    const double d = std::sqrt(squares.dot(n.cwiseProduct(n)));
    return squares.cwiseProduct(n) / d + height * n;
}

OrientedEllipse AlignedEllipsoid::centralSection(const Eigen::Vector3d& planeNormal) const
{
    // In the space where the ellipsoid is the unit sphere, the section is a
    // great circle spanned by two orthogonal unit vectors; mapping them back
    // gives conjugate semi-diameters.
    const Eigen::Vector3d& s = m_semiAxes;
    Eigen::Vector3d w = s.cwiseProduct(planeNormal);
    if (w.isZero()) {
        // The plane of a flat ellipsoid: the limit of w as its zero axes shrink.
        w = alongZeroAxes(planeNormal, s);
    }
    w.normalize();
    const Eigen::Vector3d u = unitOrthogonal(w);
    const Eigen::Vector3d v = u.cross(w);
    return OrientedEllipse(Eigen::Vector3d::Zero(), s.cwiseProduct(u), s.cwiseProduct(v));
}

bool AlignedEllipsoid::planeIntersection(const Eigen::Vector3d& planeNormal, OrientedEllipse& section) const
{
    section = centralSection(planeNormal);
    return true;
}

OrientedEllipse AlignedEllipsoid::limb(const Eigen::Vector3d& viewpoint) const
{
    // The normal of the viewpoint's polar plane, (P.x / a², P.y / b², P.z / c²);
    // off the plane of a flat ellipsoid its zero-axis terms dominate.
    const Eigen::Vector3d& s = m_semiAxes;
    Eigen::Vector3d polarNormal = alongZeroAxes(viewpoint, s);
    if (polarNormal.isZero()) {
        for (int i = 0; i < 3; ++i) {
            if (s[i] != 0.0) {
                polarNormal[i] = viewpoint[i] / (s[i] * s[i]);
            }
        }
    }
    return centralSection(polarNormal.normalized());
}

OrientedEllipse AlignedEllipsoid::perpendicularSection(const Eigen::Vector3d& direction) const
{
    return centralSection(direction);
}

} // namespace tavril
