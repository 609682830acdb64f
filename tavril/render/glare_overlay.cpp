/*
 * Measures with occlusion queries whether lights are seen, and draws additive sprites that follow
 * the answer. trackGlare takes a name from m_freeQueries and draws a small disc under it;
 * updateGlareVisibility later reads the count, gives the name back and moves the brightness that
 * renderGlare draws with. A query name sits either in the free list or in one record's
 * pendingQuery. initialize has to succeed first, since without names no light is measured and its
 * brightness stays 0.
 */
#include "tavril/render/glare_overlay.h"

#include "common/constants.h"
#include "tavril/render/gl_capabilities.h"
#include "tavril/render/render_context.h"
#include "tavril/render/texture_map.h"
#include "tavril/scene/light_source.h"

#include <algorithm>
#include <cmath>

namespace tavril {

namespace {

// Sides of the polygon standing in for a disc.
constexpr int kDiscSides = 30;
constexpr float kMinQueryDiscPixels = 1.5f;
// A sprite reaches this many times the light's own radius.
constexpr float kSpriteToLightRadius = 8.0f;

// A disc of radius (camera units) centred on g in the plane z = g.z, as a fan
// that faces the camera; with texture coordinates mapping the unit square
// onto it when textured.
void drawDisc(const Eigen::Vector3f& g, float radius, bool textured)
{
    glBegin(GL_TRIANGLE_FAN);
    if (textured) {
        glTexCoord2f(0.5f, 0.5f);
    }
    glVertex3f(g.x(), g.y(), g.z());
    // The loop includes kDiscSides itself, so the last rim vertex repeats the first and closes the
    // fan: one centre and 31 rim vertices for 30 sides.
    for (int i = 0; i <= kDiscSides; ++i) {
        const float angle = float(kTwoPi) * float(i) / float(kDiscSides);
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        if (textured) {
            glTexCoord2f(0.5f + 0.5f * c, 0.5f + 0.5f * s);
        }
        glVertex3f(g.x() + radius * c, g.y() + radius * s, g.z());
    }
    glEnd();
}

// Glare points are in camera space: draw with an identity model-view.
class CameraSpaceDrawing {
public:
    explicit CameraSpaceDrawing(RenderContext& rc)
        : m_rc(rc)
    {
        m_rc.pushModelView();
        m_rc.setModelView(Eigen::Matrix4f::Identity());
    }
    // Pops in the destructor, so the caller's model-view returns however the scope is left. A copy
    // would pop a second time, hence the deleted copy operations.
    ~CameraSpaceDrawing() { m_rc.popModelView(); }
    CameraSpaceDrawing(const CameraSpaceDrawing&) = delete;
    CameraSpaceDrawing& operator=(const CameraSpaceDrawing&) = delete;

private:
    RenderContext& m_rc;
};

} // namespace

Eigen::Vector3f glarePoint(const Eigen::Vector3f& center, float radius)
{
    // The camera looks down -z, so z is negative and the factor falls below 1. A centre at (0, 0,
    // -10) with radius 2 gives 1 - 0.2 = 0.8 and the point (0, 0, -8). Scaling the whole vector
    // keeps the point on the line of sight. The centre's z must not be 0.
    return center * (1.0f + radius / center.z());
}

float glareQueryDiscRadius(float radius, float distance, float pixelSize)
{
    // pixelSize is the extent of one pixel at distance 1. Radius 1 at distance 1000 with pixelSize
    // 0.001 is 1 pixel, which is raised to 1.5.
    return std::max(kMinQueryDiscPixels, radius / (distance * pixelSize));
}

float glareSpriteRadius(float glareSize, float radius, float distance, float pixelSize)
{
    // With glareSize 100, a light 10 pixels in radius would give 80 and gets 100; one of 20 pixels
    // gets 160.
    return std::max(glareSize, kSpriteToLightRadius * radius / (distance * pixelSize));
}

GlareOverlay::GlareOverlay() = default;

// The query names are not freed here: a destructor may run after the GL
// context is gone. releaseQueries does it at the context's teardown.
GlareOverlay::~GlareOverlay() = default;

std::string GlareOverlay::className() const
{
    return "GlareOverlay";
}

bool GlareOverlay::initialize()
{
    const GLCapabilities& capabilities = GLCapabilities::current();
    // GL may offer the query call yet report a counter of zero bits, which can tell nothing about
    // visibility.
    if (!capabilities.occlusionQueries || capabilities.queryCounterBits == 0) {
        return false;
    }
    // Replaces the whole list, so names from an earlier call must have been released before.
    m_freeQueries.assign(QueryCount, 0);
    glGenQueriesARB(GLsizei(QueryCount), m_freeQueries.data());
    m_glares.reserve(QueryCount);
    return true;
}

void GlareOverlay::releaseQueries()
{
    // Pending names join the free ones so that one call deletes them all. The records stay, with
    // their brightness, and the empty list then makes trackGlare return before it issues a query.
    for (GlareRecord& record : m_glares) {
        if (record.pendingQuery != 0) {
            m_freeQueries.push_back(record.pendingQuery);
            record.pendingQuery = 0;
        }
    }
    // A 0 left from initialize's fill is not a query name, so it is dropped before the delete.
    m_freeQueries.erase(std::remove(m_freeQueries.begin(), m_freeQueries.end(), 0u), m_freeQueries.end());
    if (!m_freeQueries.empty()) {
        glDeleteQueriesARB(GLsizei(m_freeQueries.size()), m_freeQueries.data());
    }
    m_freeQueries.clear();
}

GlareRecord* GlareOverlay::findRecord(const LightSource& light)
{
    for (GlareRecord& record : m_glares) {
        if (record.light.get() == &light) {
            return &record;
        }
    }
    return nullptr;
}

void GlareOverlay::updateGlareVisibility()
{
    for (GlareRecord& record : m_glares) {
        if (record.pendingQuery == 0) {
            continue;
        }
        GLuint available = GL_FALSE;
        glGetQueryObjectuivARB(record.pendingQuery, GL_QUERY_RESULT_AVAILABLE_ARB, &available);
        // Asking for a result that is not ready would block until GL has it. The query stays
        // pending and the brightness holds.
        if (!available) {
            continue;
        }
        GLuint samples = 0;
        glGetQueryObjectuivARB(record.pendingQuery, GL_QUERY_RESULT_ARB, &samples);
        m_freeQueries.push_back(record.pendingQuery);
        record.pendingQuery = 0;
        // One step for each result read, not for each frame. At 0.15 a dark light needs seven
        // visible results to reach 1, the last step being clipped.
        const float step = samples > 0 ? m_fadeStep : -m_fadeStep;
        record.brightness = std::min(record.brightness + step, 1.0f);
        if (!(record.brightness > 0.0f)) {
            record.brightness = 0.0f;
        }
    }
}

void GlareOverlay::trackGlare(RenderContext& rc, LightSource& light, const Eigen::Vector3f& g, float radius)
{
    GlareRecord* record = findRecord(light);
    if (!record) {
        // The record is made even when no query can be issued below, so renderGlare finds the
        // light, at brightness 0. Growing the vector may move the records, so a pointer from
        // findRecord must not be kept across this.
        m_glares.push_back({ CountedPtr<LightSource>(&light), 0.0f, 0 });
        record = &m_glares.back();
    }
    // Query name 0 cannot be begun: without a free name the light waits.
    if (record->pendingQuery != 0 || m_freeQueries.empty()) {
        return;
    }
    record->pendingQuery = m_freeQueries.back();
    m_freeQueries.pop_back();

    const float distance = g.norm();
    // Turns the radius from pixels back into camera units at this distance: 1.5 pixels at distance
    // 1000 with pixelSize 0.001 is 1.5.
    const float discRadius = glareQueryDiscRadius(radius, distance, rc.pixelSize()) * rc.pixelSize() * distance;
    CameraSpaceDrawing cameraSpace(rc);
    // Only samples that pass the depth test are counted, so the bodies that can hide the light
    // must already be in the depth buffer.
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBeginQueryARB(GL_SAMPLES_PASSED_ARB, record->pendingQuery);
    drawDisc(g, discRadius, false);
    glEndQueryARB(GL_SAMPLES_PASSED_ARB);
}

void GlareOverlay::renderGlare(RenderContext& rc, LightSource& light, const Eigen::Vector3f& g, float radius)
{
    const GlareRecord* record = findRecord(light);
    TextureMap* texture = light.glareTexture();
    // A texture that cannot be made resident yet only skips this draw; the record and its
    // brightness are untouched.
    if (!record || !texture || !texture->makeResident()) {
        return;
    }

    const float distance = g.norm();
    const float spriteRadius
        = glareSpriteRadius(m_glareSize, radius, distance, rc.pixelSize()) * rc.pixelSize() * distance;
    CameraSpaceDrawing cameraSpace(rc);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // The brightness goes in as alpha, which the blend function uses as the weight of what is
    // added.
    glColor4f(1.0f, 1.0f, 1.0f, record->brightness);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, texture->handle());
    glEnable(GL_TEXTURE_2D);
    // The query has already decided visibility, so the sprite is drawn whole and not cut where
    // nearer geometry overlaps it.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    drawDisc(g, spriteRadius, true);
    glEnable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

} // namespace tavril
