/*
 * Draws a universe at one instant for any number of cameras, splitting each view into depth spans
 * so that very near and very far bodies can share one depth buffer. A view set brackets the work:
 * opening it fixes the time and collects the lights, each view then gathers items, sorts them into
 * spans and draws span by span, and closing it forgets the universe. Eclipse volumes gathered by
 * the first completed view serve the later views of the set. Glare is drawn after a view, because
 * it reuses the lights, spans and projection that view left behind. What is learned about the
 * entities outlives the set and is rebuilt when the scene revision changes.
 */
#include "tavril/render/universe_renderer.h"

#include "tavril/geometry/particle_budget.h"
#include "tavril/geometry/planetary_rings.h"
#include "tavril/render/cube_face_rotations.h"
#include "tavril/render/eclipse_shadow_volume_set.h"
#include "tavril/render/gl_capabilities.h"
#include "tavril/render/gl_shader_program.h"
#include "tavril/render/glare_overlay.h"
#include "tavril/render/render_context.h"
#include "tavril/render/shader_composer.h"
#include "tavril/render/texture_font.h"
#include "tavril/render/visible_light_list.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/debug_log.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/light_source.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/scene_revision.h"
#include "tavril/scene/sky_layer.h"
#include "tavril/scene/universe.h"
#include "tavril/scene/visualizer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavril {

namespace {

// Sky layers are drawn on the unit sphere inside this slice, with no depth
// test. The far plane lies beyond the sphere: at distance 1 exactly, a star
// straight ahead would sit on the far plane and be clipped by rounding.
constexpr float kSkyNear = 0.1f;
constexpr float kSkyFar = 2.0f;
// Items smaller than this many pixels are not drawn.
constexpr double kMinItemPixels = 0.5;
// The far plane of a span moves out by a hair so items exactly at it are kept.
constexpr float kSpanFarMargin = 1.000001f;
// Widening of the distances a visualizer may be seen at when it is judged
// before its entity is placed: relative, far beyond the rounding of the
// single-precision distance its geometry sees when drawn, and absolute, in
// units of the scene's extent, beyond the rounding of positions.
constexpr double kDistanceBoundMargin = 1e-3;
constexpr double kDistanceBoundSlack = 1e-9;
// An entity whose visualizers draw nothing is left out of later views
// without being read while the camera stays between this fraction of the
// nearest and its inverse times the farthest distance it was judged at.
constexpr double kUnplacedRoom = 0.5;

// Gives the projection and frustum members defined values before the first view; renderView
// replaces both.
const ViewProjection kInitialProjection(ViewProjection::Perspective, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 10.0f);

// An entity takes part at t when it is visible and t lies within its arcs.
bool countsAt(const Entity& entity, double t)
{
    return entity.isVisible() && entity.chronology()->covers(t);
}

// The distances from the camera at which the visualizers of an entity in the
// bound may be drawn, widened beyond rounding.
void visualizerDistances(
    const PositionBound& bound, const Eigen::Vector3d& cameraPosition, float& nearest, float& farthest)
{
    // The margin scales with distance, the slack with the size of the scene. For distances 1000 to
    // 2000 and an outer radius of 3000, the slack is 0.000005 and the result is about 999 to 2002.
    // The nearest distance is held at zero, since the widening could push it below.
    const double far = bound.farthestDistance(cameraPosition);
    const double slack = kDistanceBoundSlack * (far + bound.outerRadius);
    nearest = float(std::max(0.0, bound.nearestDistance(cameraPosition) * (1.0 - kDistanceBoundMargin) - slack));
    farthest = float(far * (1.0 + kDistanceBoundMargin) + slack);
}

} // namespace

UniverseRenderer::UniverseRenderer()
    : m_frustum(kInitialProjection.frustum())
    , m_defaultSun(makeCounted<LightSource>())
    , m_projection(kInitialProjection)
    , m_shadowVolumes(makeCounted<EclipseShadowVolumeSet>())
{
    // Eclipse volumes, span shadow maps and glare all test for a distant light, so the default sun
    // has to be of that type to take part in them.
    m_defaultSun->setType(LightSource::DistantLight);
}

UniverseRenderer::~UniverseRenderer() = default;

bool UniverseRenderer::initializeGraphics(int shadowTechnique)
{
    // A second call keeps the existing context and ignores its argument, so the shadow technique
    // is settled by the first call that succeeds. After a failed creation the pending font is kept
    // for the next attempt.
    if (!m_renderContext) {
        m_renderContext.reset(RenderContext::create(shadowTechnique));
        if (m_renderContext) {
            m_renderContext->setDefaultFont(m_defaultFont ? m_defaultFont.get() : TextureFont::defaultFont());
            m_defaultFont = nullptr;
        }
    }
    return m_renderContext != nullptr;
}

void UniverseRenderer::setDefaultFont(TextureFont* font)
{
    // Before there is a context the font is only remembered; initializeGraphics hands it over and
    // then drops this reference.
    if (m_renderContext) {
        m_renderContext->setDefaultFont(font);
    } else {
        m_defaultFont = font;
    }
}

void UniverseRenderer::setDepthRange(float nearValue, float farValue)
{
    // The range is recorded as well as set, because renderSpanShadowMap changes the GL depth range
    // directly and afterwards restores the current span's slot from these two members.
    m_depthRangeNear = nearValue;
    m_depthRangeFar = farValue;
    glDepthRange(nearValue, farValue);
}

int UniverseRenderer::beginViewSet(Universe* universe, double t)
{
    // The checks come before any change, so a refused call leaves the renderer as it was.
    // Requiring the context here is what lets the view methods use it without testing it again.
    if (!m_renderContext) {
        return NotInitialized;
    }
    if (!universe) {
        return NoUniverse;
    }
    if (m_universe) {
        return ViewSetAlreadyOpen;
    }

    m_universe = universe;
    m_currentTime = t;
    // The scene holds still until endViewSet.
    openPositionCache();
    // Has to follow the assignment of the universe, which it reads, and precede the loop over the
    // light entities, which it fills.
    refreshSceneKnowledge();
    m_lights.clear();
    if (m_defaultSunEnabled) {
        // The default sun goes in first, at the origin. Eclipse volumes are cast from the front of
        // this list, so while it is enabled it is the light that throws them, whatever other
        // lights the scene has.
        m_lights.push_back({ m_defaultSun.get(), Eigen::Vector3d::Zero(), DefaultSunRadius });
    }
    for (const Entity* entity : m_lightEntities) {
        if (!countsAt(*entity, t)) {
            continue;
        }
        // A light whose position is not finite now is absent, as its body is.
        const Eigen::Vector3d position = entity->position(t);
        if (position.allFinite()) {
            const Geometry* geometry = entity->geometry();
            m_lights.push_back(
                { entity->lightSource(), position, geometry ? double(geometry->boundingSphereRadius()) : 0.0 });
        }
    }
    // Volumes depend on time and light but not on the camera, so they are emptied once per set and
    // left for the first view to fill.
    m_shadowVolumes->clear();
    m_shadowVolumesPending = true;
    return Done;
}

