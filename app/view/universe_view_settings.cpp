/*
 * Carries changed simulation settings into the running view. connectSettings ties the change
 * signals to slots, and a slot hands its value on to a named sky layer, to the renderer, to a
 * class-wide switch of a geometry type, or to bodies looked up by name. A slot whose layer, globe
 * or catalog is absent returns without a change. The antialiasing slot only stores its value, and
 * the slots for pause state, stereo mode and ambient light visibility have empty bodies.
 */
#include "app/view/universe_view.h"

#include "app/catalog/universe_catalog.h"
#include "app/shell/stored_settings.h"
#include "app/textures/multi_wms_tiled_map.h"
#include "app/textures/network_texture_loader.h"
#include "app/units/measurement_units.h"
#include "app/view/map_layer.h"
#include "tavril/geometry/planet_grid_layer.h"
#include "tavril/geometry/stars_layer.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/render/spectrum.h"
#include "tavril/render/universe_renderer.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/sky_layer.h"
#include "tavril/scene/universe.h"
#include "tavril/scene/visualizer.h"
#include "tavril/visualizers/feature_label_set_geometry.h"
#include "tavril/visualizers/observation_label_set_geometry.h"

#include <QOpenGLContext>

#include <cstdio>

using namespace tavril;

namespace {

// Stars at this magnitude or brighter limit are not worth a layer.
constexpr double kHiddenStarsMagnitude = 4.0;
constexpr float kGaussianSpikeBrightness = 0.3f;
// The Earth's stacked map: local level 0, the month's images down to level 6,
// the global mosaic down to level 12.
constexpr int kEarthMonthLevelCount = 7;
// A count includes level 0, so it is one more than the deepest level: 13 for levels 0 to 12, as 7
// is for levels 0 to 6.
constexpr int kEarthMosaicLevelCount = 13;
constexpr int kEarthTileSize = 480;
// The Earth's grid is faint: it guides without hiding the map.
constexpr float kEarthGridOpacity = 0.33f;
// The key the grid is both set and removed under; the two calls must use the same one, or
// switching off would leave the grid on the globe.
const char* const kEarthGridLayer = "grid";

// Looked up in the catalog by exact match, so an entry must be spelled as the catalog spells it.
const char* const kOrbitBodies[]
    = { "Mercury", "Venus", "Earth", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune", "Moon" };

} // namespace

// Connecting runs no slot: a slot first runs at the next change signal, and values already set are
// not sent here. Call it once per view, since a second call would connect each pair again and run
// each slot twice per change.
void UniverseView::connectSettings()
{
    SimulationSettings* s = m_settings;
    connect(s, &SimulationSettings::milkyWayVisibilityChanged, this, &UniverseView::onMilkyWayVisibilityChanged);
    connect(s, &SimulationSettings::cloudsVisibilityChanged, this, &UniverseView::onCloudsVisibilityChanged);
    connect(s, &SimulationSettings::atmospheresVisibilityChanged, this, &UniverseView::onAtmospheresVisibilityChanged);
    connect(s, &SimulationSettings::eclipseShadowsVisibilityChanged, this,
        &UniverseView::onEclipseShadowsVisibilityChanged);
    connect(s, &SimulationSettings::shadowsVisibilityChanged, this, &UniverseView::onShadowsVisibilityChanged);
    connect(
        s, &SimulationSettings::ambientLightVisibilityChanged, this, &UniverseView::onAmbientLightVisibilityChanged);
    connect(s, &SimulationSettings::pauseStateChanged, this, &UniverseView::onPauseStateChanged);
    connect(s, &SimulationSettings::earthMapMonthChanged, this, &UniverseView::onEarthMapMonthChanged);
    connect(s, &SimulationSettings::antialiasingSamplesChanged, this, &UniverseView::onAliasingSamplesChanged);
    connect(s, &SimulationSettings::limitingMagnitudeChanged, this, &UniverseView::onLimitingMagnitudeChanged);
    connect(s, &SimulationSettings::ambientLightMagnitudeChanged, this, &UniverseView::onAmbientLightMagnitudeChanged);
    connect(s, &SimulationSettings::starStyleChanged, this, &UniverseView::onStarStyleChanged);
    connect(s, &SimulationSettings::stereoModeChanged, this, &UniverseView::onStereoModeChanged);
    connect(
        s, &SimulationSettings::planetOrbitsVisibilityChanged, this, &UniverseView::onPlanetOrbitsVisibilityChanged);
    connect(s, &SimulationSettings::equatorialGridVisibilityChanged, this,
        &UniverseView::onEquatorialGridVisibilityChanged);
    connect(s, &SimulationSettings::eclipticVisibilityChanged, this, &UniverseView::onEclipticVisibilityChanged);
    connect(s, &SimulationSettings::infoTextVisibilityChanged, this, &UniverseView::setInfoText);
    connect(s, &SimulationSettings::labelsVisibilityChanged, this, &UniverseView::onLabelsVisibilityChanged);
    connect(
        s, &SimulationSettings::latLongLabelsVisibilityChanged, this, &UniverseView::onLatLongLabelsVisibilityChanged);
    connect(
        s, &SimulationSettings::surfaceLabelsVisibilityChanged, this, &UniverseView::onSurfaceLabelsVisibilityChanged);
    connect(s, &SimulationSettings::observationLabelsVisibilityChanged, this,
        &UniverseView::onObservationLabelsVisibilityChanged);
    connect(s, &SimulationSettings::constellationFiguresVisibilityChanged, this,
        &UniverseView::onConstellationFigureVisibilityChanged);
    connect(s, &SimulationSettings::constellationNamesVisibilityChanged, this,
        &UniverseView::onConstellationNameVisibilityChanged);
    connect(s, &SimulationSettings::starNamesVisibilityChanged, this, &UniverseView::onStarNamesVisibilityChanged);
}

// The name is the layer's key in the universe. A name without a layer is passed over silently, so
// a misspelled key shows up only as a switch that does nothing.
void UniverseView::setSkyLayerVisible(const char* name, bool visible)
{
    if (SkyLayer* layer = m_universe->layer(name)) {
        layer->setVisible(visible);
    }
}

void UniverseView::onEquatorialGridVisibilityChanged(bool visible)
{
    setSkyLayerVisible("equatorial grid", visible);
}

void UniverseView::onEclipticVisibilityChanged(bool visible)
{
    setSkyLayerVisible("ecliptic", visible);
}

void UniverseView::onMilkyWayVisibilityChanged(bool visible)
{
    setSkyLayerVisible("milky way", visible);
}

void UniverseView::onConstellationFigureVisibilityChanged(bool visible)
{
    setSkyLayerVisible("constellation figures", visible);
}

void UniverseView::onConstellationNameVisibilityChanged(bool visible)
{
    setSkyLayerVisible("constellation names", visible);
}

void UniverseView::onStarNamesVisibilityChanged(bool visible)
{
    setSkyLayerVisible("star names", visible);
}

void UniverseView::onLimitingMagnitudeChanged(double magnitude)
{
    // The cast gives null both for a missing layer and for one of another type, so the single test
    // below covers the two cases.
    auto* stars = dynamic_cast<StarsLayer*>(m_universe->layer("stars"));
    // Compared as the layer stores it: a double such as 4.1 never equals its float.
    if (!stars || stars->limitingMagnitude() == float(magnitude)) {
        return;
    }
    stars->setLimitingMagnitude(float(magnitude));
    // The limit itself counts as hidden: 4.0 switches the layer off, 4.1 switches it on.
    // Visibility is set only here, after the early return, so an unchanged limit leaves it as it
    // was.
    stars->setVisible(magnitude > kHiddenStarsMagnitude);
    // Whatever changed it (the [ and ] keys, the settings slider, a script),
    // the status line shows the limit the sky is now drawn to.
    setStatusMessage(tr("Limiting magnitude %1").arg(formatFixed(magnitude, 1)));
}

void UniverseView::onStarStyleChanged(SimulationSettings::StarStyle style)
{
    auto* stars = dynamic_cast<StarsLayer*>(m_universe->layer("stars"));
    if (!stars) {
        return;
    }
    switch (style) {
    // The spike brightness can stay as it is here, because both Gaussian cases set their own.
    case SimulationSettings::Points:
        stars->setStyle(0);
        break;
    case SimulationSettings::Gaussian:
        stars->setStyle(1);
        // Both Gaussian styles are layer style 1 and differ only in spike brightness. Without this
        // reset, a change from GaussianWithSpikes to Gaussian would keep the spikes at 0.3.
        stars->setSpikeBrightness(0.0f);
        break;
    case SimulationSettings::GaussianWithSpikes:
        stars->setStyle(1);
        stars->setSpikeBrightness(kGaussianSpikeBrightness);
        break;
    }
}

void UniverseView::onAmbientLightMagnitudeChanged(double brightness)
{
    const float value = float(brightness);
    // Red stands for all three channels, since this slot sets them equal. The comparison is made
    // in float, the type the value is set with, so that rounding from double does not make an
    // equal value look new.
    if (m_renderer->ambientLight().red() != value) {
        m_renderer->setAmbientLight(Spectrum(value, value, value));
    }
}

void UniverseView::onAmbientLightVisibilityChanged(bool /*visible*/)
{
    // The ambient light follows its magnitude alone.
}

void UniverseView::onShadowsVisibilityChanged(bool visible)
{
    // The graphics setup below needs a current OpenGL context on this thread; without one the
    // change is not passed to the renderer.
    if (!QOpenGLContext::currentContext()) {
        return;
    }
    // Initialization comes first, and the shadow switch is touched only when it succeeds.
    if (m_renderer->initializeGraphics()) {
        m_renderer->setShadowsEnabled(visible);
    } else {
        std::fputs("Changing shadow visibility failed because OpenGL couldn't be initialized.\n", stdout);
        // Flushed at once, because stdout may be buffered when it goes to a pipe or a file.
        std::fflush(stdout);
    }
}

void UniverseView::onEclipseShadowsVisibilityChanged(bool visible)
{
    m_renderer->setEclipseShadowsEnabled(visible);
}

void UniverseView::onCloudsVisibilityChanged(bool visible)
{
    // A class-wide switch, so no body has to be looked up; the atmosphere and grid label slots
    // below work the same way.
    WorldGeometry::setCloudsVisible(visible);
}

void UniverseView::onAtmospheresVisibilityChanged(bool visible)
{
    WorldGeometry::setAtmospheresVisible(visible);
}

void UniverseView::onLatLongLabelsVisibilityChanged(bool visible)
{
    PlanetGridLayer::setLabelsVisible(visible);
}

void UniverseView::onSurfaceLabelsVisibilityChanged(bool visible)
{
    // On and off are expressed as opacity 1 and 0 for the whole class, so this overwrites any
    // other global opacity set before.
    FeatureLabelSetGeometry::setGlobalOpacity(visible ? 1.0f : 0.0f);
}

void UniverseView::onObservationLabelsVisibilityChanged(bool visible)
{
    ObservationLabelSetGeometry::setGlobalOpacity(visible ? 1.0f : 0.0f);
}

void UniverseView::onPlanetographicGridVisibilityChanged(bool visible)
{
    // Searched in the universe and not in the catalog, so the grid can be switched while m_catalog
    // is null. An Earth whose geometry is not a WorldGeometry is left alone.
    Entity* earth = m_universe->findEntity("Earth");
    auto* globe = earth ? dynamic_cast<WorldGeometry*>(earth->geometry()) : nullptr;
    if (!globe) {
        return;
    }
    if (visible) {
        const auto grid = makeCounted<PlanetGridLayer>();
        grid->setVisible(true);
        grid->setOpacity(kEarthGridOpacity);
        // The local pointer gives up its reference at the end of this block; from then on the
        // layer lives by the globe's hold on it.
        globe->setLayer(kEarthGridLayer, grid.get());
    } else {
        globe->removeLayer(kEarthGridLayer);
    }
}

// Walks all catalog names and switches the visualizer tagged "label" where a body has one. It acts
// on labels attached at the time of the call; one attached later is not reached by it.
void UniverseView::onLabelsVisibilityChanged(bool visible)
{
    if (!m_catalog) {
        return;
    }
    for (const QString& name : m_catalog->names()) {
        Entity* body = m_catalog->find(name, UniverseCatalog::ExactMatch);
        if (Visualizer* label = body ? body->visualizer("label") : nullptr) {
            label->setVisible(visible);
        }
    }
}

void UniverseView::onPlanetOrbitsVisibilityChanged(bool visible)
{
    if (!m_catalog) {
        return;
    }
    // Showing and clearing run over the same fixed list, so this loop leaves the plots of bodies
    // outside it alone. The catalog info is needed only for plotting.
    for (const char* name : kOrbitBodies) {
        const QString bodyName = QLatin1String(name);
        Entity* body = m_catalog->find(bodyName, UniverseCatalog::ExactMatch);
        if (visible) {
            plotTrajectory(body, m_catalog->findInfo(bodyName));
        } else {
            clearTrajectoryPlots(body);
        }
    }
}

void UniverseView::onEarthMapMonthChanged(int month)
{
    Entity* earth = m_catalog ? m_catalog->find(QStringLiteral("Earth"), UniverseCatalog::ExactMatch) : nullptr;
    auto* globe = earth ? dynamic_cast<WorldGeometry*>(earth->geometry()) : nullptr;
    // A base map the catalog chose otherwise stays.
    if (!globe || !dynamic_cast<MultiWMSTiledMap*>(globe->tiledBaseMap())) {
        return;
    }
    const QString layer = earthMonthLayerName(month);
    // The layer name is filled in before the second part is joined on. QString::arg replaces every
    // occurrence of the lowest placeholder, so on the joined text it would also take the %1 meant
    // for later. For a layer named L the pattern becomes textures/earth/L_%1_%2_%3.jpg, with its
    // three placeholders intact.
    auto map = makeCounted<MultiWMSTiledMap>(m_textureLoader.get(),
        QStringLiteral("textures/earth/%1").arg(layer) + QStringLiteral("_%1_%2_%3.jpg"), layer, kEarthMonthLevelCount,
        earthMosaicLayerName(), kEarthMosaicLevelCount, kEarthTileSize);
    globe->setBaseMap(map.get());
}

void UniverseView::onAliasingSamplesChanged(int samples)
{
    // The sample count is only written to the stored settings; nothing in the renderer is changed
    // by this slot.
    storeSetting(QStringLiteral("AntialiasingSamples"), antialiasingSampleCount(samples), this);
}

void UniverseView::onPauseStateChanged(bool /*paused*/)
{
    // The tick reads the pause state.
}

void UniverseView::onStereoModeChanged(SimulationSettings::StereoMode /*mode*/)
{
    // Every frame reads the stereo mode.
}
