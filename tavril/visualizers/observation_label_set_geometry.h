#pragma once

#include "tavril/render/spectrum.h"
#include "tavril/render/texture_font.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/geometry.h"
#include "tavril/visualizers/label_set_placement.h"

#include <Eigen/Core>

#include <string>
#include <vector>

namespace tavril {

// Names of time-tagged observation points on a body, each shown once its
// time has passed; drawn like feature labels (translucent pass, in front of
// the body, near side only, large enough on screen). Coordinates are the
// target's body-fixed kilometres.
class ObservationLabelSetGeometry : public Geometry {
public:
    struct Observation {
        std::string label; // UTF-8
        double time; // TDB seconds
        Eigen::Vector3f position; // km, body-fixed
        float size; // km
        Spectrum color;
    };

    ObservationLabelSetGeometry();
    ~ObservationLabelSetGeometry() override;

    void render(RenderContext& rc, double t) override;
    float boundingSphereRadius() const override;
    bool isOpaque() const override;

    void addObservation(
        const std::string& label, double time, const Eigen::Vector3f& position, float size, const Spectrum& color);
    const std::vector<Observation>& observations() const { return m_observations; }
    // The earliest observation time; −1 while the set is empty.
    double earliestTime() const { return m_earliestTime; }

    void setFont(TextureFont* font) { m_font = CountedPtr<TextureFont>(font); }
    TextureFont* font() const { return m_font.get(); }
    void setBodyEllipsoid(const Eigen::Vector3d& semiAxes) { m_bodyEllipsoid = semiAxes; }
    const Eigen::Vector3d& bodyEllipsoid() const { return m_bodyEllipsoid; }

    // Process-wide opacity of all observation labels, 1 or 0, set by the view.
    static void setGlobalOpacity(float opacity);
    static float globalOpacity();

    // The observations made by time t that are drawn for a camera at camera
    // (body-fixed km) with the pixel size; replaces placed's contents.
    void placeLabels(const Eigen::Vector3f& camera, float pixelSize, double t, std::vector<PlacedLabel>& placed) const;

private:
    std::vector<Observation> m_observations;
    float m_maxDistance = 0.0f;
    double m_earliestTime = -1.0;
    CountedPtr<TextureFont> m_font;
    Eigen::Vector3d m_bodyEllipsoid = Eigen::Vector3d::Zero();
    std::vector<PlacedLabel> m_placed;
};

} // namespace tavril
