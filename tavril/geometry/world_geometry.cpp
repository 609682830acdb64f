/*
 * Draws an ellipsoidal globe from two root tiles in stages: surface, named layers, clouds, then
 * the atmosphere shell, with the rings left to render pass 1. The surface, the clouds and the
 * shell each cut the view at their own horizon distance and tessellate the roots anew, replacing
 * those of the stage before; the layers reuse the surface's tiles. render scales the modelview by
 * the semi-axes, and the later stages multiply their own factor onto that. m_axes holds full axis
 * lengths, so they are halved wherever semi-axes are needed.
 */
#include "tavril/geometry/world_geometry.h"

#include "tavril/geometry/atmosphere.h"
#include "tavril/geometry/globe_tile.h"
#include "tavril/geometry/planetary_rings.h"
#include "tavril/geometry/world_layer.h"
#include "tavril/render/frustum.h"
#include "tavril/render/hierarchical_tiled_map.h"
#include "tavril/render/lighting_environment.h"
#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/vertex_layout.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace tavril {

namespace {

// Split thresholds of the surface and cloud trees and of the atmosphere
// shell, in pixels.
constexpr float SurfaceSplitPixels = 4096.0f;
constexpr float AtmosphereSplitPixels = 8192.0f;
// The colour of the atmosphere is that of this path through its surface air, metres.
constexpr float AtmosphereColorPath = 100000.0f;

// One flag shared by all worlds. Being a function-local static, it is initialized on first use,
// whatever the order of other static objects.
bool& atmospheresVisibleFlag()
{
    static bool visible = true;
    return visible;
}

bool& cloudsVisibleFlag()
{
    static bool visible = true;
    return visible;
}

Material defaultMaterial()
{
    Material material;
    material.diffuse = Spectrum::White();
    return material;
}

} // namespace

// Length of the tangent from height h to a sphere of radius R, from (R + h)^2 - R^2. With R = r =
// 3 and the eye at 5, h is 2 and the result sqrt(8 * 2) = 4. Measuring the height from the
// smallest semi-axis but curving with the largest errs towards a longer distance, so a flattened
// globe is not cut short.
double globeHorizonDistance(double eyeDistance, double R, double r)
{
    const double h = eyeDistance - r;
    return h > 0.0 ? std::sqrt((2.0 * R + h) * h) : 0.0;
}

double atmosphereHorizonDistance(double eyeDistance, double R, double r, double H)
{
    const double h = eyeDistance - r;
    if (!(h > 0.0)) {
        return 0.0;
    }
    // The second root continues the tangent line from the ground to where it leaves a shell of
    // height H. With R = r = 3, H = 2 and the eye at 5, that is 4 + sqrt(25 - 9) = 8.
    return std::sqrt((2.0 * R + h) * h) + std::sqrt(std::max((R + H) * (R + H) - R * R, 0.0));
}

double cloudHorizonDistance(double eyeDistance, double R, double r, double cloudAltitude)
{
    const double m = (R + cloudAltitude) / R;
    const double shellHeight = eyeDistance - m * r;
    // From above the clouds their own horizon is the limit: with R = r = 3, altitude 1 and the eye
    // at 5, m is 4/3, the shell height 1 and the result sqrt(9 * 1) = 3. From below, clouds show
    // beyond the ground's horizon, so the two-part distance applies.
    if (shellHeight > 0.0) {
        return std::sqrt((2.0 * m * R + shellHeight) * shellHeight);
    }
    return atmosphereHorizonDistance(eyeDistance, R, r, cloudAltitude);
}

bool isInsideCloudShell(const Eigen::Vector3d& translation, const Eigen::Vector3f& semiAxes, float cloudAltitude)
{
    const double R = semiAxes.maxCoeff();
    const Eigen::Vector3d scaled = translation.cwiseProduct(semiAxes.cast<double>()) / R;
    return scaled.norm() < R + cloudAltitude;
}

