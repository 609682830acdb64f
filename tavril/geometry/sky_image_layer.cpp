/*
 * Draws an image over the inside of a unit sphere around the viewer, using the globe's tile
 * machinery. Each render orients the sphere, makes the two root tiles, splits them to suit the
 * view and draws them. A separate function supplies an orientation for a Milky Way image.
 */
#include "tavril/geometry/sky_image_layer.h"

#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/render/vertex_layout.h"
#include "tavril/scene/inertial_frame.h"

#include <GL/glew.h>

#include <cmath>

namespace tavril {

SkyImageLayer::SkyImageLayer() = default;

SkyImageLayer::~SkyImageLayer() = default;

std::string SkyImageLayer::className() const
{
    return "SkyImageLayer";
}

void SkyImageLayer::setTexture(TextureMap* texture)
{
    m_texture = CountedPtr<TextureMap>(texture);
}

void SkyImageLayer::render(RenderContext& rc, double)
{
    if (!m_texture || !m_texture->makeResident()) {
        return;
    }

    rc.pushModelView();
    rc.rotateModelView(m_orientation.cast<float>());

    const Eigen::Matrix4f& modelView = rc.modelview();
    // Eye and culling planes are taken after the rotation, so they are in the sphere's own frame,
    // as the tiles are.
    const Eigen::Vector3f eye = (modelView.inverse() * Eigen::Vector4f(0.0f, 0.0f, 0.0f, 1.0f)).head<3>();
    Eigen::Vector4f planes[6];
    globeCullingPlanes(rc.frustum(), modelView, FarPlaneDistance, planes);

    Material material;
    material.diffuse = m_tint;
    material.opacity = m_opacity;
    material.setBaseTexture(m_texture.get());
    rc.setVertexInfo(VertexLayout::PositionTexLayout());
    rc.bindMaterial(material);

    const Eigen::Vector3f unitAxes(1.0f, 1.0f, 1.0f);
    const auto roots = createRootTiles(&m_tilePool, unitAxes);
    const float pixelSize = rc.pixelSize();
    // Turns a limit in pixels into the units of pixelSize.
    const float splitThreshold = SplitThresholdPixels * pixelSize;
    roots.first->tessellate(eye, planes, unitAxes, splitThreshold, pixelSize);
    roots.second->tessellate(eye, planes, unitAxes, splitThreshold, pixelSize);
    m_roots = roots;

    // Seen from inside: the sphere's front faces point away from the camera.
    glCullFace(GL_FRONT);
    roots.first->render(rc, 0);
    roots.second->render(rc, 0);
    // Back-face culling has to be restored for whatever is drawn next.
    glCullFace(GL_BACK);

    rc.popModelView();
}

Eigen::Quaterniond milkyWayOrientation()
{
    // Quaternions take half the angle; the whole tilt is about 3.88°.
    const double half = 0.03383081208551172;
    const double s = std::sin(half);
    const Eigen::Quaterniond tilt
        = Eigen::Quaterniond(std::cos(half), -0.5411 * s, -0.6441 * s, 0.5406 * s).normalized();
    return tilt * InertialFrame::galactic()->orientation(0.0);
}

} // namespace tavril
