#pragma once

#include "tavril/render/frustum.h"

#include <Eigen/Core>

#include <cstdint>

namespace tavril {

// The lens of one view: a perspective volume given by its side bounds on the
// near plane, or an orthographic box, with near and far distances along the
// view direction (camera space looks down −z).
class ViewProjection {
public:
    enum ProjectionType : std::int32_t {
        Perspective = 0,
        Orthographic = 1,
    };

    ViewProjection(
        ProjectionType type, float left, float right, float bottom, float top, float nearDistance, float farDistance);

    // fovY is the vertical field of view in radians; aspectRatio is width / height.
    static ViewProjection createPerspective(float fovY, float aspectRatio, float nearDistance, float farDistance);
    // Left and right exchanged, for the faces of cube maps.
    static ViewProjection createMirroredPerspective(
        float fovY, float aspectRatio, float nearDistance, float farDistance);
    static ViewProjection createOrthographic(
        float left, float right, float bottom, float top, float nearDistance, float farDistance);
    // Near −1 and far 1.
    static ViewProjection createOrthographic2D(float left, float right, float bottom, float top);

    ProjectionType type() const { return m_type; }
    float left() const { return m_left; }
    float right() const { return m_right; }
    float bottom() const { return m_bottom; }
    float top() const { return m_top; }
    float near() const { return m_near; }
    float far() const { return m_far; }

    // Radians.
    float fovY() const;

    // The GL frustum or ortho matrix; the identity for an unknown type.
    Eigen::Matrix4f matrix() const;

    // A copy with other near and far distances; a perspective copy scales its
    // bounds so that the side planes stay where they are.
    ViewProjection slice(float nearDistance, float farDistance) const;

    Frustum frustum() const;

private:
    ProjectionType m_type;
    float m_left;
    float m_right;
    float m_bottom;
    float m_top;
    float m_near;
    float m_far;
};

} // namespace tavril
