#pragma once

#include "tavril/render/spectrum.h"
#include "tavril/render/vertex_layout.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/orbital_elements.h"

#include <array>
#include <string>
#include <vector>

namespace tavril {
class GLShaderProgram;
class VertexBuffer;
} // namespace tavril

// The swarm's fade factor for its apparent radius P = boundingRadius /
// (distance × pixelSize) pixels: 1 from 4 × fadeSize on, (P − fadeSize) /
// (3 × fadeSize) but not below 0 under it; always 1 when fadeSize is not above 0.
float swarmFadeFactor(float boundingRadius, float distance, float pixelSize, float fadeSize);

// Tens or hundreds of thousands of small bodies, each on its own Keplerian
// orbit, drawn as points in one draw call: the orbits go once into a vertex
// buffer and a vertex program solves Kepler's equation (four fixed-point
// steps) for every body at the current time. A body is hidden before its
// discovery time, shows white then and takes the swarm colour over 50 days.
class KeplerianSwarm : public tavril::Geometry {
public:
    // One vertex: semi-major axis (km), eccentricity, mean anomaly at the
    // swarm's epoch (rad), mean motion (rad/s), the orbit orientation
    // quaternion (w, x, y, z) and discovery time − epoch (s).
    using OrbitRecord = std::array<float, 9>;
    // The near plane never comes closer than this (km), so that a swarm
    // around the camera does not force a tiny near distance.
    static constexpr float MinimumNearDistance = 10000.0f;
    // A body turns from white to the swarm colour over this many seconds after its discovery.
    static constexpr double ColorFadeSeconds = 50.0 * 86400.0;

    KeplerianSwarm();
    ~KeplerianSwarm() override;

    // Only in the translucent pass, and only with GLSL.
    void render(tavril::RenderContext& rc, double t) override;
    float boundingSphereRadius() const override { return m_boundingRadius; }
    bool isOpaque() const override;
    float nearPlaneDistance(const Eigen::Vector3f& cameraPosition) const override;
    bool handleRayPick(const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double t,
        double& distance) const override;

    // Appends one body (elements of a closed orbit, as the readers check
    // them) discovered at the TDB time; keeps the largest apoapsis as the
    // bounding radius. Call before the swarm is first drawn.
    void addObject(const tavril::OrbitalElements& elements, double discoveryTime);

    // TDB seconds; the orbits' mean anomalies are stored for this epoch.
    double epoch() const { return m_epoch; }
    void setEpoch(double epoch) { m_epoch = epoch; }
    const std::vector<OrbitRecord>& orbits() const { return m_orbits; }

    const tavril::Spectrum& color() const { return m_color; }
    void setColor(const tavril::Spectrum& color) { m_color = color; }
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    // Pixels, times the render context's line width scale.
    float pointSize() const { return m_pointSize; }
    void setPointSize(float size) { m_pointSize = size; }
    // Pixels of apparent radius under which the swarm starts to fade; 0 or
    // below never fades.
    float fadeSize() const { return m_fadeSize; }
    void setFadeSize(float size) { m_fadeSize = size; }

    // The GLSL 1.20 sources of the swarm's program.
    static const char* vertexProgramSource();
    static const char* fragmentProgramSource();

private:
    tavril::VertexLayout m_vertexLayout;
    std::vector<OrbitRecord> m_orbits;
    double m_epoch = 2451545.0;
    float m_boundingRadius = 0.0f;
    tavril::Spectrum m_color = tavril::Spectrum::White();
    float m_opacity = 1.0f;
    float m_pointSize = 1.0f;
    float m_fadeSize = 250.0f;
    tavril::CountedPtr<tavril::GLShaderProgram> m_program;
    bool m_programTried = false;
    tavril::CountedPtr<tavril::VertexBuffer> m_vertexBuffer;
};
