#include "app/catalog/viewpoint.h"

#include "common/constants.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/observer.h"

#include <cmath>

using tavril::CountedPtr;
using tavril::Frame;
using tavril::InertialFrame;

namespace {

constexpr double kTiny = 1e-12;

bool allTiny(const Eigen::Vector3d& v)
{
    return v.cwiseAbs().maxCoeff() <= kTiny;
}

} // namespace

Eigen::Quaterniond lookAtRotation(const Eigen::Vector3d& eye, const Eigen::Vector3d& target, const Eigen::Vector3d& up)
{
    const Eigen::Vector3d view = target - eye;
    if (allTiny(view)) {
        return Eigen::Quaterniond::Identity();
    }
    const Eigen::Vector3d z = -view.normalized();
    Eigen::Vector3d x = up.cross(z);
    if (allTiny(x)) {
        Eigen::Vector3d w;
        if (std::abs(z.x()) <= kTiny * std::abs(z.z()) && std::abs(z.y()) <= kTiny * std::abs(z.z())) {
            w = Eigen::Vector3d(0.0, -z.z(), z.y()) / std::sqrt(z.y() * z.y() + z.z() * z.z());
        } else {
            w = Eigen::Vector3d(-z.y(), z.x(), 0.0) / std::sqrt(z.x() * z.x() + z.y() * z.y());
        }
        x = z.cross(w);
    }
    x.normalize();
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

void Viewpoint::apply(tavril::Observer* observer, double t) const
{
    if (!observer || !m_center || !m_referenceBody) {
        return;
    }
    const Eigen::Vector3d toReference = m_referenceBody->position(t) - m_center->position(t);
    if (!(toReference.norm() > 0.0) || !toReference.allFinite()) {
        return;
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

    const Eigen::Vector3d e = d.cross(up).normalized();
    const Eigen::Vector3d n = e.cross(d);
    const Eigen::Vector3d a = d.cross(n);
    const Eigen::Matrix3d elevation(Eigen::AngleAxisd(m_elevation * kRadiansPerDegree, a));
    const Eigen::Matrix3d azimuth(Eigen::AngleAxisd(m_azimuth * kRadiansPerDegree, n));
    const Eigen::Vector3d position = azimuth * elevation * (m_distance * d);

    observer->setCenter(m_center);
    observer->setPositionFrame(CountedPtr<Frame>(InertialFrame::icrf()));
    observer->setPointingFrame(CountedPtr<Frame>(InertialFrame::icrf()));
    observer->setPosition(position);
    observer->setOrientation(lookAtRotation(position, Eigen::Vector3d::Zero(), up));
}
