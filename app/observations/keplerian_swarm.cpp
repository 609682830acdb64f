/*
 * Draws a large set of Keplerian orbits as point sprites whose positions are computed on the
 * graphics card. addObject() packs each orbit into nine floats relative to the swarm's epoch and
 * widens the bounding radius. The first render() that gets past the fade test copies the records
 * into a static vertex buffer, and later frames change only uniforms such as the time. The epoch
 * must therefore be set before bodies are added, and bodies added before that first draw.
 */
#include "app/observations/keplerian_swarm.h"

#include "tavril/render/draw_batch.h"
#include "tavril/render/gl_shader_program.h"
#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/render/vertex_buffer.h"

#include <GL/glew.h>

#include <algorithm>
#include <climits>
#include <cmath>

using tavril::VertexAttribute;

namespace {

// Below this fade factor the swarm is not drawn at all.
constexpr float MinimumFade = 0.001f;
// Blending stays on whatever the opacity.
constexpr float MaximumMaterialOpacity = 0.99f;
// The widest particle drawn (framebuffer pixels), whatever the catalog's
// particleSize: thousands of particles at the driver's own limit (255 pixels
// on Mesa) overlap in a few screen tiles and stall a software rasteriser.
constexpr float MaximumPointSize = 32.0f;

// Splits the nine floats of a record into three vectors: (a, e, M), (mean motion, qw, qx) and (qy,
// qz, discovery). The order here, in addObject() and in the vertex program must change together.
const VertexAttribute OrbitAttributes[] = {
    { VertexAttribute::Position, VertexAttribute::Float3 },
    { VertexAttribute::Normal, VertexAttribute::Float3 },
    { VertexAttribute::TextureCoord, VertexAttribute::Float3 },
};

// Each fixed-point step shrinks the error in E by at least the factor e, so four steps from E = M
// leave at most about e⁵ radians: 0.00001 for e = 0.1. The position is found in the orbit plane
// with periapsis on +x, then turned by the quaternion, whose scalar part sits in q.w.
const char* const SwarmVertexSource = R"(#version 120
uniform float time;
uniform float pointSize;
uniform vec4 color;
varying vec4 pointColor;
void main()
{
    float a = gl_Vertex.x;
    float e = gl_Vertex.y;
    float M = gl_Vertex.z + time * gl_Normal.x;
    vec4 q = vec4(gl_Normal.z, gl_MultiTexCoord0.x, gl_MultiTexCoord0.y, gl_Normal.y);
    // Four fixed-point steps: exact enough for the small eccentricities of most asteroids.
    float E = M;
    E = M + e * sin(E);
    E = M + e * sin(E);
    E = M + e * sin(E);
    E = M + e * sin(E);
    vec3 p = vec3(a * (cos(E) - e), a * sin(E) * sqrt(1.0 - e * e), 0.0);
    vec3 u = cross(q.xyz, p) + q.w * p;
    p = cross(u, -q.xyz) + dot(q.xyz, p) * q.xyz + q.w * u;
    float s = time - gl_MultiTexCoord0.z;
    if (s < 0.0) {
        pointColor = vec4(0.0);
    } else {
        pointColor = mix(vec4(1.0), color, min(s / (86400.0 * 50.0), 1.0));
    }
    gl_PointSize = pointSize;
    gl_Position = gl_ModelViewProjectionMatrix * vec4(p, 1.0);
}
)";

// Makes each square sprite a soft disc: alpha is full at the centre and falls to 0 at half the
// sprite's width from it.
const char* const SwarmFragmentSource = R"(#version 120
varying vec4 pointColor;
void main()
{
    vec2 v = gl_PointCoord - vec2(0.5);
    gl_FragColor = vec4(pointColor.rgb, (1.0 - 4.0 * dot(v, v)) * pointColor.a);
}
)";

} // namespace

float swarmFadeFactor(float boundingRadius, float distance, float pixelSize, float fadeSize)
{
    if (!(fadeSize > 0.0f)) {
        return 1.0f;
    }
    // With a fadeSize of 250, a radius of 500 pixels gives (500 − 250) / 750, about 0.33. The ramp
    // reaches 1 at 1000 pixels, so it joins the constant part without a jump.
    const float apparentRadius = boundingRadius / (distance * pixelSize);
    if (apparentRadius < 4.0f * fadeSize) {
        return std::max((apparentRadius - fadeSize) / (3.0f * fadeSize), 0.0f);
    }
    // Also for an infinite or NaN apparent radius (camera at the origin): fully drawn.
    return 1.0f;
}

KeplerianSwarm::KeplerianSwarm()
    : m_vertexLayout(3, OrbitAttributes)
{
    setDepthSpanPolicy(MinimalNear);
}

KeplerianSwarm::~KeplerianSwarm() = default;

