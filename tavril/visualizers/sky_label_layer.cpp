/*
 * Stores text labels as points just inside the unit sky sphere and draws those that suit the
 * current zoom and, if culling is on, fall within the viewport. The label positions are fixed when
 * added; visibility is decided again on every render.
 */
#include "tavril/visualizers/sky_label_layer.h"

#include "tavril/render/material.h"
#include "tavril/render/project_point.h"
#include "tavril/render/render_context.h"
#include "tavril/render/vertex_layout.h"

#include <GL/glew.h>

#include <cmath>

namespace tavril {

namespace {

// Labels sit just inside the unit sky sphere.
constexpr double LabelRadius = 0.99;

} // namespace

SkyLabelLayer::SkyLabelLayer() = default;

SkyLabelLayer::~SkyLabelLayer() = default;

std::string SkyLabelLayer::className() const
{
    return "SkyLabelLayer";
}

void SkyLabelLayer::addLabel(
    const std::string& text, double declination, double rightAscension, const Spectrum& color, float visibilityAngle)
{
    // Spherical to Cartesian: both angles 0 give (0.99, 0, 0), and a declination of π/2 gives (0,
    // 0, 0.99).
    const double cosDeclination = std::cos(declination);
    const Eigen::Vector3f position = (LabelRadius
        * Eigen::Vector3d(cosDeclination * std::cos(rightAscension), cosDeclination * std::sin(rightAscension),
            std::sin(declination)))
                                         .cast<float>();
    m_labels.push_back(SkyLabel { position, text, color, visibilityAngle });
}

void SkyLabelLayer::render(RenderContext& rc, double)
{
    rc.setVertexInfo(VertexLayout::PositionLayout());
    Material material;
    material.diffuse = Spectrum::White();
    rc.bindMaterial(material);
    // The labels leave the depth buffer unchanged, so they cannot hide anything by depth.
    glDepthMask(GL_FALSE);

    rc.pushModelView();
    const Eigen::Matrix4f projectionModelView = rc.projection() * rc.modelview();
    const float viewHeight = float(rc.viewportHeight()) * rc.pixelSize();
    for (const SkyLabel& label : m_labels) {
        // A viewport 1000 pixels high at 0.001 radians per pixel spans 1 radian, so a label with
        // angle 0.5 is skipped. The negated test also skips a NaN angle.
        if (!(label.visibilityAngle > viewHeight)) {
            continue;
        }
        if (m_cullOffscreen) {
            const Eigen::Vector3f projected = projectPoint(projectionModelView, label.position);
            // The viewport spans −1 to 1 in both projected axes; written this way, NaN coordinates
            // are skipped as well.
            if (!(std::fabs(projected.x()) <= 1.0f) || !(std::fabs(projected.y()) <= 1.0f)) {
                continue;
            }
        }
        rc.pushModelView();
        rc.translateModelView(label.position);
        rc.drawEncodedText(Eigen::Vector3f::Zero(), label.text, m_font.get(), Utf8Encoding, label.color, m_opacity);
        rc.popModelView();
    }
    rc.popModelView();
}

} // namespace tavril
