/*
 * Places a shared mesh by its own scale, offset and rotation without changing the mesh. Drawing
 * applies the placement to the model-view, while picking applies its inverse to the ray and
 * converts the resulting distance back. Without a mesh, nothing is drawn or picked.
 */
#include "tavril/visualizers/mesh_instance_geometry.h"

#include "tavril/render/render_context.h"

#include <cmath>

namespace tavril {

MeshInstanceGeometry::MeshInstanceGeometry(MeshGeometry* mesh)
    : m_mesh(mesh)
{
    setShadowCaster(true);
    setShadowReceiver(true);
}

MeshInstanceGeometry::~MeshInstanceGeometry() = default;

void MeshInstanceGeometry::render(RenderContext& rc, double t)
{
    if (!m_mesh) {
        return;
    }
    rc.pushModelView();
    // The order matters: the vertex is rotated first, then shifted, then scaled, so the offset is
    // scaled too.
    rc.scaleModelView(Eigen::Vector3f::Constant(m_scale));
    rc.translateModelView(m_offset);
    rc.rotateModelView(m_rotation);
    m_mesh->render(rc, t);
    rc.popModelView();
}

float MeshInstanceGeometry::boundingSphereRadius() const
{
    const float meshRadius = m_mesh ? m_mesh->boundingSphereRadius() : 0.0f;
    return (meshRadius + m_offset.norm()) * std::fabs(m_scale);
}

bool MeshInstanceGeometry::isOpaque() const
{
    return m_mesh ? m_mesh->isOpaque() : true;
}

bool MeshInstanceGeometry::handleRayPick(
    const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double t, double& distance) const
{
    if (!m_mesh) {
        return false;
    }
    // The conjugate equals the inverse only for a unit quaternion, so the rotation must be
    // normalised.
    const Eigen::Quaterniond inverse = m_rotation.cast<double>().conjugate();
    const double scale = m_scale;
    const Eigen::Vector3d o = inverse * (origin / scale - m_offset.cast<double>());
    // Dividing by the scale keeps the ray pointing the right way under a mirroring (negative) scale.
    const Eigen::Vector3d d = inverse * (direction / scale).normalized();
    double meshDistance = distance;
    if (!m_mesh->rayPick(o, d, t, meshDistance)) {
        return false;
    }
    // With scale -2, a hit 5 mesh units away is 10 units away here. On a miss, distance keeps the
    // caller's value.
    distance = meshDistance * std::fabs(scale);
    return true;
}

Eigen::AlignedBox3f MeshInstanceGeometry::boundingBox() const
{
    if (!m_mesh) {
        return Eigen::AlignedBox3f(Eigen::Vector3f::Zero(), Eigen::Vector3f::Zero());
    }
    const Eigen::AlignedBox3f& box = m_mesh->boundingBox();
    Eigen::AlignedBox3f result(box.min() * m_scale + m_offset);
    // A negative scale swaps the corners, so extend sorts them out: x from -1 to 3 at scale -1
    // with no offset gives 1, then -3, and the box spans -3 to 1.
    result.extend(box.max() * m_scale + m_offset);
    return result;
}

} // namespace tavril