bool KeplerianSwarm::isOpaque() const
{
    // Sends the swarm to the translucent pass, the one render() waits for.
    return false;
}

float KeplerianSwarm::nearPlaneDistance(const Eigen::Vector3f& cameraPosition) const
{
    // Distance from the camera to the bounding sphere; it is negative with the camera inside,
    // where the minimum takes over.
    const float near = cameraPosition.norm() - m_boundingRadius;
    return near > MinimumNearDistance ? near : MinimumNearDistance;
}

bool KeplerianSwarm::handleRayPick(const Eigen::Vector3d&, const Eigen::Vector3d&, double, double&) const
{
    // The points cannot be picked, and the caller's distance stays untouched.
    return false;
}

void KeplerianSwarm::addObject(const tavril::OrbitalElements& elements, double discoveryTime)
{
    const double e = elements.eccentricity;
    // Needs e below 1. For e = 0.2 and a periapsis distance of 2, a is 2.5 and the apoapsis below
    // is 3.
    const double a = elements.periapsisDistance / (1.0 - e);
    const Eigen::Quaterniond q
        = tavril::orbitOrientation(elements.inclination, elements.ascendingNode, elements.argumentOfPeriapsis);
    // Moves the anomaly from the body's own epoch to the swarm's, so that one time uniform serves
    // all the records. Changing the epoch later does not recompute them.
    const double meanAnomaly = elements.meanAnomaly + (m_epoch - elements.epoch) * elements.meanMotion;
    m_orbits.push_back({ float(a), float(e), float(meanAnomaly), float(elements.meanMotion), float(q.w()), float(q.x()),
        float(q.y()), float(q.z()), float(discoveryTime - m_epoch) });
    m_boundingRadius = std::max(m_boundingRadius, float((1.0 + e) * a));
}

const char* KeplerianSwarm::vertexProgramSource()
{
    return SwarmVertexSource;
}

const char* KeplerianSwarm::fragmentProgramSource()
{
    return SwarmFragmentSource;
}

void KeplerianSwarm::render(tavril::RenderContext& rc, double t)
{
    if (m_orbits.empty() || rc.renderPass() != 1) {
        return;
    }
    // The translation column of the modelview matrix is the swarm's centre seen from the camera,
    // so its length is their distance.
    const float distance = rc.modelview().block<3, 1>(0, 3).norm();
    const float fade = swarmFadeFactor(boundingSphereRadius(), distance, rc.pixelSize(), m_fadeSize);
    if (fade < MinimumFade) {
        return;
    }
    if (!m_vertexBuffer) {
        m_vertexBuffer = tavril::VertexBuffer::create(
            m_orbits.size() * sizeof(OrbitRecord), tavril::VertexBuffer::StaticDraw, m_orbits.data());
    }
    if (!rc.isGlslContext() || !m_vertexBuffer) {
        return;
    }
    if (!m_programTried) {
        // Set before the attempt, so that a program that fails to build is not built again every
        // frame.
        m_programTried = true;
        m_program = tavril::GLShaderProgram::createShaderProgram(SwarmVertexSource, SwarmFragmentSource);
    }
    if (!m_program) {
        return;
    }

    const float alpha = m_opacity * fade;
    rc.bindVertexBuffer(m_vertexLayout, m_vertexBuffer.get(), sizeof(OrbitRecord));
    tavril::Material material;
    // The cap applies to the material alone; the shader's colour below gets the full alpha.
    material.opacity = std::min(alpha, MaximumMaterialOpacity);
    rc.bindMaterial(material);
    rc.setCustomShader(m_program.get());
    rc.validateState();

    // Subtracted in double first: near 8e8 s, neighbouring floats are 64 s apart, so narrowing t
    // itself would make the motion jump.
    m_program->setUniformFloat("time", float(t - m_epoch));
    m_program->setUniformFloat("pointSize", std::min(rc.lineWidthScale() * m_pointSize, MaximumPointSize));
    m_program->setUniformVec4("color", Eigen::Vector4f(m_color.red(), m_color.green(), m_color.blue(), alpha));

    glEnable(GL_POINT_SPRITE_ARB);
    // gl_PointSize counts only with program point size on.
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE_ARB);
    // The draw count is a signed 32-bit number, so a larger list is cut to its maximum instead of
    // wrapping.
    const auto count = std::int32_t(std::min<std::size_t>(m_orbits.size(), INT32_MAX));
    rc.drawPrimitives(tavril::DrawBatch(tavril::DrawBatch::PointList, count, 0));
    // Both switches are global GL state and would otherwise carry over to whatever is drawn next.
    glDisable(GL_VERTEX_PROGRAM_POINT_SIZE_ARB);
    glDisable(GL_POINT_SPRITE_ARB);
    rc.unbindVertexBuffer();
    rc.disableCustomShader();
}