int UniverseRenderer::endViewSet()
{
    if (!m_universe) {
        return NoViewSetOpen;
    }
    // The null universe is what marks the set as closed: the view methods test it and return
    // NoViewSetOpen.
    m_universe = nullptr;
    closePositionCache();
    return Done;
}

int UniverseRenderer::renderObserverView(const EnvironmentMapList* environmentMaps, const Observer& observer,
    double fovY, const Eigen::Vector4i& viewport, Framebuffer* target)
{
    if (!m_universe) {
        return NoViewSetOpen;
    }
    // Tested here as well as in renderView because the aspect ratio below divides by the height.
    // An empty viewport counts as success with nothing to draw.
    if (viewport[2] <= 0 || viewport[3] <= 0) {
        return Done;
    }
    const ViewProjection projection = ViewProjection::createPerspective(
        float(fovY), float(viewport[2]) / float(viewport[3]), ObserverViewNear, ObserverViewFar);
    return renderView(environmentMaps, observer.absolutePosition(m_currentTime),
        observer.absoluteOrientation(m_currentTime), projection, viewport, target);
}

int UniverseRenderer::renderView(const EnvironmentMapList* environmentMaps, const Eigen::Vector3d& cameraPosition,
    const Eigen::Quaterniond& cameraOrientation, const ViewProjection& projection, const Eigen::Vector4i& viewport,
    Framebuffer* target)
{
    if (!m_universe) {
        return NoViewSetOpen;
    }
    // Without area the pixel size and aspect ratio would be infinite or NaN.
    if (viewport[2] <= 0 || viewport[3] <= 0) {
        return Done;
    }
    RenderContext& rc = *m_renderContext;

    m_projection = projection;
    m_targetFramebuffer = target;
    m_viewport = viewport;
    // A depth-only shadow pass switches colour writes off in the middle of the view. The caller's
    // mask is saved so that it can be put back, even if some channels were already masked.
    glGetBooleanv(GL_COLOR_WRITEMASK, m_colorMask.data());
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

    // The conjugate of a unit quaternion is its inverse, so this turns world axes into camera
    // axes. Only the rotation is taken; positions are made camera-relative separately, in double
    // precision.
    const Eigen::Matrix3f worldToCamera = cameraOrientation.conjugate().cast<float>().toRotationMatrix();
    const double fovY = projection.fovY();
    // Flipping one axis of the projection reverses the winding of every triangle on screen, while
    // flipping both is a half turn and keeps it. Hence the inequality: exactly one flip selects
    // clockwise front faces, without which culling would remove the visible sides.
    const bool mirrored = (projection.bottom() > projection.top()) != (projection.left() > projection.right());
    if (mirrored) {
        glFrontFace(GL_CW);
    }
    glShadeModel(GL_SMOOTH);
    glEnable(GL_CULL_FACE);

    // The size of one pixel at unit distance. With a field of view of 90 degrees and 1000 rows it
    // is 2 * 1 / 1000 = 0.002, so radius / distance / pixelSize gives a radius in pixels.
    const double pixelSize = 2.0 * std::tan(fovY / 2.0) / double(viewport[3]);
    rc.setCameraOrientation(cameraOrientation.cast<float>());
    rc.setPixelSize(float(pixelSize));
    rc.setParticleShare(m_particleShare);
    rc.setViewportSize(viewport[2], viewport[3]);
    rc.setLineWidthScale(m_lineWidthScale);
    rc.pushModelView();
    // The model-view holds the camera's rotation only, throughout the view. Each item adds its own
    // camera-relative translation, which keeps large world coordinates out of single-precision
    // matrices.
    rc.rotateModelView(cameraOrientation.conjugate().cast<float>());

    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    rc.setProjection(projection.slice(kSkyNear, kSkyFar));
    if (m_skyLayersVisible) {
        renderSkyLayers();
    }

    // The sky was drawn with depth test and depth writes off, so it leaves no depth behind and
    // everything drawn from here on covers it.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_NORMALIZE);
    glEnable(GL_LIGHTING);
    rc.setActiveLightCount(1);
    rc.setAmbientLight(m_ambientLight);

    m_frustum = projection.frustum();
    // The smallest cosine between the view axis and a direction inside the
    // view volume: turns a distance into the least depth it can have there.
    const double aspect = double(viewport[2]) / double(viewport[3]);
    // For 90 degrees and aspect 1 this is 0.707 / 1.414 = 0.5, below the 0.577 of the corner
    // direction itself. The estimate therefore errs toward a smaller depth, never a larger one.
    const float k = float(std::cos(fovY / 2.0) / std::sqrt(aspect * aspect + 1.0));

    m_items.clear();
    m_splittableItems.clear();
    m_environmentMaps = environmentMaps;
    buildVisibleLightList(m_lights, cameraPosition, worldToCamera, float(pixelSize), m_frustum, m_visibleLights);

    const double t = m_currentTime;
    // Repeated for each view because visualizers can be switched on or off between views of one
    // set, which makes the learned entries invalid. When nothing has changed it returns after a
    // few comparisons.
    refreshSceneKnowledge();
    const std::vector<CountedPtr<Entity>>& entities = m_universe->entityList();
    for (std::size_t i = 0; i < entities.size(); ++i) {
        // Entries match the entity list by index. refreshSceneKnowledge has just made both the
        // same length, and the reference lets visualizersDrawNothing write its verdict in place.
        UnplacedEntity& unplaced = m_unplaced[i];
        if (stillUnplaced(unplaced, cameraPosition, float(pixelSize))) {
            continue;
        }
        const CountedPtr<Entity>& entity = entities[i];
        if (!countsAt(*entity, t)) {
            continue;
        }
        Geometry* geometry = entity->geometry();
        // Of an entity without geometry only the visualizers can show; when
        // none can, the entity need not even be placed.
        if (!geometry && visualizersDrawNothing(*entity, cameraPosition, float(pixelSize), unplaced)) {
            continue;
        }
        // An entity whose position is not finite now (an orbit that
        // overflowed) is absent: no geometry, shadow, label or other
        // visualizer. One whose orientation is not finite has no geometry or
        // shadow, which need it; its orientation is read only for them.
        const Eigen::Vector3d position = entity->position(t);
        if (!position.allFinite()) {
            continue;
        }
        // The subtraction is done in double precision and only the small difference is narrowed.
        // Near 1.5e8 neighbouring floats are 16 apart, so subtracting after narrowing would lose
        // offsets of a few units and make nearby bodies jitter.
        const Eigen::Vector3d cameraRelative = position - cameraPosition;
        const Eigen::Vector3f cameraSpace = worldToCamera * cameraRelative.cast<float>();

        // With a pixel size of 0.002, a radius of 1 at distance 1000 comes to exactly 0.5 pixels
        // and is still drawn; slightly farther away it counts as small. An entity without geometry
        // is small by definition, which also protects the uses of the pointer below.
        const bool small = !geometry
            || geometry->boundingSphereRadius() / cameraRelative.norm() / pixelSize < kMinItemPixels;
        // Small bodies still cast eclipse shadows; the volumes come from the
        // view set's first light when it is distant.
        const bool castsShadow = m_eclipseShadowsEnabled && m_shadowVolumesPending && geometry
            && geometry->isEllipsoidal() && geometry->isShadowCaster() && !entity->lightSource() && !m_lights.empty()
            && m_lights.front().light->type() == LightSource::DistantLight;
        // A body that is too small to draw still needs its orientation when it casts an eclipse
        // shadow, so the two purposes share one evaluation.
        if (!small || castsShadow) {
            const Eigen::Quaterniond orientation = entity->orientation(t);
            if (hasAxes(orientation)) {
                const Eigen::Quaternionf turn = orientation.cast<float>();
                if (!small) {
                    addVisibleItem(entity.get(), geometry, position, cameraRelative, cameraSpace, turn, k);
                }
                if (castsShadow) {
                    m_shadowVolumes->addShadow(
                        entity.get(), position, turn, m_lights.front().position, m_lights.front().radius);
                }
            }
        }

        // Visualizers are drawn even when their body is too small to be.
        if (m_visualizersVisible && entity->hasVisualizers()) {
            for (const auto& [tag, visualizer] : *entity->visualizers()) {
                if (!visualizer || !visualizer->isVisible() || !visualizer->geometry()) {
                    continue;
                }
                Eigen::Vector3d adjustedRelative = cameraRelative;
                Eigen::Vector3f adjustedSpace = cameraSpace;
                if (visualizer->depthAdjustment() == 1 && geometry) {
                    // Toward the camera by the body's radius along the line of sight.
                    const float radius = geometry->boundingSphereRadius();
                    // Camera space looks down negative z. At z = -10 with radius 2 the factor is
                    // (-10 + 2) / -10 = 0.8, which brings the item to z = -8. Both vectors get the
                    // same factor, so the item stays on its line of sight.
                    const float scale = (cameraSpace.z() + radius) / cameraSpace.z();
                    adjustedRelative *= double(scale);
                    adjustedSpace *= scale;
                }
                const Eigen::Quaterniond visualizerOrientation = visualizer->orientation(entity.get(), t);
                if (hasAxes(visualizerOrientation)) {
                    // The entity's true position is passed along with the shifted camera-relative
                    // one. Lights and eclipses are chosen from the true position, and only the
                    // drawing and its depth interval follow the shift.
                    addVisibleItem(entity.get(), visualizer->geometry(), position, adjustedRelative, adjustedSpace,
                        visualizerOrientation.cast<float>(), k);
                }
            }
        }
    }

    // Spans refer to items by index into the sorted list, so the sort has to come before
    // buildDepthSpans and the list must not be reordered until the spans are drawn. The glare pass
    // reads only the spans' depths.
    sortItemsByFar(m_items, m_sortScratch);
    sortItemsByFar(m_splittableItems, m_sortScratch);
    buildDepthSpans(m_items, m_splittableItems, projection.near(), projection.far(), m_rawSpans, m_spans);
    if (m_eclipseShadowsEnabled) {
        // Culling waits until the entity loop has added its last shadow.
        m_shadowVolumes->frustumCull();
    }

    // Each span gets an equal share of the depth buffer, the first one the rearmost. With four
    // spans the first draws into 0.75 to 1.0 and the last into 0.0 to 0.25, so whatever a later
    // span draws passes the depth test against earlier spans, although each has its own
    // projection.
    const auto spanCount = static_cast<std::uint32_t>(m_spans.size());
    const float share = spanCount > 0 ? 1.0f / float(spanCount) : 1.0f;
    for (std::uint32_t i = 0; i < spanCount; ++i) {
        setDepthRange(float(spanCount - 1 - i) * share, float(spanCount - i) * share);
        renderSpan(m_spans[i]);
    }

    rc.popModelView();
    rc.unbindShader();
    glFrontFace(GL_CCW);
    setDepthRange(0.0f, 1.0f);
    // Translucent items leave depth writes off; the caller's next clear must
    // reach the depth buffer.
    glDepthMask(GL_TRUE);
    // The list belongs to the caller and is borrowed for this view only. Clearing the pending flag
    // stops later views from adding the same shadows a second time.
    m_environmentMaps = nullptr;
    m_shadowVolumesPending = false;
    return Done;
}

