#include "app/catalog/viewpoint.h"

#include "common/constants.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/observer.h"

#include <cmath>

using tavril::CountedPtr;
using tavril::Frame;
using tavril::InertialFrame;

namespace {

constexpr double kTiny = 1e-12;

// A unit vector orthogonal to the unit vector z, taken from whichever of its
// x-y or y-z parts is not negligible.
Eigen::Vector3d unitOrthogonal(const Eigen::Vector3d& z)
{
    if (std::abs(z.x()) <= kTiny * std::abs(z.z()) && std::abs(z.y()) <= kTiny * std::abs(z.z())) {
        return Eigen::Vector3d(0.0, -z.z(), z.y()) / std::sqrt(z.y() * z.y() + z.z() * z.z());
    }
    return Eigen::Vector3d(-z.y(), z.x(), 0.0) / std::sqrt(z.x() * z.x() + z.y() * z.y());
}

// x of a rotation whose z axis is the unit vector z and whose y axis leans
// toward up; from the unit orthogonal of z when up is parallel to it.
Eigen::Vector3d sideAxis(const Eigen::Vector3d& up, const Eigen::Vector3d& z)
{
    if (tavril::areNearlyParallel(up, z)) {
        return z.cross(unitOrthogonal(z));
    }
    return tavril::unitDirection(tavril::unitDirection(up).cross(z));
}

} // namespace

Eigen::Quaterniond lookAtRotation(const Eigen::Vector3d& eye, const Eigen::Vector3d& target, const Eigen::Vector3d& up)
{
    const Eigen::Vector3d view = target - eye;
    if (tavril::isNegligible(view)) {
        return Eigen::Quaterniond::Identity();
    }
    const Eigen::Vector3d z = -tavril::unitDirection(view);
    const Eigen::Vector3d x = sideAxis(up, z);
    const Eigen::Vector3d y = z.cross(x);
    Eigen::Matrix3d m;
    m.col(0) = x;
    m.col(1) = y;
    m.col(2) = z;
    return Eigen::Quaterniond(m);
}

Viewpoint::Viewpoint(const tavril::CountedPtr<tavril::Entity>& center, double distance)
    : m_center(center)
    , m_distance(distance)
{
}

Viewpoint::~Viewpoint() = default;

bool Viewpoint::apply(tavril::Observer* observer, double t) const
{
    if (!observer || !m_center || !m_referenceBody) {
        return false;
    }
    const Eigen::Vector3d toReference = m_referenceBody->position(t) - m_center->position(t);
    if (!(toReference.norm() > 0.0) || !toReference.allFinite()) {
        return false;
    }
    const Eigen::Vector3d d = toReference.normalized();

    Eigen::Vector3d up;
    switch (m_upVectorMode) {
    case EclipticNorth:
        up = InertialFrame::eclipticJ2000()->orientation(t) * Eigen::Vector3d::UnitZ();
        break;
    case EclipticSouth:
        up = InertialFrame::eclipticJ2000()->orientation(t) * -Eigen::Vector3d::UnitZ();
        break;
    case CenterSouth:
        up = m_center->orientation(t) * -Eigen::Vector3d::UnitZ();
        break;
    default:
        up = m_center->orientation(t) * Eigen::Vector3d::UnitZ();
        break;
    }

    // With the up direction along d (a body whose pole points at the
    // reference) any direction across d will do.
    const Eigen::Vector3d e = -sideAxis(up, d);
    const Eigen::Vector3d n = e.cross(d);
    const Eigen::Vector3d a = d.cross(n);
    const Eigen::Matrix3d elevation(Eigen::AngleAxisd(m_elevation * kRadiansPerDegree, a));
    const Eigen::Matrix3d azimuth(Eigen::AngleAxisd(m_azimuth * kRadiansPerDegree, n));
    const Eigen::Vector3d position = azimuth * elevation * (m_distance * d);

    const CountedPtr<Frame> icrf(InertialFrame::icrf());
    return observer->setPlacement(
        { m_center, icrf, icrf, position, lookAtRotation(position, Eigen::Vector3d::Zero(), up) }, t);
}