void horizonCullingPlanes(
    const Eigen::Matrix4f& modelView, const Frustum& frustum, double farDistance, Eigen::Vector4f planes[6])
{
    // Keeps the far distance within the frustum. With near 1 and far 100, distances 0, 4 and 500
    // become 1, 4 and 100; the 0 arises for an eye at or below the surface.
    const double far = std::min(std::max(farDistance, double(frustum.near())), double(frustum.far()));
    globeCullingPlanes(frustum, modelView, float(far), planes);
}

WorldGeometry::WorldGeometry()
    : m_material(makeCounted<Material>(defaultMaterial()))
    , m_tilePool(new GlobeTilePool)
{
    setShadowCaster(true);
    setDepthSpanPolicy(MinimalNear);
}

WorldGeometry::~WorldGeometry() = default;

std::string WorldGeometry::className() const
{
    return "WorldGeometry";
}

void WorldGeometry::setBaseMap(TextureMap* map)
{
    m_baseMap = map;
}

// The two kinds of map have separate slots and setting one does not clear the other. render
// chooses the tiled drawing path whenever this one is set.
void WorldGeometry::setBaseMap(HierarchicalTiledMap* map)
{
    m_tiledBaseMap = map;
}

void WorldGeometry::setNormalMap(TextureMap* map)
{
    m_normalMap = map;
}

// Takes effect only together with a tiled base map; without one, render draws the plain path and
// ignores it.
void WorldGeometry::setNormalMap(HierarchicalTiledMap* map)
{
    m_tiledNormalMap = map;
}

void WorldGeometry::setCloudMap(TextureMap* map)
{
    m_cloudMap = map;
}

void WorldGeometry::setCloudMap(HierarchicalTiledMap* map)
{
    m_cloudTiledMap = map;
}

void WorldGeometry::setAtmosphere(Atmosphere* atmosphere)
{
    m_atmosphere = atmosphere;
}

void WorldGeometry::setRingSystem(PlanetaryRings* rings)
{
    m_ringSystem = rings;
}

void WorldGeometry::setEmissive(bool emissive)
{
    m_emissive = emissive;
    // Replaces whatever setShadowCaster was given before, so a different choice has to be made
    // after this call.
    setShadowCaster(!emissive);
}

void WorldGeometry::setLayer(const std::string& name, WorldLayer* layer)
{
    // A null layer stays in the map under its name and render skips it; layer() then returns null
    // just as for an unknown name.
    m_layers[name] = layer;
}

void WorldGeometry::removeLayer(const std::string& name)
{
    m_layers.erase(name);
}

WorldLayer* WorldGeometry::layer(const std::string& name) const
{
    const auto found = m_layers.find(name);
    return found == m_layers.end() ? nullptr : found->second.get();
}

void WorldGeometry::setAtmospheresVisible(bool visible)
{
    atmospheresVisibleFlag() = visible;
}

bool WorldGeometry::atmospheresVisible()
{
    return atmospheresVisibleFlag();
}

void WorldGeometry::setCloudsVisible(bool visible)
{
    cloudsVisibleFlag() = visible;
}

bool WorldGeometry::cloudsVisible()
{
    return cloudsVisibleFlag();
}

void WorldGeometry::createRootTiles(const Eigen::Vector3f& semiAxes)
{
    const auto roots = tavril::createRootTiles(m_tilePool.get(), semiAxes);
    m_roots[0] = roots.first;
    m_roots[1] = roots.second;
}

// A zero semi-axis would make the modelview scale singular and could become a divisor, so drawing
// and picking both stop when this is false.
bool WorldGeometry::hasDrawableAxes() const
{
    return m_axes.allFinite() && (m_axes.array() > 0.0f).all();
}

// Axes of 12, 12, 10 with an atmosphere of height 1 give 6 + 1 = 7, and rings reaching 15 raise
// that to 15. Hidden clouds are left out, while the atmosphere counts even when hidden.
float WorldGeometry::boundingSphereRadius() const
{
    float shell = m_atmosphere ? m_atmosphere->atmosphereHeight() : 0.0f;
    if ((m_cloudMap || m_cloudTiledMap) && cloudsVisible()) {
        shell = std::max(shell, cloudAltitude);
    }
    float radius = m_axes.maxCoeff() * 0.5f + shell;
    if (m_ringSystem) {
        radius = std::max(radius, m_ringSystem->outerRadius());
    }
    return radius;
}

