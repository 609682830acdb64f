#pragma once

#include "tavril/render/cube_map_framebuffer.h"
#include "tavril/render/depth_span.h"
#include "tavril/render/environment_map_list.h"
#include "tavril/render/framebuffer.h"
#include "tavril/render/found_shadow.h"
#include "tavril/render/frustum.h"
#include "tavril/render/shadow_map_setup.h"
#include "tavril/render/spectrum.h"
#include "tavril/render/view_projection.h"
#include "tavril/render/view_set_light.h"
#include "tavril/render/visible_item.h"
#include "tavril/render/visible_light.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/entity.h"

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tavril {

class EclipseShadowVolumeSet;
class Entity;
class GlareOverlay;
class Geometry;
class LightSource;
class Observer;
class RenderContext;
class SkyLayer;
class TextureFont;
class Universe;

// Draws a universe at one time from one or more cameras. Each view gathers
// its drawable items with their depth intervals, groups them into depth spans
// whose far/near ratio stays small, and draws the spans from far to near,
// each with its own projection slice and its own part of the depth range, in
// an opaque pass and then a translucent pass. Meshes shadow their neighbours
// through one directional shadow map per span; globes and rings shadow each
// other through eclipse shadow cones. What all views of a frame share (the
// lights, the eclipse shadow volumes) is gathered once per view set:
//   beginViewSet, renderView or renderObserverView (any number), endViewSet.
// Runs on the thread of the GL context; takes no locks.
class UniverseRenderer {
public:
    // Results of the view-set calls.
    enum Status : int {
        Done = 0,
        NoViewSetOpen = 1,
        ViewSetAlreadyOpen = 2,
        NotInitialized = 3,
        NoUniverse = 4,
    };

    // Near and far distances of the observer's view, kilometres.
    static constexpr float ObserverViewNear = 1e-5f;
    static constexpr float ObserverViewFar = 1e12f;
    // Radius of the built-in Sun, kilometres.
    static constexpr double DefaultSunRadius = 6.96e5;
    // Shadow maps a renderer keeps at most.
    static constexpr int MaxShadowMaps = 3;

    UniverseRenderer();
    ~UniverseRenderer();
    UniverseRenderer(const UniverseRenderer&) = delete;
    UniverseRenderer& operator=(const UniverseRenderer&) = delete;

    // Creates the render context (once) with the shadow technique (0 depth
    // maps, 1 variance shadow maps) and gives it the default font. False when
    // GL could not be initialised.
    bool initializeGraphics(int shadowTechnique = 0);

    // Opens a view set for the universe at t (TDB seconds): NotInitialized,
    // NoUniverse or ViewSetAlreadyOpen, tested in that order, else Done. The
    // universe must outlive the view set.
    int beginViewSet(Universe* universe, double t);
    // Draws the view set's universe from cameraPosition (kilometres) with the
    // camera's orientation (camera axes to inertial axes; it looks down −z)
    // into viewport (x, y, width, height in pixels) of the framebuffer that
    // is bound; target names it (null: the window). environmentMaps may be
    // null. NoViewSetOpen outside a view set; a viewport without area draws
    // nothing.
    int renderView(const EnvironmentMapList* environmentMaps, const Eigen::Vector3d& cameraPosition,
        const Eigen::Quaterniond& cameraOrientation, const ViewProjection& projection, const Eigen::Vector4i& viewport,
        Framebuffer* target);
    // renderView from the observer at the view set's time, with a perspective
    // of vertical field of view fovY (radians) from ObserverViewNear to
    // ObserverViewFar.
    int renderObserverView(const EnvironmentMapList* environmentMaps, const Observer& observer, double fovY,
        const Eigen::Vector4i& viewport, Framebuffer* target);
    int endViewSet();

    // Draws the view set's universe from cameraPosition into the six faces of
    // cube, each a square view of 90° from nearDistance to farDistance
    // (kilometres), turned by cameraOrientation and the cube-face rotations.
    // Stops at the first face whose view fails and returns its status
    // (NoViewSetOpen outside a view set); leaves the window's framebuffer bound.
    int renderCubeMap(const EnvironmentMapList* environmentMaps, const Eigen::Vector3d& cameraPosition,
        CubeMapFramebuffer* cube, double nearDistance, double farDistance,
        const Eigen::Quaterniond& cameraOrientation);

    // Framebuffer objects and composed GLSL programs are available.
    bool shadowsSupported() const;
    // Makes count (at most MaxShadowMaps) square shadow maps of size pixels
    // (at most the driver's largest texture), with the render context's
    // technique; releases those made before and switches shadows off. False,
    // after a message, before initializeGraphics, without support or when a
    // map cannot be made (none are kept then).
    bool initializeShadowMaps(int size, int count);
    // Ignored until a valid shadow map exists.
    void setShadowsEnabled(bool enabled);
    void setEclipseShadowsEnabled(bool enabled) { m_eclipseShadowsEnabled = enabled; }
    const std::vector<CountedPtr<Framebuffer>>& shadowFramebuffers() const { return m_shadowFramebuffers; }
    Framebuffer* blurFramebuffer() const { return m_blurFramebuffer.get(); }
    // The eclipse shadow volumes of the open view set.
    EclipseShadowVolumeSet* shadowVolumes() const { return m_shadowVolumes.get(); }

    // A glare overlay for this renderer's GL context; null, after a message,
    // before initializeGraphics or without occlusion queries. Whoever holds
    // it calls its releaseQueries while the context is current, before the
    // context goes away.
    CountedPtr<GlareOverlay> createGlareOverlay();
    // After the views of a view set: measures whether each distant light of
    // the last view is seen, in every depth span holding its glare point,
    // then draws the sprites over the view. NoViewSetOpen outside a view set;
    // a null overlay draws nothing.
    int renderLightGlare(GlareOverlay* overlay);

    RenderContext* renderContext() const { return m_renderContext.get(); }
    bool isViewSetOpen() const { return m_universe != nullptr; }

    const Spectrum& ambientLight() const { return m_ambientLight; }
    void setAmbientLight(const Spectrum& color) { m_ambientLight = color; }
    // Goes straight to the render context once it exists.
    void setDefaultFont(TextureFont* font);
    bool defaultSunEnabled() const { return m_defaultSunEnabled; }
    void setDefaultSunEnabled(bool enabled) { m_defaultSunEnabled = enabled; }
    bool skyLayersVisible() const { return m_skyLayersVisible; }
    void setSkyLayersVisible(bool visible) { m_skyLayersVisible = visible; }
    bool visualizersVisible() const { return m_visualizersVisible; }
    void setVisualizersVisible(bool visible) { m_visualizersVisible = visible; }
    bool shadowsEnabled() const { return m_shadowsEnabled; }
    bool eclipseShadowsEnabled() const { return m_eclipseShadowsEnabled; }
    // Stores the range and sets it in GL.
    void setDepthRange(float nearValue, float farValue);
    float depthRangeNear() const { return m_depthRangeNear; }
    float depthRangeFar() const { return m_depthRangeFar; }
    // The device pixel ratio, by which line widths are scaled.
    float lineWidthScale() const { return m_lineWidthScale; }
    void setLineWidthScale(float scale) { m_lineWidthScale = scale; }

    // The current view's lists, for inspection between views.
    const std::vector<VisibleItem>& items() const { return m_items; }
    const std::vector<VisibleItem>& splittableItems() const { return m_splittableItems; }
    const std::vector<DepthSpan>& spans() const { return m_spans; }
    const std::vector<ViewSetLight>& lights() const { return m_lights; }
    const std::vector<VisibleLight>& visibleLights() const { return m_visibleLights; }

private:
    // What a view learned of an entity without geometry whose visualizers
    // draw nothing, so that later views can leave it out without reading it:
    // Always while the scene's revision stands; Bounded while it stands, the
    // time lies in from..to, the pixel size is the same and the distances
    // from the camera to the bound (moved with its centre) stay within
    // nearest..farthest.
    struct UnplacedEntity {
        enum Kind : unsigned char { Unknown, Always, Bounded };
        Kind kind = Unknown;
        float pixelSize = 0.0f;
        float nearest = 0.0f;
        float farthest = 0.0f;
        PositionBound bound;
    };

    void renderSkyLayers();
    // Gathers the entities with a light source again, shares the scene's
    // particle budget anew and forgets what earlier views learned of
    // unplaced entities when the universe, the scene or the visualizer
    // switch has changed since.
    void refreshSceneKnowledge();
    bool stillUnplaced(const UnplacedEntity& unplaced, const Eigen::Vector3d& cameraPosition, float pixelSize) const;
    // Whether no visualizer of an entity without geometry can draw anything
    // in the current view, judged from the region that holds the entity's
    // position rather than from the position itself. When they draw nothing
    // with room for the camera to move, learned says for how long and how far.
    bool visualizersDrawNothing(const Entity& entity, const Eigen::Vector3d& cameraPosition, float pixelSize,
        UnplacedEntity& learned) const;
    void addVisibleItem(Entity* entity, Geometry* geometry, const Eigen::Vector3d& position,
        const Eigen::Vector3d& cameraRelative, const Eigen::Vector3f& cameraSpace, const Eigen::Quaternionf& orientation,
        float k);
    void renderSpan(const DepthSpan& span);
    // The view's projection cut to a span, with the far plane moved out by a
    // hair; false when nothing of the span lies within the projection.
    bool spanProjection(const DepthSpan& span, ViewProjection& slice) const;
    void drawItem(const VisibleItem& item);
    void setItemLights(const VisibleItem& item);
    // Renders shadow map 0 for the span's casters when the first visible
    // light is distant and a caster is not ellipsoidal; whether it made one.
    bool renderSpanShadowMap(const DepthSpan& span);
    // Into framebuffer along d (towards the light) over radius r; pushes the
    // projection and model-view that the caller pops.
    ShadowPass beginShadowPass(Framebuffer& framebuffer, const Eigen::Vector3f& d, float r);
    void blurShadowMap(Framebuffer& shadowMap);
    void setEclipseShadows(const VisibleItem& item);
    bool setRingShadow(const FoundShadow& shadow, const Eigen::Vector3f& occluderEye);

    std::unique_ptr<RenderContext> m_renderContext;
    Universe* m_universe = nullptr;
    double m_currentTime = 0.0;
    std::vector<VisibleItem> m_items;
    std::vector<VisibleItem> m_splittableItems;
    std::vector<VisibleItem> m_sortScratch;
    std::vector<DepthSpan> m_rawSpans;
    std::vector<DepthSpan> m_spans;
    std::vector<ViewSetLight> m_lights;
    // The universe's entities with a light source, as of m_sceneRevision.
    std::vector<const Entity*> m_lightEntities;
    // Parallel to the universe's entity list, as of m_sceneRevision.
    std::vector<UnplacedEntity> m_unplaced;
    const Universe* m_learnedUniverse = nullptr;
    // Of each particle system's particles, the part the scene's budget lets
    // a view draw, as of m_sceneRevision.
    double m_particleShare = 1.0;
    std::uint64_t m_sceneRevision = 0;
    bool m_learnedVisualizersVisible = true;
    std::vector<VisibleLight> m_visibleLights;
    std::vector<SkyLayer*> m_skyLayers;
    Spectrum m_ambientLight;
    bool m_shadowsEnabled = false;
    bool m_eclipseShadowsEnabled = false;
    bool m_visualizersVisible = true;
    bool m_skyLayersVisible = true;
    bool m_defaultSunEnabled = true;
    float m_depthRangeNear = 0.0f;
    float m_depthRangeFar = 1.0f;
    float m_lineWidthScale = 1.0f;
    CountedPtr<Framebuffer> m_targetFramebuffer;
    Eigen::Vector4i m_viewport { 0, 0, 1, 1 };
    std::array<GLboolean, 4> m_colorMask { GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE };
    Frustum m_frustum;
    const EnvironmentMapList* m_environmentMaps = nullptr;
    CountedPtr<LightSource> m_defaultSun;
    CountedPtr<TextureFont> m_defaultFont;
    ViewProjection m_projection;
    std::vector<CountedPtr<Framebuffer>> m_shadowFramebuffers;
    CountedPtr<Framebuffer> m_blurFramebuffer;
    CountedPtr<EclipseShadowVolumeSet> m_shadowVolumes;
    bool m_shadowVolumesPending = true;
};

} // namespace tavril
