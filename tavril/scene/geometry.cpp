/*
 * Holds the ray and sphere test and the base behaviour of geometry. The defaults claim nothing:
 * not opaque, not ellipsoidal, following no entity, and not known to draw nothing. Picking runs in
 * two stages: rayPick rejects rays that miss the bounding sphere, then leaves the exact answer to
 * handleRayPick, which a pickable kind overrides.
 */
#include "tavril/scene/geometry.h"

#include <cmath>

namespace tavril {

bool testRaySphereIntersection(const Eigen::Vector3d& origin, const Eigen::Vector3d& direction,
    const Eigen::Vector3d& center, double radius, double* distance)
{
    const Eigen::Vector3d d = origin - center;
    const double b = d.dot(direction);
    // The quadratic for a unit direction, with factors of two cancelled. From (0, 0, -5) along +z
    // at a sphere of radius 2 about the origin, b is -5 and k is 4, so the hits are at 3 and 7.
    const double k = b * b - d.dot(d) + radius * radius;
    // Written so that NaN anywhere is a miss.
    if (!(k > 0.0)) {
        return false;
    }
    const double s = std::sqrt(k);
    double hit = -b - s;
    if (!(hit > 0.0)) {
        // The near crossing is not ahead of the origin, so take the far one, as for a ray that
        // starts inside the sphere.
        hit = s - b;
        if (!(hit > 0.0)) {
            return false;
        }
    }
    if (distance) {
        *distance = hit;
    }
    return true;
}

Geometry::Geometry() = default;

Geometry::~Geometry() = default;

std::string Geometry::className() const
{
    return "Geometry";
}

void Geometry::renderShadow(RenderContext& rc, double t)
{
    render(rc, t);
}

bool Geometry::isOpaque() const
{
    return false;
}

bool Geometry::refersTo(const EntityPredicate&) const
{
    return false;
}

void Geometry::forgetEntities(const EntityPredicate&)
{
}

bool Geometry::isEllipsoidal() const
{
    return false;
}

AlignedEllipsoid Geometry::ellipsoid() const
{
    return AlignedEllipsoid();
}

float Geometry::nearPlaneDistance(const Eigen::Vector3f& cameraPosition) const
{
    // Negative when the camera is inside the bounding sphere.
    return cameraPosition.norm() - boundingSphereRadius();
}

float Geometry::apparentSize() const
{
    return 1.0f;
}

bool Geometry::drawsNothing(const RenderContext& /*rc*/, float /*distance*/, double /*t*/) const
{
    return false;
}

bool Geometry::drawsNothingWithin(
    float /*nearestDistance*/, float /*farthestDistance*/, float /*pixelSize*/, double /*t*/) const
{
    return false;
}

void Geometry::drawsNothingWithinSpan(double t, double& from, double& to) const
{
    // A span of the single instant t: the base class promises nothing about other times.
    from = t;
    to = t;
}

double Geometry::particleDemand() const
{
    return 0.0;
}

bool Geometry::handleRayPick(
    const Eigen::Vector3d& /*origin*/, const Eigen::Vector3d& /*direction*/, double /*t*/, double& /*distance*/) const
{
    return false;
}

bool Geometry::rayPick(
    const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double t, double& distance) const
{
    if (!testRaySphereIntersection(origin, direction, Eigen::Vector3d::Zero(), boundingSphereRadius())) {
        return false;
    }
    // Kept so that a NaN from handleRayPick does not replace the caller's distance.
    const double entryDistance = distance;
    if (!handleRayPick(origin, direction, t, distance)) {
        return false;
    }
    if (std::isnan(distance)) {
        distance = entryDistance;
        return false;
    }
    return true;
}

void Geometry::setFlag(Flags flag, bool on)
{
    if (on) {
        m_flags |= flag;
    } else {
        // The complement is computed as int, hence the cast back to the width of the flags.
        m_flags &= static_cast<unsigned char>(~flag);
    }
}

} // namespace tavril