bool WorldGeometry::isOpaque() const
{
    return !m_ringSystem;
}

bool WorldGeometry::isEllipsoidal() const
{
    return true;
}

AlignedEllipsoid WorldGeometry::ellipsoid() const
{
    return AlignedEllipsoid(m_axes.cast<double>() * 0.5);
}

float WorldGeometry::nearPlaneDistance(const Eigen::Vector3f& cameraPosition) const
{
    const float d = cameraPosition.norm() - m_axes.maxCoeff() * 0.5f;
    if (!m_ringSystem) {
        return d;
    }
    const float rho = std::hypot(cameraPosition.x(), cameraPosition.y());
    // g is the gap to the ring measured in its plane, and is negative between the edges. For rings
    // from 7 to 14 and a camera at (10, 0, 3), g is -3, so the height 3 decides. With a globe of
    // radius 6, d is about 4.4 and the result is 3.
    const float g = rho > m_ringSystem->outerRadius() ? rho - m_ringSystem->outerRadius()
                                                      : m_ringSystem->innerRadius() - rho;
    const float l = std::max({ std::abs(cameraPosition.z()), g, 1.0f });
    return std::min(l, d);
}

bool WorldGeometry::handleRayPick(
    const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double /*t*/, double& distance) const
{
    if (!hasDrawableAxes()) {
        return false;
    }
    // Tests the globe's ellipsoid alone, so clouds, atmosphere and rings cannot be picked.
    return testRayEllipsoidIntersection<double>(origin, direction, m_axes.cast<double>() * 0.5, &distance);
}

void WorldGeometry::tessellateRoots(const Eigen::Vector3f& eye, const Eigen::Vector4f planes[6],
    const Eigen::Vector3f& semiAxes, float splitThreshold, float pixelSize)
{
    createRootTiles(semiAxes);
    for (GlobeTile* root : m_roots) {
        root->tessellate(eye, planes, semiAxes, splitThreshold, pixelSize);
    }
}