CountedPtr<GlareOverlay> UniverseRenderer::createGlareOverlay()
{
    // Both failures are logged and give null, which renderLightGlare accepts as nothing to draw.
    if (!m_renderContext) {
        debugLog("Cannot create a glare overlay before UniverseRenderer is initialized.");
        return nullptr;
    }
    CountedPtr<GlareOverlay> overlay = makeCounted<GlareOverlay>();
    if (!overlay->initialize()) {
        debugLog("Error creating glare overlay.");
        return nullptr;
    }
    return overlay;
}

int UniverseRenderer::renderLightGlare(GlareOverlay* overlay)
{
    if (!m_universe) {
        return NoViewSetOpen;
    }
    if (!overlay) {
        return Done;
    }
    // Works from the lights, spans and projection of the latest renderView, so it has to follow
    // that view inside the same view set and with the same target bound. Visibility is measured
    // for all lights first; the sprites come in a second loop, so no sprite is drawn before the
    // measuring is done.
    RenderContext& rc = *m_renderContext;
    rc.unbindShader();
    // The discs face the camera, but a mirrored projection turns their winding.
    glDisable(GL_CULL_FACE);

    // Each query counts the samples of the light's disc that pass the depth
    // test against its span, in that span's projection and depth slot.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // The discs are there to be counted, not seen: with colour and depth writes off they leave the
    // picture and the depths that later queries test against unchanged.
    glDepthMask(GL_FALSE);
    const auto spanCount = static_cast<std::uint32_t>(m_spans.size());
    const float share = spanCount > 0 ? 1.0f / float(spanCount) : 1.0f;
    for (const VisibleLight& visible : m_visibleLights) {
        if (visible.light->type() != LightSource::DistantLight) {
            continue;
        }
        const Eigen::Vector3f g = glarePoint(visible.cameraSpacePosition, visible.radius);
        for (std::uint32_t k = 0; k < spanCount; ++k) {
            const DepthSpan& span = m_spans[k];
            ViewProjection slice = m_projection;
            // Camera space looks down negative z, so -g.z() is the glare point's depth. Outside
            // the span's range the disc would be clipped by the slice, and its count would say
            // nothing about what hides it.
            if (!(span.near <= -g.z() && -g.z() <= span.far) || !spanProjection(span, slice)) {
                continue;
            }
            // This has to be the same slot formula as in renderView. In any other slot the disc's
            // depth could not be compared with what the span wrote there.
            setDepthRange(float(spanCount - 1 - k) * share, float(spanCount - k) * share);
            rc.setProjection(slice);
            overlay->trackGlare(rc, *visible.light, g, visible.radius);
        }
    }

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    setDepthRange(0.0f, 1.0f);
    for (const VisibleLight& visible : m_visibleLights) {
        if (visible.light->type() != LightSource::DistantLight) {
            continue;
        }
        const Eigen::Vector3f g = glarePoint(visible.cameraSpacePosition, visible.radius);
        // A point behind the camera has no place on the screen.
        if (!(g.z() < 0.0f)) {
            continue;
        }
        // Sprites are drawn without depth test, so any slice around the
        // glare point keeps it whole, whichever span it lies in.
        rc.setProjection(m_projection.slice(-0.5f * g.z(), -2.0f * g.z()));
        // For a glare point at z = -10 the slice just set runs from 5 to 20.
        overlay->renderGlare(rc, *visible.light, g, visible.radius);
    }
    return Done;
}

