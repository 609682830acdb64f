#pragma once

#include "tavril/render/spectrum.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/geometry.h"

namespace tavril {

class Entity;
class LineStripSink;

// The limb of an ellipsoidal body seen from another entity, drawn as a line
// just above the surface in the body's axes; with the Sun as viewpoint it is
// the terminator. Fades out as the body looks small.
class ViewEllipseGeometry : public Geometry {
public:
    // Vertices of the outline; the last repeats the first.
    static constexpr int OutlineVertexCount = 501;

    ViewEllipseGeometry();
    ~ViewEllipseGeometry() override;

    // Draws nothing for a body without ellipsoidal geometry, without a
    // viewpoint, or for a viewpoint inside the body (no limb there).
    void render(RenderContext& rc, double t) override;
    float boundingSphereRadius() const override { return m_boundingRadius; }
    // Above 0.99 the outline is drawn in the opaque pass only.
    bool isOpaque() const override;
    // The body or the viewpoint.
    bool refersTo(const EntityPredicate& test) const override;

    // Takes the bounding radius from the body's geometry when it has one.
    void setBody(const CountedPtr<Entity>& body);
    Entity* body() const { return m_body.get(); }
    void setViewpoint(const CountedPtr<Entity>& viewpoint);
    Entity* viewpoint() const { return m_viewpoint.get(); }

    const Spectrum& color() const { return m_color; }
    void setColor(const Spectrum& color) { m_color = color; }
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    bool fadeWithSize() const { return m_fadeWithSize; }
    void setFadeWithSize(bool fade) { m_fadeWithSize = fade; }

    // Where the outline goes; null restores GL.
    void setLineStripSink(LineStripSink* sink);

    // The outline's opacity for a body of smallest semi-axis minimumRadius
    // (km) whose centre is distance (km) from the camera, at pixelSize radians
    // per pixel: full while the body's radius spans 240 pixels or more, none
    // at 120 or fewer.
    float fadedOpacity(float minimumRadius, float distance, float pixelSize) const;

private:
    float m_boundingRadius = 0.0f;
    Spectrum m_color = Spectrum(1.0f, 1.0f, 0.5f);
    float m_opacity = 0.5f;
    bool m_fadeWithSize = true;
    CountedPtr<Entity> m_body;
    CountedPtr<Entity> m_viewpoint;
    LineStripSink* m_sink;
};

} // namespace tavril
