#pragma once

#include <Eigen/Core>

#include <array>

namespace tavril {

// A view volume in camera space (looking down −z) in the form used to cull
// bounding spheres: near and far distances and the inward normals of the side
// planes, which pass through the eye. A zero normal stands for no side plane,
// as in the volume of an orthographic projection.
class Frustum {
public:
    enum Side { Left = 0, Right = 1, Bottom = 2, Top = 3 };

    Frustum(float nearDistance, float farDistance, const std::array<Eigen::Vector3d, 4>& planeNormals);

    float near() const { return m_near; }
    float far() const { return m_far; }
    const Eigen::Vector3d& planeNormal(Side side) const { return m_planeNormals[side]; }

    // False only when the sphere lies wholly in front of the near plane,
    // wholly beyond the far plane or wholly outside one side plane.
    bool intersectsSphere(const Eigen::Vector3f& center, float radius) const;

private:
    float m_near;
    float m_far;
    std::array<Eigen::Vector3d, 4> m_planeNormals;
};

} // namespace tavril
