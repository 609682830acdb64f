#pragma once

#include "tavril/render/render_context.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/sky_layer.h"
#include "tavril/scene/visualizer.h"

#include <GL/glew.h>

#include <string>
#include <vector>

namespace testsupport {

// What a drawable saw of the render context and GL when it was drawn.
struct DrawRecord {
    std::string name;
    int renderPass = 0;
    // GL_DEPTH_RANGE.
    float depthRangeNear = 0.0f;
    float depthRangeFar = 0.0f;
    // The current frustum's near and far: the projection slice in use.
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
    float pixelSize = 0.0f;
    Eigen::Vector3d modelTranslation = Eigen::Vector3d::Zero();
    // Translation column of the model-view matrix: the origin in eye coordinates.
    Eigen::Vector3f eyePosition = Eigen::Vector3f::Zero();
    GLint frontFace = 0;
    bool depthTest = false;
    std::uint32_t lightCount = 0;
    tavril::Spectrum light0Color;
    const tavril::TextureMap* environmentMap = nullptr;
    std::uint32_t shadowMapCount = 0;
    std::uint32_t eclipseShadowCount = 0;
    std::uint32_t ringShadowCount = 0;
};

inline DrawRecord recordDraw(const std::string& name, tavril::RenderContext& rc)
{
    DrawRecord record;
    record.name = name;
    record.renderPass = rc.renderPass();
    GLfloat depthRange[2] = { 0.0f, 0.0f };
    glGetFloatv(GL_DEPTH_RANGE, depthRange);
    record.depthRangeNear = depthRange[0];
    record.depthRangeFar = depthRange[1];
    record.projectionNear = rc.frustum().near();
    record.projectionFar = rc.frustum().far();
    record.pixelSize = rc.pixelSize();
    record.modelTranslation = rc.modelTranslation();
    record.eyePosition = rc.modelview().block<3, 1>(0, 3);
    glGetIntegerv(GL_FRONT_FACE, &record.frontFace);
    record.depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    record.lightCount = rc.lightingEnvironment().lightCount;
    record.light0Color = rc.lightingEnvironment().lights[0].color;
    record.environmentMap = rc.lightingEnvironment().environmentMap.get();
    record.shadowMapCount = rc.lightingEnvironment().shadowMapCount;
    record.eclipseShadowCount = rc.lightingEnvironment().eclipseShadowCount;
    record.ringShadowCount = rc.lightingEnvironment().ringShadowCount;
    return record;
}

// A sphere of a given radius that draws nothing and appends a record to a log
// each time it is drawn. Opaque or not, with the depth-span policy asked for.
class RecordingGeometry : public tavril::Geometry {
public:
    RecordingGeometry(std::string name, float radius, std::vector<DrawRecord>* log, bool opaque = true,
        DepthSpanPolicy policy = NearFromRadius)
        : m_name(std::move(name))
        , m_radius(radius)
        , m_log(log)
        , m_opaque(opaque)
    {
        setDepthSpanPolicy(policy);
    }

    void render(tavril::RenderContext& rc, double /*t*/) override { m_log->push_back(recordDraw(m_name, rc)); }
    float boundingSphereRadius() const override { return m_radius; }
    bool isOpaque() const override { return m_opaque; }

private:
    std::string m_name;
    float m_radius;
    std::vector<DrawRecord>* m_log;
    bool m_opaque;
};

// A sky layer that records its draws in a log.
class RecordingSkyLayer : public tavril::SkyLayer {
public:
    RecordingSkyLayer(std::string name, std::vector<DrawRecord>* log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }

    void render(tavril::RenderContext& rc, double /*t*/) override { m_log->push_back(recordDraw(m_name, rc)); }

private:
    std::string m_name;
    std::vector<DrawRecord>* m_log;
};

// A visualizer drawing the geometry it is given.
class GeometryVisualizer : public tavril::Visualizer {
public:
    explicit GeometryVisualizer(const tavril::CountedPtr<tavril::Geometry>& geometry)
        : Visualizer(geometry)
    {
    }
};

} // namespace testsupport