void UniverseRenderer::renderSkyLayers()
{
    // Name order from the universe's map, then by draw order; insertion sort
    // keeps names in order for equal draw orders.
    m_skyLayers.clear();
    for (const auto& [name, layer] : m_universe->layers()) {
        if (layer && layer->isVisible()) {
            m_skyLayers.push_back(layer.get());
        }
    }
    // Only a strictly greater draw order moves a layer back. Layers A, B and C with orders 2, 1
    // and 2 come out as B, A, C, so A stays ahead of C as their names demand.
    for (std::size_t i = 1; i < m_skyLayers.size(); ++i) {
        SkyLayer* moving = m_skyLayers[i];
        std::size_t j = i;
        while (j > 0 && m_skyLayers[j - 1]->drawOrder() > moving->drawOrder()) {
            m_skyLayers[j] = m_skyLayers[j - 1];
            --j;
        }
        m_skyLayers[j] = moving;
    }
    for (SkyLayer* layer : m_skyLayers) {
        // Set before each layer, so that a layer which enables lighting does not affect the next
        // one.
        glDisable(GL_LIGHTING);
        layer->render(*m_renderContext, m_currentTime);
    }
}

void UniverseRenderer::refreshSceneKnowledge()
{
    // The learned data stay valid while the universe, its revision, the visualizer switch and the
    // number of entities are all unchanged. The switch counts because an entity without geometry
    // may be marked as never showing just because visualizers are off.
    const std::uint64_t revision = sceneRevision();
    const std::vector<CountedPtr<Entity>>& entities = m_universe->entityList();
    if (m_learnedUniverse == m_universe && m_sceneRevision == revision
        && m_learnedVisualizersVisible == m_visualizersVisible && m_unplaced.size() == entities.size()) {
        return;
    }
    m_lightEntities.clear();
    double particles = 0.0;
    for (const CountedPtr<Entity>& entity : entities) {
        if (entity->lightSource()) {
            m_lightEntities.push_back(entity.get());
        }
        particles += particleDemand(*entity);
    }
    // Learned with the scene, not per view, so that no system thins and
    // thickens as others come into view and leave it.
    m_particleShare = particleShare(particles, MaxSceneParticles);
    // Every entry starts as Unknown, so each entity is judged afresh after a change. Keeping old
    // entries could hide an entity that has just been given something to draw.
    m_unplaced.assign(entities.size(), UnplacedEntity());
    m_learnedUniverse = m_universe;
    m_sceneRevision = revision;
    m_learnedVisualizersVisible = m_visualizersVisible;
}

bool UniverseRenderer::stillUnplaced(
    const UnplacedEntity& unplaced, const Eigen::Vector3d& cameraPosition, float pixelSize) const
{
    // Unknown has to be judged again, and Always holds until the next refresh whatever the time or
    // camera. Only a Bounded entry needs the tests that follow.
    if (unplaced.kind != UnplacedEntity::Bounded) {
        return unplaced.kind == UnplacedEntity::Always;
    }
    const double t = m_currentTime;
    // Written as a negated range test so that a time that is not a number fails it and the entity
    // is judged again. The pixel size must match exactly, because the verdict was reached for that
    // resolution.
    if (!(t >= unplaced.bound.from && t <= unplaced.bound.to) || pixelSize != unplaced.pixelSize) {
        return false;
    }
    PositionBound bound = unplaced.bound;
    // The centre may move with another entity, so it is taken again at the present time, while the
    // radii of the bound stay valid for its whole time span.
    bound.center = bound.centerEntity ? bound.centerEntity->position(t) : Eigen::Vector3d::Zero();
    float nearest = 0.0f;
    float farthest = 0.0f;
    visualizerDistances(bound, cameraPosition, nearest, farthest);
    // If the entity was judged at distances 100 to 300, the stored range is 50 to 600. A camera
    // that now sees it at 60 to 400 can skip it; one that sees it at 40 to 400 cannot.
    return nearest >= unplaced.nearest && farthest <= unplaced.farthest;
}

