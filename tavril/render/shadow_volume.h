#pragma once

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace tavril {

class Entity;

// A caster's outline as seen along its shadow: for an ellipsoid the principal
// semi-axes of its central section perpendicular to the shadow, for a ring
// system its two in-plane axes. Kilometres, world axes.
struct ShadowFrame {
    Eigen::Vector3d center = Eigen::Vector3d::Zero();
    Eigen::Vector3d axis1 = Eigen::Vector3d::Zero();
    Eigen::Vector3d axis2 = Eigen::Vector3d::Zero();
};

// The umbra and penumbra cones one ellipsoidal caster throws away from a
// light. Kilometres and unit vectors in the universe's world axes.
struct ShadowVolume {
    Entity* occluder = nullptr;
    // Where the penumbra cone's sides cross, between light and occluder.
    Eigen::Vector3d penumbraApex = Eigen::Vector3d::Zero();
    Eigen::Vector3d occluderPosition = Eigen::Vector3d::Zero();
    // From the light to the occluder.
    Eigen::Vector3d direction = Eigen::Vector3d::UnitZ();
    double apexToOccluder = 0.0;
    // Beyond this distance from the penumbra apex the shadow ends.
    double penumbraLength = 0.0;
    double penumbraCos = 1.0;
    double penumbraSin = 0.0;
    // From the occluder's centre to the umbra apex behind it.
    double umbraLength = 0.0;
    double umbraCos = 1.0;
    double umbraSin = 0.0;
    Eigen::Quaternionf orientation = Eigen::Quaternionf::Identity();
    bool frameReady = false;
    ShadowFrame shadowFrame;
};

// Lengths standing for "unlimited" and the umbra of a caster at least as large
// as its light: a nearly cylindrical cone.
constexpr double UnlimitedShadowLength = 1e12;
constexpr double WideUmbraCos = 0.99999;

// The cones of a caster with semi-axes (a, b, c) at position X (orientation q)
// lit by a light of radius lightRadius (0 for a point) at L. Semi-axes may be
// 0 (rings); X must differ from L.
ShadowVolume makeShadowVolume(Entity* occluder, const Eigen::Vector3d& semiAxes, const Eigen::Vector3d& X,
    const Eigen::Quaternionf& q, const Eigen::Vector3d& L, double lightRadius);

// Whether a sphere (centre P, radius r) may lie in the volume's penumbra:
// within the cone, beyond the occluder's centre and before the volume's end.
bool penumbraReaches(const ShadowVolume& volume, const Eigen::Vector3d& P, double r);

// Whether the sphere lies wholly inside the umbra.
bool umbraContains(const ShadowVolume& volume, const Eigen::Vector3d& P, double r);

// The outline of the caster with the given semi-axes across its shadow; a
// semi-axis ≤ 0 makes it a flat ring system.
ShadowFrame computeShadowFrame(const ShadowVolume& volume, const Eigen::Vector3d& semiAxes);

// Camera space (eye coordinates) to shadow-cone coordinates: the caster's
// section becomes the unit circle in x and y, z runs from its centre away
// from the light in units of |axis1|. occluderEye is the occluder's centre
// relative to the camera in world axes; cameraOrientation turns eye axes
// into world axes.
Eigen::Matrix4f eclipseShadowMatrix(const ShadowFrame& frame, const Eigen::Vector3d& direction,
    const Eigen::Vector3f& occluderEye, const Eigen::Quaternionf& cameraOrientation);

// Camera space to ring-plane coordinates: where the line from a point along
// the light's direction meets the ring plane, in units of the rings' outer
// radius (axis1's length), with the point's height over the plane kept as z.
Eigen::Matrix4f ringShadowMatrix(const ShadowFrame& frame, const Eigen::Vector3d& direction,
    const Eigen::Vector3f& occluderEye, const Eigen::Quaternionf& cameraOrientation);

} // namespace tavril
