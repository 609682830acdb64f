#pragma once

#include "app/view/body_counterparts.h"
#include "tavril/scene/counted_ptr.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <memory>
#include <vector>

namespace tavril {
class Entity;
class ViewProjection;
} // namespace tavril

// A short-lived highlight drawn on a body's place on screen.
struct Marker {
    tavril::CountedPtr<tavril::Entity> body;
    // Red, green and blue; the fourth component is not drawn (alpha is computed).
    Eigen::Vector4f color = Eigen::Vector4f::Ones();
    // Real seconds (the view's tick time) when the marker began.
    double startTime = 0.0;
    double lifetime = 1.0;
    // Pixels.
    float size = 0.0f;
    // 1 rotating arcs, any other value an expanding ring.
    int style = 0;
    // Pixels of apparent body radius from which the marker fades out; 0 never.
    float fadeSize = 0.0f;
    // Off screen, draw an arrow at the viewport border toward the body.
    bool pinToEdge = false;
};

// The selection rings that flash on bodies, and the drawing of the centre
// indicator. Markers are drawn in the pixel coordinates of the window (origin
// bottom left), placed within the viewport (x, y, width, height) given, which
// may be a part of the window: call render inside the view's pixel projection.
class MarkerLayer {
public:
    // Does nothing for a null body, or a lifetime that is not positive and
    // finite (the ring's phase would be NaN).
    void addMarker(const tavril::CountedPtr<tavril::Entity>& body, const Eigen::Vector4f& color, float size, int style,
        double startTime, double lifetime);
    // Drops every marker whose lifetime has passed at now (real seconds),
    // and those on a body that has left the scene.
    void expireMarkers(double now);
    // Moves each marker onto its body's counterpart, dropping those whose
    // body has none.
    void replaceBodies(const BodyCounterpart& counterpart);

    // Draws every marker in order; t is the simulation time (TDB seconds),
    // realTime the view's tick time. The camera position is in km, inertial.
    void render(const Eigen::Vector3d& cameraPosition, const Eigen::Quaterniond& cameraOrientation,
        const tavril::ViewProjection& projection, const Eigen::Vector4i& viewport, double t, double realTime) const;
    // Draws one marker, stored here or not; nothing for a marker whose screen
    // point is not finite (behind the camera on its axis, or at its position)
    // or whose body has left the scene.
    static void renderMarker(const Eigen::Vector3d& cameraPosition, const Eigen::Quaterniond& cameraOrientation,
        const tavril::ViewProjection& projection, const Eigen::Vector4i& viewport, double t, double realTime,
        const Marker& marker);

    const std::vector<std::unique_ptr<Marker>>& markers() const { return m_markers; }

private:
    std::vector<std::unique_ptr<Marker>> m_markers;
};