bool UniverseRenderer::visualizersDrawNothing(
    const Entity& entity, const Eigen::Vector3d& cameraPosition, float pixelSize, UnplacedEntity& learned) const
{
    // Reset first, so that each early return leaves the entity to be judged again in the next
    // view. The return value speaks for this view alone; the learned entry is what later views may
    // rely on.
    learned.kind = UnplacedEntity::Unknown;
    if (!m_visualizersVisible || !entity.hasVisualizers()) {
        learned.kind = UnplacedEntity::Always;
        return true;
    }
    const double t = m_currentTime;
    PositionBound bound;
    bool bounded = false;
    float nearestDistance = 0.0f;
    float farthestDistance = 0.0f;
    double from = -std::numeric_limits<double>::infinity();
    double to = std::numeric_limits<double>::infinity();
    for (const auto& entry : *entity.visualizers()) {
        const Visualizer* visualizer = entry.second.get();
        if (!visualizer || !visualizer->isVisible() || !visualizer->geometry()) {
            continue;
        }
        if (!bounded) {
            // The bound is asked for only once a visualizer that could show is found, and then
            // shared by the rest. Without a bound nothing can be promised, so the entity is placed
            // in the ordinary way.
            if (!entity.positionBound(t, bound)) {
                return false;
            }
            // Without a body geometry no visualizer is moved toward the
            // camera: each is drawn at the entity's position, in the bound.
            visualizerDistances(bound, cameraPosition, nearestDistance, farthestDistance);
            from = bound.from;
            to = bound.to;
            bounded = true;
        }
        const Geometry* geometry = visualizer->geometry();
        if (!geometry->drawsNothingWithin(nearestDistance, farthestDistance, pixelSize, t)) {
            return false;
        }
        // The span starts as the single instant t; unless the geometry widens it, the verdict
        // holds for this time only. Intersecting the spans keeps the result within the times at
        // which every one of the visualizers draws nothing.
        double geometryFrom = t;
        double geometryTo = t;
        geometry->drawsNothingWithinSpan(t, geometryFrom, geometryTo);
        from = std::max(from, geometryFrom);
        to = std::min(to, geometryTo);
    }
    // No visualizer was visible with a geometry, so nothing depends on distance or time and the
    // entity can be skipped until the scene knowledge is refreshed.
    if (!bounded) {
        learned.kind = UnplacedEntity::Always;
        return true;
    }

    // Learned only when the visualizers would draw nothing over a wider
    // range of distances too, so that a moving camera keeps it a while.
    const float roomNearest = float(kUnplacedRoom) * nearestDistance;
    // With a room of 0.5 the nearest distance is halved and the farthest doubled: 100 to 300
    // becomes 50 to 600.
    const float roomFarthest = float(1.0 / kUnplacedRoom) * farthestDistance;
    for (const auto& entry : *entity.visualizers()) {
        const Visualizer* visualizer = entry.second.get();
        if (visualizer && visualizer->isVisible() && visualizer->geometry()
            && !visualizer->geometry()->drawsNothingWithin(roomNearest, roomFarthest, pixelSize, t)) {
            // Nothing shows at the present distances, but something might within the wider range.
            // The entity is skipped in this view and the entry stays Unknown, so the next view
            // judges it again.
            return true;
        }
    }
    learned.kind = UnplacedEntity::Bounded;
    learned.pixelSize = pixelSize;
    learned.nearest = roomNearest;
    learned.farthest = roomFarthest;
    learned.bound = bound;
    learned.bound.from = from;
    learned.bound.to = to;
    return true;
}

void UniverseRenderer::addVisibleItem(Entity* entity, Geometry* geometry, const Eigen::Vector3d& position,
    const Eigen::Vector3d& cameraRelative, const Eigen::Vector3f& cameraSpace, const Eigen::Quaternionf& orientation,
    float k)
{
    // The radius feeds the depth interval here, and later the choice of lights, the eclipse test
    // and the bounds of the shadow map.
    const float radius = geometry->boundingSphereRadius();
    // The camera position in the geometry's frame.
    const Eigen::Vector3f cameraInModel = -(orientation.conjugate() * cameraRelative.cast<float>());
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    // False means the item has no depth interval to be drawn in, and it joins neither list.
    if (!itemDepthInterval(geometry->depthSpanPolicy(), geometry->nearPlaneDistance(cameraInModel), radius,
            cameraSpace.z(), k, nearDistance, farDistance)) {
        return;
    }

    VisibleItem item;
    item.entity = entity;
    item.geometry = geometry;
    item.position = position;
    item.cameraRelativePosition = cameraRelative;
    item.orientation = orientation;
    item.nearDistance = nearDistance;
    item.farDistance = farDistance;
    item.boundingRadius = radius;
    // Such items are marked rather than dropped. drawItem skips them, but renderSpanShadowMap
    // still draws them, since a body outside the view can throw its shadow into it.
    item.outsideFrustum = !m_frustum.intersectsSphere(cameraSpace, radius);
    // Splittable items are kept apart because they are drawn again in each span they reach into,
    // while the others belong to the single span that counts them.
    if (geometry->depthSpanPolicy() == Geometry::SplitAcrossSpans) {
        m_splittableItems.push_back(item);
    } else {
        m_items.push_back(item);
    }
}

void UniverseRenderer::renderSpan(const DepthSpan& span)
{
    // A span without items of its own is still worked through when splittable items exist, since
    // one of them may cross it.
    if (span.itemCount == 0 && m_splittableItems.empty()) {
        return;
    }
    ViewProjection slice = m_projection;
    if (!spanProjection(span, slice)) {
        return;
    }

    // Made before the span's projection is set, because the shadow pass binds another framebuffer
    // and loads its own matrices. It restores the target, viewport and depth slot before it
    // returns.
    const bool shadowMapMade = m_shadowsEnabled && renderSpanShadowMap(span);

    RenderContext& rc = *m_renderContext;
    rc.setProjection(slice);
    TextureMap* environmentMap
        = m_environmentMaps && !m_environmentMaps->empty() ? m_environmentMaps->front().texture.get() : nullptr;

    // The first pass visits every item, the second only those that are not opaque, so translucent
    // parts can be drawn over everything solid in the same span. The geometry learns the pass from
    // the render context.
    for (int pass = 0; pass < 2; ++pass) {
        rc.setRenderPass(pass);
        for (std::uint32_t n = 0; n < span.itemCount; ++n) {
            // A span names its highest index and a count. With lastItem 7 and itemCount 3 the
            // items are 7, 6 and 5.
            const VisibleItem& item = m_items[span.lastItem - n];
            if (pass == 1 && item.geometry->isOpaque()) {
                continue;
            }
            // The counts are set anew for every item, so shadows found for one body do not carry
            // over to the next. drawItem raises the eclipse and ring counts again when its item is
            // shadowed.
            rc.setShadowMapCount(shadowMapMade && item.geometry->isShadowReceiver() ? 1 : 0);
            rc.setOmniShadowMapCount(0);
            rc.setEclipseShadowCount(0);
            rc.setRingShadowCount(0);
            rc.setEnvironmentMap(environmentMap);
            drawItem(item);
        }
        rc.setShadowMapCount(0);
        rc.setOmniShadowMapCount(0);

        for (auto item = m_splittableItems.rbegin(); item != m_splittableItems.rend(); ++item) {
            if (pass == 1 && item->geometry->isOpaque()) {
                continue;
            }
            // An item reaching from 50 to 200 is drawn both in a span from 10 to 100 and in one
            // from 100 to 1000, each slice clipping away the other's part. Merely touching a
            // span's edge does not count as overlap.
            if (span.far > item->nearDistance && item->farDistance > span.near) {
                drawItem(*item);
            }
        }
    }
}

