#pragma once

#include "tavril/render/spectrum.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/geometry.h"
#include "tavril/visualizers/frustum_shape.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <vector>

namespace tavril {

class Entity;

// An instrument's field of view: a cone (Elliptical) or a pyramid (any other
// shape) from the source body along a boresight fixed in the source's axes,
// ending where its edge rays meet the target's ellipsoid (just above the
// surface) or at `range`. Drawn as a translucent surface, the outline of its
// far end (the footprint) and a grid of seven nested outlines and spokes.
// Recomputed on every draw. The body holding it is normally its source.
class SensorFrustumGeometry : public Geometry {
public:
    SensorFrustumGeometry();
    ~SensorFrustumGeometry() override;

    // Draws in the translucent pass when not opaque, else in the opaque
    // pass; nothing without a source or a target.
    void render(RenderContext& rc, double t) override;
    // The range, km.
    float boundingSphereRadius() const override;
    // Only above 0.99 frustum opacity.
    bool isOpaque() const override;
    // The source or the target.
    bool refersTo(const EntityPredicate& test) const override;
    // Drops the source or the target that passes the test: without either
    // the frustum is not drawn.
    void forgetEntities(const EntityPredicate& test) override;

    Entity* source() const { return m_source.get(); }
    void setSource(Entity* source);
    Entity* target() const { return m_target.get(); }
    void setTarget(Entity* target);

    // Rotation from the frustum's axes (boresight +z, horizontal x, vertical y)
    // to the source body's axes.
    const Eigen::Quaterniond& orientation() const { return m_orientation; }
    void setOrientation(const Eigen::Quaterniond& orientation) { m_orientation = orientation; }
    // Length of an edge ray that meets nothing, km.
    double range() const { return m_range; }
    void setRange(double range) { m_range = range; }
    const Spectrum& frustumColor() const { return m_frustumColor; }
    void setFrustumColor(const Spectrum& color) { m_frustumColor = color; }
    // 0 hides the surface.
    float frustumOpacity() const { return m_frustumOpacity; }
    void setFrustumOpacity(float opacity) { m_frustumOpacity = opacity; }
    // Above 0 the footprint outline is drawn, always fully opaque.
    float footprintOpacity() const { return m_footprintOpacity; }
    void setFootprintOpacity(float opacity) { m_footprintOpacity = opacity; }
    // 0 hides the grid.
    float gridOpacity() const { return m_gridOpacity; }
    void setGridOpacity(float opacity) { m_gridOpacity = opacity; }
    // A FrustumShape: Elliptical draws a cone, anything else a pyramid.
    int frustumShape() const { return m_frustumShape; }
    void setFrustumShape(int shape) { m_frustumShape = shape; }
    // Full angles, radians.
    double horizontalFov() const { return m_horizontalFov; }
    void setHorizontalFov(double angle) { m_horizontalFov = angle; }
    double verticalFov() const { return m_verticalFov; }
    void setVerticalFov(double angle) { m_verticalFov = angle; }

    // The edge points of the last draw: inertial axes, km from the source's centre.
    const std::vector<Eigen::Vector3d>& footprintPoints() const { return m_footprintPoints; }

protected:
    // Where source and target stand at one instant.
    struct Placement {
        // Source to target centre, inertial, km.
        Eigen::Vector3d separation;
        // The source's orientation (its axes to inertial).
        Eigen::Quaterniond sourceOrientation;
        // Inertial to the target's axes.
        Eigen::Matrix3d inertialToTarget;
        // The source's centre in the target's axes.
        Eigen::Vector3d rayOrigin;
        // The target's ellipsoid, or a sphere of 1 km without ellipsoidal geometry.
        Eigen::Vector3d semiAxes;
        // Frustum (or instrument) axes to inertial.
        Eigen::Matrix3d frustumToInertial;
    };

    // False without a source or a target, when either has no position then
    // (the separation is not finite), or when either has no axes then (its
    // orientation is NaN): nothing is drawn, as no footprint can be placed
    // on a target whose surface cannot be turned into place.
    bool place(double t, Placement& placement) const;
    // How far along a frustum-axes direction (any length) its edge ray goes,
    // in units of that length: 0.9999 of the distance to the target's
    // ellipsoid when the ray meets it there, but never beyond `range`.
    double edgeDistance(const Placement& placement, const Eigen::Vector3d& direction) const;
    // Whether this pass is the one the frustum draws in.
    bool isDrawingPass(const RenderContext& rc) const;
    // Binds the unlit frustum material for position-only vertices.
    void bindFrustumMaterial(RenderContext& rc, float opacity) const;
    // Draws the surface, footprint and grid through footprintPoints, in
    // inertial axes about the source; spokes from the origin to every
    // spokeStep-th point from point 0 (none for 0).
    void drawFrustum(RenderContext& rc, const Eigen::Quaterniond& sourceOrientation, int spokeStep) const;

    std::vector<Eigen::Vector3d> m_footprintPoints;
    // Edge directions of the current draw, kept so that drawing allocates nothing once warm.
    std::vector<Eigen::Vector3d> m_directions;

private:
    Eigen::Quaterniond m_orientation = Eigen::Quaterniond::Identity();
    double m_range = 1.0;
    Spectrum m_frustumColor = Spectrum::White();
    float m_frustumOpacity = 1.0f;
    float m_footprintOpacity = 1.0f;
    float m_gridOpacity = 0.15f;
    CountedPtr<Entity> m_source;
    CountedPtr<Entity> m_target;
    int m_frustumShape = Elliptical;
    double m_horizontalFov;
    double m_verticalFov;
};

} // namespace tavril
