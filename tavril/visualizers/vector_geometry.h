#pragma once

#include "tavril/geometry/arrow_profile.h"
#include "tavril/render/spectrum.h"
#include "tavril/render/texture_font.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/geometry.h"

#include <Eigen/Core>

#include <string>

namespace tavril {

// Whether a ray from origin along the unit direction crosses the side of the
// open cylinder of the given radius about +x between x = 0 and x = length,
// and at which distance (the nearer crossing that is not behind the origin).
// A ray parallel to the axis never crosses the side.
bool testRayCylinderIntersection(const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double radius,
    double length, double* distance = nullptr);

// Whether a ray from origin along the unit direction crosses the side of the
// cone with its apex at (apexX, 0, 0), opening toward −x over height to a
// base of baseRadius, at a distance that is not negative. A ray parallel to
// one of the cone's side lines crosses it once.
bool testRayConeIntersection(const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double apexX,
    double height, double baseRadius, double* distance = nullptr);

// Where an arrow's label goes beside its tip, as a pixel offset from the tip:
// to the left by the text's width when the arrow points left on screen, down
// by twice the width of "A" (letterWidth) when it points down. The arrow runs
// from (0, 0, 0) to (0, 0, 1) under projectionModelView. lastDx and lastDy
// hold its screen direction in pixels from the previous call: a change below
// 0.001 px keeps the previous one, so that the label does not flip sides when
// the arrow points straight at a screen axis.
Eigen::Vector2f arrowLabelOffset(const Eigen::Matrix4f& projectionModelView, int viewportWidth, int viewportHeight,
    float textWidth, float letterWidth, float& lastDx, float& lastDy);

// One arrow of shaft and cone from the entity's position along +x, its length
// size × scale kilometres (the profile's units times that), with a text label
// at its tip. The arrow and its label show in the emissive colour, unshaded.
class VectorGeometry : public Geometry {
public:
    // The profile's proportions in arrow units (see ArrowProfile).
    VectorGeometry(float shaftLength, float shaftRadius, float headLength, float headRadius);
    ~VectorGeometry() override;

    // An opaque arrow draws in the opaque pass and its label again in the
    // translucent one; a translucent arrow draws, label included, in the
    // translucent pass only.
    void render(RenderContext& rc, double t) override;
    // scale × mesh radius × size.
    float boundingSphereRadius() const override;
    // The ray in the arrow's frame (kilometres). A hit on the shaft writes
    // its distance; a hit on the head alone leaves distance as it came.
    bool handleRayPick(
        const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double t, double& distance) const override;

    float shaftLength() const { return m_shaftLength; }
    float shaftRadius() const { return m_shaftRadius; }
    float headLength() const { return m_headLength; }
    float headRadius() const { return m_headRadius; }

    // Kilometres per arrow unit.
    double size() const { return m_size; }
    void setSize(double size) { m_size = size; }
    // The user's factor on top of size.
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }
    const Spectrum& color() const { return m_color; }
    void setColor(const Spectrum& color) { m_color = color; }
    // Of the arrow and its label; below 1 the arrow is translucent.
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    // Largest distance of a profile vertex from the origin, in arrow units.
    float meshRadius() const { return m_profile.boundingRadius(); }
    const ArrowProfile& profile() const { return m_profile; }

    // UTF-8.
    const std::string& label() const { return m_label; }
    void setLabel(const std::string& label) { m_label = label; }
    // Null draws the label in the render context's default font.
    TextureFont* font() const { return m_font.get(); }
    void setFont(TextureFont* font) { m_font = font; }
    bool isLabelEnabled() const { return m_labelEnabled; }
    void setLabelEnabled(bool enabled) { m_labelEnabled = enabled; }

private:
    // In the arrow's scaled model-view, turned so that +z runs along it.
    void drawLabel(RenderContext& rc);

    float m_shaftLength;
    float m_shaftRadius;
    float m_headLength;
    float m_headRadius;
    double m_size = 1.0;
    double m_scale = 1.0;
    Spectrum m_color = Spectrum(1.0f, 1.0f, 0.7f);
    float m_opacity = 1.0f;
    ArrowProfile m_profile;
    std::string m_label = "X";
    CountedPtr<TextureFont> m_font;
    bool m_labelEnabled = false;
    float m_lastLabelDx = 0.0f;
    float m_lastLabelDy = 0.0f;
};

} // namespace tavril