bool UniverseRenderer::spanProjection(const DepthSpan& span, ViewProjection& slice) const
{
    // A span from 0.5 to 2000 in a projection from 1 to 1000 becomes a slice from 1 to 1000.001.
    // When nothing is left after clamping, the result is false and the slice is not touched.
    const float nearDistance = std::max(span.near, m_projection.near());
    const float farDistance = std::min(span.far, m_projection.far());
    if (nearDistance >= farDistance) {
        return false;
    }
    slice = m_projection.slice(nearDistance, farDistance * kSpanFarMargin);
    return true;
}

void UniverseRenderer::drawItem(const VisibleItem& item)
{
    if (item.outsideFrustum) {
        return;
    }
    RenderContext& rc = *m_renderContext;
    // The item's distance as its translation below leaves it in the model-view.
    const Eigen::Vector3f translation = item.cameraRelativePosition.cast<float>();
    const Eigen::Vector4f eye = rc.modelview() * Eigen::Vector4f(translation.x(), translation.y(), translation.z(), 1.0f);
    // The last chance to skip an item, taken before any lights or shadows are worked out for it.
    if (item.geometry->drawsNothing(rc, eye.head<3>().norm(), m_currentTime)) {
        return;
    }
    // The translation is rotated in double precision and handed over separately, next to the
    // single-precision one that goes into the model-view below.
    const Eigen::Matrix3d cameraRotation = rc.modelview().topLeftCorner<3, 3>().cast<double>();
    rc.setModelTranslation(cameraRotation * item.cameraRelativePosition);
    // Lights come before eclipse shadows: inside an umbra setEclipseShadows overwrites light 0
    // with a black one, and the reverse order would light the body again.
    setItemLights(item);
    // Before the item's own transform: a light set here is in view axes.
    if (m_eclipseShadowsEnabled && (item.geometry->isShadowReceiver() || item.geometry->isEllipsoidal())) {
        setEclipseShadows(item);
    }

    // Translation first, then rotation, so the geometry turns about its own centre. The pop
    // restores the bare camera rotation that the next item's calculations read from the
    // model-view.
    rc.pushModelView();
    rc.translateModelView(translation);
    rc.rotateModelView(item.orientation);
    item.geometry->render(rc, m_currentTime);
    rc.popModelView();
}

void UniverseRenderer::setItemLights(const VisibleItem& item)
{
    if (m_lights.empty()) {
        return;
    }
    std::array<RenderLight, LightingEnvironment::MaxLights> slots;
    // Lights are chosen for each item from its position and radius, so two bodies in one view may
    // be lit by different sets. The active count follows the selection, so slots filled for an
    // earlier item are ignored.
    const std::uint32_t count = selectItemLights(m_visibleLights, item.position, item.boundingRadius, slots);
    for (std::uint32_t slot = 0; slot < count; ++slot) {
        m_renderContext->setLight(slot, slots[slot]);
    }
    m_renderContext->setActiveLightCount(count);
}


bool UniverseRenderer::shadowsSupported() const
{
    return Framebuffer::supported() && m_renderContext && m_renderContext->isGlslContext();
}

bool UniverseRenderer::initializeShadowMaps(int size, int count)
{
    // These checks and the clamping of count come before the old buffers are released, so a call
    // refused here leaves existing shadow maps working.
    if (!m_renderContext) {
        debugLog("UniverseRenderer::initializeShadowMaps() called before initializeGraphics()");
        return false;
    }
    if (!shadowsSupported()) {
        debugLog("Shadows not supported by graphic hardware and/or drivers.");
        return false;
    }
    if (count > MaxShadowMaps) {
        debugLog("Too many shadow maps requested. Using limit of %d", MaxShadowMaps);
        count = MaxShadowMaps;
    }
    size = std::min(size, GLCapabilities::current().maxTextureSize);
    // Shadows are off after this call even when it succeeds, and setShadowsEnabled has to turn
    // them on. It accepts that only once a valid buffer exists.
    m_shadowsEnabled = false;
    m_shadowFramebuffers.clear();
    m_blurFramebuffer = nullptr;

    // Variance maps store their values in colour and are blurred afterwards, so they need float
    // colour targets and a second buffer of the same size to blur through. The other techniques
    // need depth only.
    const bool variance = m_renderContext->shadowTechnique() == RenderContext::VarianceShadowMaps;
    if (variance) {
        m_blurFramebuffer = Framebuffer::createFramebuffer(size, size, TextureMap::RGBA32F, TextureMap::Depth24);
        if (!m_blurFramebuffer) {
            debugLog("Failed to create shadow buffer %d. Shadows not enabled.", 0);
            return false;
        }
    }
    for (int i = 0; i < count; ++i) {
        CountedPtr<Framebuffer> framebuffer = variance
            ? Framebuffer::createFramebuffer(size, size, TextureMap::RGBA32F, TextureMap::Depth24)
            : Framebuffer::createDepthFramebuffer(size, size, TextureMap::Depth24);
        // All or nothing: if one buffer fails, those already made are released too, so a non-empty
        // list means that the whole request was met.
        if (!framebuffer) {
            debugLog("Failed to create shadow buffer %d. Shadows not enabled.", i);
            m_shadowFramebuffers.clear();
            m_blurFramebuffer = nullptr;
            return false;
        }
        m_shadowFramebuffers.push_back(framebuffer);
    }
    debugLog("Created %d %dx%d shadow buffer(s) for UniverseRenderer.", count, size, size);
    return true;
}

void UniverseRenderer::setShadowsEnabled(bool enabled)
{
    // Without a valid shadow buffer the request is ignored and the flag keeps its value, for
    // switching off as well as on.
    if (!m_shadowFramebuffers.empty() && m_shadowFramebuffers.front()->isValid()) {
        m_shadowsEnabled = enabled;
    }
}

