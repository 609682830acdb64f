/*
 * Computes the bounds, matrices and blur weights for directional shadow maps, without shared
 * state. mergeSpheres() grows a bound, shadowPassFor() fits an orthographic light view around a
 * sphere centred on the origin, and eyeToShadowCenter() brings eye coordinates into that centred
 * space.
 */
#include "tavril/render/shadow_map_setup.h"

#include "common/constants.h"

#include <Eigen/Geometry>

#include <cmath>

namespace tavril {

BoundingSphere mergeSpheres(const BoundingSphere& a, const BoundingSphere& b)
{
    if (a.empty) {
        return b;
    }
    if (b.empty) {
        return a;
    }
    const Eigen::Vector3f offset = b.center - a.center;
    const float d = offset.norm();
    // Equal centres satisfy one of these two containment tests, so the division by 2d further down
    // is not reached with d = 0.
    if (d + b.radius <= a.radius) {
        return a;
    }
    if (d + a.radius <= b.radius) {
        return b;
    }
    BoundingSphere merged;
    merged.empty = false;
    merged.radius = (d + a.radius + b.radius) * 0.5f;
    // With radius 1 at x = 0 and radius 2 at x = 5, the merged radius is 4 and the centre 5 * (6 /
    // 10) = 3, spanning -1 to 7.
    merged.center = a.center + offset * ((b.radius + d - a.radius) / (2.0f * d));
    return merged;
}

std::array<float, 3> shadowBlurWeights()
{
    std::array<double, 3> w {};
    for (int i = 0; i < 3; ++i) {
        w[i] = std::exp(-double(i * i) / 8.0) / std::sqrt(8.0 * kPi);
    }
    // The outer weights count twice, once per side. The results are about 0.251, 0.222 and 0.152.
    const double sum = w[0] + 2.0 * (w[1] + w[2]);
    return { float(w[0] / sum), float(w[1] / sum), float(w[2] / sum) };
}

ShadowPass shadowPassFor(int technique, const Eigen::Vector3f& d, float r)
{
    // Any unit vector perpendicular to d will do; take the axis d leans on least.
    Eigen::Vector3f helper = Eigen::Vector3f::UnitX();
    if (std::abs(d.y()) < std::abs(d.x()) && std::abs(d.y()) <= std::abs(d.z())) {
        helper = Eigen::Vector3f::UnitY();
    } else if (std::abs(d.z()) < std::abs(d.x())) {
        helper = Eigen::Vector3f::UnitZ();
    }
    // d must have unit length; w then has it too without being normalised.
    const Eigen::Vector3f u = d.cross(helper).normalized();
    const Eigen::Vector3f w = u.cross(d);

    // Rows w, u, d: the light looks along −d.
    Eigen::Matrix4f rotation = Eigen::Matrix4f::Identity();
    rotation.block<1, 3>(0, 0) = w.transpose();
    rotation.block<1, 3>(1, 0) = u.transpose();
    rotation.block<1, 3>(2, 0) = d.transpose();

    // Maps clip coordinates from -1..1 to the 0..1 of texture lookups: -1 gives 0 and 1 gives 1.
    Eigen::Matrix4f bias = Eigen::Matrix4f::Identity();
    bias.topLeftCorner<3, 3>() *= 0.5f;
    bias.block<3, 1>(0, 3).setConstant(0.5f);

    if (technique == 1) {
        Eigen::Matrix4f back = Eigen::Matrix4f::Identity();
        // Moves the sphere's depth range from -r..r to -2r..0, hence the planes 0 and 2r.
        back(2, 3) = -r;
        const ViewProjection projection = ViewProjection::createOrthographic(-r, r, -r, r, 0.0f, 2.0f * r);
        const Eigen::Matrix4f view = back * rotation;
        return { projection, view, bias * projection.matrix() * view };
    }
    const ViewProjection projection = ViewProjection::createOrthographic(-r, r, -r, r, -r, r);
    return { projection, rotation, bias * projection.matrix() * rotation };
}

Eigen::Matrix4f eyeToShadowCenter(const Eigen::Vector3f& c, const Eigen::Matrix4f& cameraModelView)
{
    Eigen::Matrix4f toCenter = Eigen::Matrix4f::Identity();
    toCenter.block<3, 1>(0, 3) = -c;
    Eigen::Matrix4f inverseRotation = Eigen::Matrix4f::Identity();
    // The transpose is the inverse only for a pure rotation, so the model-view must carry no
    // scale; its translation is ignored.
    inverseRotation.topLeftCorner<3, 3>() = cameraModelView.topLeftCorner<3, 3>().transpose();
    return toCenter * inverseRotation;
}

} // namespace tavril