void WorldGeometry::render(RenderContext& rc, double t)
{
    // This comes before the axes check, so rings are drawn even for a globe whose axes cannot be.
    if (rc.renderPass() == 1) {
        if (m_ringSystem) {
            m_ringSystem->render(rc, t);
        }
        return;
    }
    if (!hasDrawableAxes()) {
        return;
    }
    bool drawAtmosphere = false;
    if (m_atmosphere && atmospheresVisible()) {
        // Uploaded here, before anything is bound, rather than when a catalog
        // is read: only drawing is sure to have the GL context current.
        m_atmosphere->generateTextures();
        // Without its tables the shaders would read unbound textures and
        // darken the surface; the globe is then drawn without atmosphere.
        drawAtmosphere = m_atmosphere->transmittanceTexture() && m_atmosphere->scatterTexture();
    }

    // Saved before the scaling below: the eye and the culling planes belong to the unscaled frame,
    // where the semi-axes are passed along separately.
    const Eigen::Matrix4f entryModelView = rc.modelview();
    const Eigen::Vector3f eye = (entryModelView.cast<double>().inverse() * Eigen::Vector4d(0.0, 0.0, 0.0, 1.0))
                                    .head<3>()
                                    .cast<float>();
    const Eigen::Vector3f semiAxes = m_axes * 0.5f;
    const double R = semiAxes.maxCoeff();
    const double r = semiAxes.minCoeff();
    Eigen::Vector4f planes[6];
    horizonCullingPlanes(entryModelView, rc.frustum(), globeHorizonDistance(eye.norm(), R, r), planes);

    rc.pushModelView();
    rc.scaleModelView(semiAxes);

    // These flags set the vertex layout, decide whether the normal map is attached and go to the
    // plain render call, so the three have to agree.
    int vertexFlags = GlobeTile::NormalsFlag;
    if (m_emissive) {
        vertexFlags = 0;
    } else if (m_normalMap && rc.isGlslContext()) {
        vertexFlags = GlobeTile::NormalsFlag | GlobeTile::TangentsFlag;
    }
    rc.setVertexInfo(GlobeTile::vertexLayout(vertexFlags));

    if (drawAtmosphere) {
        const float H = m_atmosphere->atmosphereHeight();
        ScatteringParameters scattering;
        scattering.planetRadius = 1.0f;
        // Lengths are in units of R because the modelview scale makes the globe a unit sphere. R =
        // 6000 and H = 60 give 1.01.
        scattering.atmosphereRadius = 1.0f + H / float(R);
        scattering.scaleHeight = m_atmosphere->rayleighScaleHeight() / float(R);
        for (int i = 0; i < 3; ++i) {
            // Coefficients are per length and so are multiplied by R instead; the 1000 goes from
            // metres to kilometres. 0.00001 per metre with R = 6000 becomes 60 per radius.
            scattering.scatteringCoefficients[i] = m_atmosphere->rayleighCoefficients()[i] * float(R) * 1000.0f;
        }
        scattering.mieAsymmetry = m_atmosphere->mieAsymmetry();
        scattering.atmosphereColor = m_atmosphere->computeColor(AtmosphereColorPath);
        scattering.transmittanceTexture = m_atmosphere->transmittanceTexture();
        scattering.scatterTexture = m_atmosphere->scatterTexture();
        rc.setScatteringParameters(scattering);
        rc.setScatteringEnabled(true);
    }
    rc.setNormalizedPositionMode(true);

    // Works on a copy, so the textures and specular values set below do not end up in m_material.
    Material surface(*m_material);
    surface.setBaseTexture(m_baseMap.get());
    surface.specular = specularColor;
    surface.specularPower = specularPower;
    surface.specularMaskSource = 1;
    if (vertexFlags & GlobeTile::TangentsFlag) {
        surface.setNormalTexture(m_normalMap.get());
    }
    rc.bindMaterial(surface);

    float splitThreshold = SurfaceSplitPixels * rc.pixelSize();
    if (m_tiledBaseMap) {
        const int tileSize = m_tiledBaseMap->tileSize();
        // Smaller tiles lower the threshold in proportion: 256 gives 4096 * 0.256, about 1049
        // pixels. Sizes below 128 count as 128, and sizes outside 1 to 999 leave the threshold at
        // 4096.
        if (tileSize >= 1 && tileSize <= 999) {
            splitThreshold *= float(std::max(tileSize, 128)) / 1000.0f;
        }
    }
    tessellateRoots(eye, planes, semiAxes, splitThreshold, rc.pixelSize());
    for (GlobeTile* root : m_roots) {
        if (m_tiledBaseMap && m_tiledNormalMap) {
            root->renderTiledWithNormals(rc, surface, m_tiledBaseMap.get(), m_tiledNormalMap.get());
        } else if (m_tiledBaseMap) {
            root->renderTiled(rc, surface, m_tiledBaseMap.get(), GlobeTile::NormalsFlag);
        } else {
            root->render(rc, vertexFlags);
        }
    }

    // Layers are drawn on the same tiles as the surface, so the negative offset pulls them towards
    // the viewer to keep them from fighting it in the depth buffer. This has to run before the
    // clouds or the shell replace m_roots.
    if (!m_layers.empty()) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-3.0f, 0.0f);
        for (const auto& entry : m_layers) {
            WorldLayer* layer = entry.second.get();
            if (layer && layer->isVisible()) {
                for (GlobeTile* root : m_roots) {
                    root->renderLayer(rc, this, layer);
                }
            }
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    rc.setVertexInfo(VertexLayout::PositionNormalTexLayout());
    if ((m_cloudMap || m_cloudTiledMap) && cloudsVisible()) {
        renderClouds(rc, eye, planes, entryModelView);
    }
    if (drawAtmosphere) {
        renderAtmosphereShell(rc, eye, planes, entryModelView);
    }

    rc.setNormalizedPositionMode(false);
    rc.popModelView();
}

