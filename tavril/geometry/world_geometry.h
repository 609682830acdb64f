#pragma once

#include "tavril/render/spectrum.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/geometry.h"

#include <Eigen/Core>

#include <map>
#include <memory>
#include <string>

namespace tavril {

class Atmosphere;
class Frustum;
class GlobeTile;
class GlobeTilePool;
class HierarchicalTiledMap;
class Material;
class PlanetaryRings;
class TextureMap;
class WorldLayer;

// A planet or moon drawn as an ellipsoid: the surface from one whole-globe
// texture or from tiled maps (with optional normal maps), named layers drawn
// over the surface tiles, a cloud shell, an atmosphere shell with scattering
// and a ring system. Surface, clouds and atmosphere are quadtrees of globe
// tiles rebuilt every frame from the eye. Axes are full lengths in
// kilometres; a globe whose axes are zero or not finite draws nothing and is
// never hit.
class WorldGeometry : public Geometry {
public:
    WorldGeometry();
    ~WorldGeometry() override;

    std::string className() const override;
    // The opaque pass draws surface, layers, clouds and atmosphere; the
    // translucent pass only the rings.
    void render(RenderContext& rc, double t) override;
    // The largest semi-axis, plus the atmosphere height or the cloud altitude
    // (while clouds are shown), or the rings' outer radius when larger.
    float boundingSphereRadius() const override;
    // True exactly when there are no rings.
    bool isOpaque() const override;
    bool isEllipsoidal() const override;
    AlignedEllipsoid ellipsoid() const override;
    // The distance to the surface; over or beside rings, no more than the
    // distance to the ring plane or to the rings' edge (at least 1 km).
    float nearPlaneDistance(const Eigen::Vector3f& cameraPosition) const override;
    bool handleRayPick(
        const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double t, double& distance) const override;

    // Full axis lengths, kilometres.
    void setEllipsoidAxes(const Eigen::Vector3f& axes) { m_axes = axes; }
    const Eigen::Vector3f& ellipsoidAxes() const { return m_axes; }

    void setBaseMap(TextureMap* map);
    void setBaseMap(HierarchicalTiledMap* map);
    void setNormalMap(TextureMap* map);
    void setNormalMap(HierarchicalTiledMap* map);
    // A whole-globe cloud texture with alpha, or a tiled one, which is drawn
    // instead when set.
    void setCloudMap(TextureMap* map);
    void setCloudMap(HierarchicalTiledMap* map);
    void setAtmosphere(Atmosphere* atmosphere);
    void setRingSystem(PlanetaryRings* rings);
    TextureMap* baseMap() const { return m_baseMap.get(); }
    HierarchicalTiledMap* tiledBaseMap() const { return m_tiledBaseMap.get(); }
    TextureMap* normalMap() const { return m_normalMap.get(); }
    HierarchicalTiledMap* tiledNormalMap() const { return m_tiledNormalMap.get(); }
    TextureMap* cloudMap() const { return m_cloudMap.get(); }
    HierarchicalTiledMap* tiledCloudMap() const { return m_cloudTiledMap.get(); }
    Atmosphere* atmosphere() const { return m_atmosphere.get(); }
    PlanetaryRings* ringSystem() const { return m_ringSystem.get(); }

    // Diffuse colour and opacity may be changed by other code.
    Material* material() const { return m_material.get(); }

    // A self-luminous surface is drawn unlit and casts no shadow.
    void setEmissive(bool emissive);
    bool isEmissive() const { return m_emissive; }

    // Stores the layer under name, releasing one stored before.
    void setLayer(const std::string& name, WorldLayer* layer);
    void removeLayer(const std::string& name);
    WorldLayer* layer(const std::string& name) const;
    // Every layer by name, in name order.
    const std::map<std::string, CountedPtr<WorldLayer>>& layers() const { return m_layers; }

    // Process-wide switches the view sets between frames.
    static void setAtmospheresVisible(bool visible);
    static bool atmospheresVisible();
    static void setCloudsVisible(bool visible);
    static bool cloudsVisible();

    // Empties the tile pool and adds the two level-0 tiles for the semi-axes.
    void createRootTiles(const Eigen::Vector3f& semiAxes);

    Spectrum specularColor;
    // Blinn-Phong exponent of the surface.
    float specularPower = 20.0f;
    // Height of the cloud shell above the largest semi-axis, kilometres.
    float cloudAltitude = 0.0f;

private:
    bool hasDrawableAxes() const;
    void renderSurface(RenderContext& rc, const Eigen::Vector3f& eye, const Eigen::Vector4f planes[6]);
    void renderClouds(RenderContext& rc, const Eigen::Vector3f& eye, Eigen::Vector4f planes[6],
        const Eigen::Matrix4f& entryModelView);
    void renderAtmosphereShell(RenderContext& rc, const Eigen::Vector3f& eye, Eigen::Vector4f planes[6],
        const Eigen::Matrix4f& entryModelView);
    void tessellateRoots(const Eigen::Vector3f& eye, const Eigen::Vector4f planes[6],
        const Eigen::Vector3f& semiAxes, float splitThreshold, float pixelSize);

    CountedPtr<Material> m_material;
    Eigen::Vector3f m_axes = Eigen::Vector3f::Zero();
    CountedPtr<TextureMap> m_baseMap;
    CountedPtr<TextureMap> m_normalMap;
    CountedPtr<HierarchicalTiledMap> m_tiledBaseMap;
    CountedPtr<HierarchicalTiledMap> m_tiledNormalMap;
    CountedPtr<Atmosphere> m_atmosphere;
    CountedPtr<PlanetaryRings> m_ringSystem;
    std::map<std::string, CountedPtr<WorldLayer>> m_layers;
    bool m_emissive = false;
    CountedPtr<TextureMap> m_cloudMap;
    CountedPtr<HierarchicalTiledMap> m_cloudTiledMap;
    std::unique_ptr<GlobeTilePool> m_tilePool;
    // The two root tiles of the tree last built.
    GlobeTile* m_roots[2] = { nullptr, nullptr };
};

// Distance from an eye eyeDistance km from the centre of a globe (largest
// semi-axis R, smallest r) to the horizon of its surface: √((2R + h)·h) with
// h = eyeDistance − r; 0 at or under the surface.
double globeHorizonDistance(double eyeDistance, double R, double r);
// As far as the cloud shell at cloudAltitude above R is seen: the shell's own
// horizon from outside; from inside, the surface horizon plus the stretch of
// shell beyond it.
double cloudHorizonDistance(double eyeDistance, double R, double r, double cloudAltitude);
// As far as an atmosphere shell of height H is seen: the surface horizon plus
// the stretch of shell beyond it; 0 at or under the surface.
double atmosphereHorizonDistance(double eyeDistance, double R, double r, double H);
// Whether a camera at the globe's camera-relative origin translation lies
// inside the cloud shell of a globe with these semi-axes.
bool isInsideCloudShell(const Eigen::Vector3d& translation, const Eigen::Vector3f& semiAxes, float cloudAltitude);
// globeCullingPlanes with the far plane farDistance from the eye clamped to
// the frustum's near…far range.
void horizonCullingPlanes(
    const Eigen::Matrix4f& modelView, const Frustum& frustum, double farDistance, Eigen::Vector4f planes[6]);

} // namespace tavril
