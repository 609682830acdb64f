#pragma once

#include "tavril/geometry/mesh_geometry.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/geometry.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace tavril {

// A shared mesh drawn with its own placement, so one loaded mesh serves
// several bodies: mesh vertex v is drawn at scale × (offset + rotation v).
class MeshInstanceGeometry : public Geometry {
public:
    explicit MeshInstanceGeometry(MeshGeometry* mesh);
    ~MeshInstanceGeometry() override;

    void render(RenderContext& rc, double t) override;
    // (mesh radius + |offset|) × |scale|: a negative scale mirrors the mesh
    // but does not shrink its bounds.
    float boundingSphereRadius() const override;
    bool isOpaque() const override;
    // The mesh's pick in mesh coordinates; the distance comes back in the
    // instance's units (× |scale|).
    bool handleRayPick(const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double t,
        double& distance) const override;

    MeshGeometry* mesh() const { return m_mesh.get(); }
    float scale() const { return m_scale; }
    const Eigen::Vector3f& offset() const { return m_offset; }
    const Eigen::Quaternionf& rotation() const { return m_rotation; }
    void setScale(float scale) { m_scale = scale; }
    // In mesh units.
    void setOffset(const Eigen::Vector3f& offset) { m_offset = offset; }
    void setRotation(const Eigen::Quaternionf& rotation) { m_rotation = rotation; }

    // The mesh's box with each corner multiplied by scale and then shifted
    // by offset (the rotation is not applied); all zero without a mesh.
    Eigen::AlignedBox3f boundingBox() const;

private:
    CountedPtr<MeshGeometry> m_mesh;
    float m_scale = 1.0f;
    Eigen::Vector3f m_offset { 0.0f, 0.0f, 0.0f };
    Eigen::Quaternionf m_rotation = Eigen::Quaternionf::Identity();
};

} // namespace tavril