void WorldGeometry::renderClouds(
    RenderContext& rc, const Eigen::Vector3f& eye, Eigen::Vector4f planes[6], const Eigen::Matrix4f& entryModelView)
{
    const Eigen::Vector3f semiAxes = m_axes * 0.5f;
    const double R = semiAxes.maxCoeff();
    // Multiplied onto the globe's scale, this enlarges each semi-axis by the same ratio, so the
    // clouds lie lower over a shorter axis.
    const float s = 1.0f + cloudAltitude / float(R);
    rc.pushModelView();
    rc.scaleModelView(Eigen::Vector3f::Constant(s));

    Material clouds = defaultMaterial();
    clouds.opacity = 1.0f;
    clouds.blendMode = Material::AlphaBlend;
    const bool inside = isInsideCloudShell(rc.modelTranslation(), semiAxes, cloudAltitude);
    // From inside the shell the camera sees its back faces, so the front ones are culled instead.
    // The reset to GL_BACK below runs in both cases.
    if (inside) {
        glCullFace(GL_FRONT);
    }
    // Overwrites the caller's planes, which the surface no longer needs; the atmosphere shell
    // computes its own in turn.
    horizonCullingPlanes(
        entryModelView, rc.frustum(), cloudHorizonDistance(eye.norm(), R, semiAxes.minCoeff(), cloudAltitude), planes);
    const Eigen::Vector3f shellAxes = semiAxes * s;
    tessellateRoots(eye, planes, shellAxes, SurfaceSplitPixels * rc.pixelSize(), rc.pixelSize());
    if (m_cloudTiledMap) {
        for (GlobeTile* root : m_roots) {
            root->renderTiled(rc, clouds, m_cloudTiledMap.get(), GlobeTile::NormalsFlag);
        }
    } else if (m_cloudMap->makeResident()) {
        clouds.setBaseTexture(m_cloudMap.get());
        rc.bindMaterial(clouds);
        for (GlobeTile* root : m_roots) {
            root->render(rc, GlobeTile::NormalsFlag);
        }
    }
    glCullFace(GL_BACK);
    rc.popModelView();
}

void WorldGeometry::renderAtmosphereShell(
    RenderContext& rc, const Eigen::Vector3f& eye, Eigen::Vector4f planes[6], const Eigen::Matrix4f& entryModelView)
{
    const Eigen::Vector3f semiAxes = m_axes * 0.5f;
    const double R = semiAxes.maxCoeff();
    const float H = m_atmosphere->atmosphereHeight();
    const float k = 1.0f + H / float(R);

    // The shell's radius is the unit of the scattering parameters here.
    ScatteringParameters scattering = rc.lightingEnvironment().scatteringParameters;
    // Changes the unit from the globe's radius to the shell's: lengths are divided by k and
    // coefficients multiplied by it, which leaves their products unchanged. With H / R = 0.01 the
    // planet radius becomes about 0.990 and the atmosphere radius 1. It starts from the values
    // render has just set, so it must follow them.
    scattering.planetRadius = 1.0f / k;
    scattering.atmosphereRadius = (1.0f + H / float(R)) / k;
    scattering.scaleHeight /= k;
    for (float& coefficient : scattering.scatteringCoefficients) {
        coefficient *= k;
    }
    rc.setScatteringParameters(scattering);

    // Draws the far inner wall of the shell, which is in view from inside as well as from outside.
    glCullFace(GL_FRONT);
    rc.pushModelView();
    rc.scaleModelView(Eigen::Vector3f::Constant(k));
    // Black and fully transparent: only the scattered light is added.
    Material shell;
    shell.opacity = 0.0f;
    shell.blendMode = Material::PremultipliedAlpha;
    rc.bindMaterial(shell);
    horizonCullingPlanes(
        entryModelView, rc.frustum(), atmosphereHorizonDistance(eye.norm(), R, semiAxes.minCoeff(), H), planes);
    tessellateRoots(eye, planes, semiAxes * k, AtmosphereSplitPixels * rc.pixelSize(), rc.pixelSize());
    for (GlobeTile* root : m_roots) {
        root->render(rc, GlobeTile::NormalsFlag);
    }
    rc.popModelView();
    glCullFace(GL_BACK);
    // Ends what render switched on before the surface. Scattering stays on through the layers and
    // clouds, so render has to reach this method whenever it enabled it.
    rc.setScatteringEnabled(false);
}

} // namespace tavril