int UniverseRenderer::renderCubeMap(const EnvironmentMapList* environmentMaps, const Eigen::Vector3d& cameraPosition,
    CubeMapFramebuffer* cube, double nearDistance, double farDistance, const Eigen::Quaterniond& cameraOrientation)
{
    // There is nothing to draw without a cube, but the caller still learns whether a view set is
    // open.
    if (!cube) {
        return m_universe ? int(Done) : int(NoViewSetOpen);
    }
    const int size = cube->size();
    const Eigen::Vector4i viewport(0, 0, size, size);
    glViewport(0, 0, size, size);
    // A right angle with aspect 1 makes each face cover one sixth of the directions around the
    // camera, so the six images meet at their edges.
    const ViewProjection projection = ViewProjection::createMirroredPerspective(
        float(EIGEN_PI / 2.0), 1.0f, float(nearDistance), float(farDistance));

    int status = Done;
    for (int i = 0; i < 6; ++i) {
        Framebuffer* face = cube->face(i);
        if (!face) {
            continue;
        }
        face->bind();
        // glClear obeys the depth mask, so depth writes have to be on or the face would keep its
        // old depths.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The face's turn is applied in the camera's own frame, so the whole cube follows the
        // camera orientation. The face is passed as target so that a shadow pass within the view
        // can bind it again.
        status = renderView(environmentMaps, cameraPosition, cameraOrientation * CubeFaceRotations[std::size_t(i)],
            projection, viewport, face);
        // Stops at the first failure and returns its status; faces drawn before it keep their
        // images.
        if (status != Done) {
            break;
        }
    }
    Framebuffer::unbind();
    return status;
}

bool UniverseRenderer::renderSpanShadowMap(const DepthSpan& span)
{
    // Only the first visible light throws a mapped shadow, and only when it is distant.
    if (m_visibleLights.empty() || m_visibleLights.front().light->type() != LightSource::DistantLight) {
        return false;
    }
    if (!m_shadowsEnabled || !Framebuffer::supported() || m_shadowFramebuffers.empty()
        || !m_shadowFramebuffers.front()->isValid() || span.itemCount == 0) {
        return false;
    }

    // Ellipsoidal bodies shadow each other through eclipse shadows; a map is
    // only worth making for another kind of caster.
    BoundingSphere bounds;
    bool meshCaster = false;
    for (std::uint32_t n = 0; n < span.itemCount; ++n) {
        const VisibleItem& item = m_items[span.lastItem - n];
        const Geometry& geometry = *item.geometry;
        if (!geometry.isShadowCaster() && !geometry.isShadowReceiver()) {
            continue;
        }
        // Receivers widen the bounds without making a map worthwhile on their own. They have to
        // lie within the bounds, since a receiver outside the mapped region would find no depths
        // to compare with.
        meshCaster = meshCaster || (geometry.isShadowCaster() && !geometry.isEllipsoidal());
        bounds = mergeSpheres(bounds, { item.cameraRelativePosition.cast<float>(), item.boundingRadius, false });
    }
    if (!meshCaster || bounds.empty) {
        return false;
    }

    RenderContext& rc = *m_renderContext;
    const bool depthMaps = rc.shadowTechnique() != RenderContext::VarianceShadowMaps;
    // Called directly instead of through setDepthRange, which would overwrite the recorded slot
    // that is restored further down.
    glDepthRange(0.0, 1.0);
    glDisable(GL_BLEND);
    // Depth maps record the faces turned away from the light. The lit faces then lie clearly in
    // front of the stored depth, which avoids speckles from surfaces shadowing themselves.
    if (depthMaps) {
        glCullFace(GL_FRONT);
    }

    const Eigen::Vector3f c = bounds.center;
    // A unit vector from the centre of the bounds toward the light. Both ends are relative to the
    // camera and in world axes, so their difference does not depend on where the camera is.
    const Eigen::Vector3f d
        = (m_visibleLights.front().cameraRelativePosition.cast<float>() - c).normalized();
    Framebuffer& shadowMap = *m_shadowFramebuffers.front();
    // Has to be computed before beginShadowPass, which replaces the model-view with the light's.
    // Here it still holds the camera rotation that the items are later drawn with.
    const Eigen::Matrix4f toCenter = eyeToShadowCenter(c, rc.modelview());
    const ShadowPass pass = beginShadowPass(shadowMap, d, bounds.radius);

    for (std::uint32_t n = 0; n < span.itemCount; ++n) {
        const VisibleItem& item = m_items[span.lastItem - n];
        const Geometry& geometry = *item.geometry;
        // Ellipsoidal bodies stay out of the map even though they may have widened its bounds,
        // since their shadows come from the eclipse volumes. Items that only receive are drawn as
        // well.
        if ((!geometry.isShadowCaster() && !geometry.isShadowReceiver()) || geometry.isEllipsoidal()) {
            continue;
        }
        rc.pushModelView();
        // Positions are taken relative to the centre of the bounds, about which the shadow pass
        // sets up its view.
        rc.translateModelView(item.cameraRelativePosition.cast<float>() - c);
        rc.rotateModelView(item.orientation);
        item.geometry->renderShadow(rc, m_currentTime);
        rc.popModelView();
    }
    // Balances the two pushes in beginShadowPass and brings back the camera's matrices.
    rc.popProjection();
    rc.popModelView();

    if (!depthMaps) {
        rc.disableCustomShader();
        blurShadowMap(shadowMap);
    }

    // A null target stands for the default framebuffer. Without this step the rest of the span
    // would be drawn into the shadow map.
    if (m_targetFramebuffer) {
        m_targetFramebuffer->bind();
    } else {
        Framebuffer::unbind();
    }
    // Undoes what the depth-only path changed. The variance path leaves the colour mask and the
    // culled side alone, so it has nothing to restore here.
    if (depthMaps) {
        glColorMask(m_colorMask[0], m_colorMask[1], m_colorMask[2], m_colorMask[3]);
        glCullFace(GL_BACK);
    }
    glDepthRange(m_depthRangeNear, m_depthRangeFar);
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);

    // Read from right to left: a point is first taken to the centre of the bounds and then through
    // the pass's view or shadow matrix, matching how the casters were drawn relative to that
    // centre.
    rc.setShadowMapMatrices(0, pass.view * toCenter, pass.shadow * toCenter);
    rc.setShadowMapTexture(0, shadowMap.glFramebuffer());
    return true;
}

