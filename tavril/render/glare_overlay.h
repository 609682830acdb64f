#pragma once

#include "tavril/render/glare_record.h"
#include "tavril/scene/object.h"

#include <Eigen/Core>
#include <GL/glew.h>

#include <string>
#include <vector>

namespace tavril {

class LightSource;
class RenderContext;

// The point where a light's glare is measured and drawn: on the line of sight
// to the light's centre c (camera space, kilometres), its radius (kilometres)
// nearer to the camera, so the light's own body does not hide it.
Eigen::Vector3f glarePoint(const Eigen::Vector3f& center, float radius);
// Radius in pixels of the disc whose visible samples say whether a light of
// radius (kilometres) seen from distance (kilometres) shows: at least 1.5
// pixels so that a point-like light still covers some sample.
float glareQueryDiscRadius(float radius, float distance, float pixelSize);
// Radius in pixels of a light's glare sprite: glareSize, or eight times the
// light's own radius in pixels when that is larger.
float glareSpriteRadius(float glareSize, float radius, float distance, float pixelSize);

// Glare sprites of bright lights (the Sun), faded in while a light is seen and
// out while a body hides it. Whether a light is seen is measured with GL
// occlusion queries; a result is only read once GL has it, so the pipeline
// never stalls and a change shows over the next frames. Needs
// GL_ARB_occlusion_query. The query names are GL objects of the context the
// overlay was initialised in: releaseQueries frees them and must run while
// that context is current, before it goes away.
class GlareOverlay : public Object {
public:
    // Query names the overlay owns: at most this many lights are measured at once.
    static constexpr std::size_t QueryCount = 8;

    GlareOverlay();
    ~GlareOverlay() override;

    virtual std::string className() const;

    // False without occlusion queries or when their counter has no bits;
    // otherwise takes QueryCount query names.
    bool initialize();
    // Deletes every query name, free or pending; queries are issued no more.
    void releaseQueries();

    // Reads the results GL has ready and moves each light's brightness one
    // fadeStep up when samples passed, down when none did. Once per frame,
    // before the glare is drawn.
    void updateGlareVisibility();
    // Issues the visibility query of a light whose glare point g lies in the
    // current projection and depth range; radius in kilometres. A light with
    // a query still pending, or tracked while no query name is free, is not
    // measured this time.
    void trackGlare(RenderContext& rc, LightSource& light, const Eigen::Vector3f& g, float radius);
    // Draws the light's sprite at g with its brightness, added to what is
    // there. Nothing for a light never tracked or without a loaded glare texture.
    void renderGlare(RenderContext& rc, LightSource& light, const Eigen::Vector3f& g, float radius);

    const std::vector<GlareRecord>& glares() const { return m_glares; }
    const std::vector<GLuint>& freeQueries() const { return m_freeQueries; }
    float fadeStep() const { return m_fadeStep; }
    // Pixels; the view sets it every frame from its size.
    float glareSize() const { return m_glareSize; }
    void setGlareSize(float size) { m_glareSize = size; }

private:
    GlareRecord* findRecord(const LightSource& light);

    std::vector<GlareRecord> m_glares;
    std::vector<GLuint> m_freeQueries;
    float m_fadeStep = 0.15f;
    float m_glareSize = 100.0f;
};

} // namespace tavril