ShadowPass UniverseRenderer::beginShadowPass(Framebuffer& framebuffer, const Eigen::Vector3f& d, float r)
{
    RenderContext& rc = *m_renderContext;
    // Both stacks are pushed before the validity test, so the caller can pop them in every case.
    // An invalid framebuffer yields identity matrices and is not bound.
    rc.pushProjection();
    rc.pushModelView();
    if (!framebuffer.isValid()) {
        return { m_projection, Eigen::Matrix4f::Identity(), Eigen::Matrix4f::Identity() };
    }
    framebuffer.bind();
    const bool variance = rc.shadowTechnique() == RenderContext::VarianceShadowMaps;
    if (variance) {
        rc.setCustomShader(ShaderComposer::cameraDistanceProgram(ShaderComposer::MomentsDistance));
    }
    const ShadowPass pass = shadowPassFor(rc.shadowTechnique(), d, r);
    // Depth writes may still be off after a translucent item of an earlier span, and then glClear
    // would leave the old depths in the map.
    glDepthMask(GL_TRUE);
    if (variance) {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        // A depth-only target: nothing but depth is written.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    rc.setProjection(pass.projection);
    rc.setModelView(pass.view);
    // The whole buffer is used, whatever the size of the view; the caller puts the view's own
    // viewport back afterwards.
    glViewport(0, 0, framebuffer.width(), framebuffer.height());
    glDepthRange(0.0, 1.0);
    return pass;
}

void UniverseRenderer::blurShadowMap(Framebuffer& shadowMap)
{
    GLShaderProgram* program = ShaderComposer::blurProgram();
    // Without the program or the second buffer the map stays as it was drawn, with unblurred
    // shadow edges.
    if (!program || !m_blurFramebuffer || !m_blurFramebuffer->isValid()) {
        return;
    }
    RenderContext& rc = *m_renderContext;
    rc.setCustomShader(program);
    rc.validateState();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    rc.pushModelView();
    rc.setModelView(Eigen::Matrix4f::Identity());
    rc.pushProjection();
    // A unit square seen through a unit orthographic box covers the target exactly, and the quad's
    // z of -0.5 lies midway between the near plane at 0 and the far plane at 1.
    rc.setProjection(ViewProjection::createOrthographic(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f));

    // Computed at the first blur and kept, as the weights do not depend on the map.
    static const std::array<float, 3> weights = shadowBlurWeights();
    program->setUniformInt("textureBase", 0);
    program->setUniformInt("textureWidth", shadowMap.width());
    program->setUniformInt("textureHeight", shadowMap.height());
    program->setUniformFloatArray("weight", 3, weights.data());

    const auto drawQuad = [] {
        glBegin(GL_QUADS);
        const float corners[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
        for (const auto& corner : corners) {
            glTexCoord2f(corner[0], corner[1]);
            glVertex3f(corner[0], corner[1], -0.5f);
        }
        glEnd();
    };
    // Vertically into the blur target, then horizontally back.
    struct BlurPass {
        Framebuffer* target;
        Framebuffer* source;
    };
    // Two passes are needed because a texture cannot be read while it is being drawn to. The
    // second writes into the shadow map again, so the caller finds the blurred result in the
    // buffer it passed in.
    const BlurPass passes[] = { { m_blurFramebuffer.get(), &shadowMap }, { &shadowMap, m_blurFramebuffer.get() } };
    glActiveTexture(GL_TEXTURE0);
    for (int i = 0; i < 2; ++i) {
        program->setUniformInt("pass", i);
        passes[i].target->bind();
        glBindTexture(GL_TEXTURE_2D, passes[i].source->colorTexture()->handle());
        glClear(GL_COLOR_BUFFER_BIT);
        drawQuad();
        glBindTexture(GL_TEXTURE_2D, 0);
        Framebuffer::unbind();
    }

    rc.disableCustomShader();
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    rc.popProjection();
    rc.popModelView();
}

void UniverseRenderer::setEclipseShadows(const VisibleItem& item)
{
    RenderContext& rc = *m_renderContext;
    // The search leaves its results in the volume set, where the lines below read them, so they
    // hold for this item only.
    if (!m_shadowVolumes->findShadows(item.entity, item.position, item.boundingRadius)) {
        return;
    }
    // Deep in shadow no volumes need shading: light 0 is replaced by a black one and the body gets
    // no direct light from it. The eclipse count stays at the zero that renderSpan set.
    if (m_shadowVolumes->receiverInUmbra()) {
        if (!m_visibleLights.empty()) {
            RenderLight dark;
            dark.kind = DistantLight;
            dark.position = m_visibleLights.front().cameraRelativePosition.cast<float>();
            dark.color = Spectrum::Black();
            dark.attenuation = 1.0f;
            rc.setLight(0, dark);
        }
        return;
    }

    std::uint32_t count = 0;
    for (const FoundShadow& shadow : m_shadowVolumes->found()) {
        // Shadows beyond the limit of the lighting environment are dropped in the order in which
        // they were found.
        if (count == LightingEnvironment::MaxEclipseShadows) {
            break;
        }
        // Occluder at 110, item at 100 and item 5 from the camera gives 110 - 100 + 5 = 15. Going
        // through the item's own camera-relative position carries over any shift it was given for
        // drawing.
        const Eigen::Vector3f occluderEye
            = (shadow.occluderPosition - item.position + item.cameraRelativePosition).cast<float>();
        const Geometry* geometry = shadow.occluder->geometry();
        // An occluder with a semi-axis of zero is flat, and its shadow is shaded from a ring
        // texture instead of as a cone. It takes no eclipse slot, because count is left alone.
        if (geometry->ellipsoid().semiAxes().minCoeff() <= 0.0) {
            setRingShadow(shadow, occluderEye);
            continue;
        }
        rc.setEclipseShadow(count,
            eclipseShadowMatrix(shadow.shadowFrame, shadow.direction, occluderEye, rc.cameraOrientation()),
            shadow.umbraSlope, shadow.penumbraSlope);
        ++count;
    }
    rc.setEclipseShadowCount(count);
}

bool UniverseRenderer::setRingShadow(const FoundShadow& shadow, const Eigen::Vector3f& occluderEye)
{
    // A flat occluder need not be rings, so the type is checked; anything else throws no shadow
    // here.
    auto* rings = dynamic_cast<PlanetaryRings*>(shadow.occluder->geometry());
    // Rings without width would divide by zero in the shading.
    if (!rings || !(rings->outerRadius() > 0.0f) || !(rings->innerRadius() < rings->outerRadius())) {
        return false;
    }
    TextureMap* texture = rings->texture();
    // Requests the texture if it is not loaded yet and stamps its use. Until a GL texture exists
    // the rings throw no shadow, and the body is drawn without waiting.
    if (!texture || !texture->makeResident()) {
        return false;
    }
    RenderContext& rc = *m_renderContext;
    // There is a single ring slot, so when several rings shade one item, the last one found is
    // kept. The radius ratio tells the shading where the hole begins: radii of 1 and 2 give 0.5.
    rc.setRingShadow(0, ringShadowMatrix(shadow.shadowFrame, shadow.direction, occluderEye, rc.cameraOrientation()),
        rings->innerRadius() / rings->outerRadius());
    rc.setRingShadowTexture(0, texture);
    rc.setRingShadowCount(1);

    // Beyond the rings' edges their texture throws no shadow.
    GLint bound = 0;
    // The texture is bound only to change its parameters. The previous binding is put back
    // afterwards, so that whatever was bound on this unit stays bound.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture->handle());
    const GLfloat transparent[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, transparent);
    // The parameter belongs to the texture object and outlasts this binding. Only the S direction
    // is changed.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    return true;
}

} // namespace tavril
