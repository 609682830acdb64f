#include "app/view/universe_view.h"

#include "app/catalog/body_info.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/universe_catalog.h"
#include "app/catalog/data_file.h"
#include "app/catalog/viewpoint.h"
#include "app/ephemeris/spice_error.h"
#include "app/shell/panel_resources.h"
#include "app/shell/point_of_view_dialog.h"
#include "app/shell/prompts.h"
#include "app/textures/network_texture_loader.h"
#include "app/units/measurement_units.h"
#include "app/view/body_label.h"
#include "app/view/body_names.h"
#include "app/view/body_presence.h"
#include "app/view/constellation_info.h"
#include "app/view/map_layer_settings.h"
#include "app/view/gallery_overlay.h"
#include "app/view/marker_layer.h"
#include "app/view/observer_action.h"
#include "app/view/simulation_settings.h"
#include "common/constants.h"
#include "tavril/geometry/celestial_coordinate_grid.h"
#include "tavril/geometry/constellations_layer.h"
#include "tavril/geometry/sky_image_layer.h"
#include "tavril/geometry/stars_layer.h"
#include "tavril/render/cube_map_framebuffer.h"
#include "tavril/render/data_chunk.h"
#include "tavril/render/environment_map_list.h"
#include "tavril/render/gl_capabilities.h"
#include "tavril/render/glare_overlay.h"
#include "tavril/render/render_context.h"
#include "tavril/render/spectrum.h"
#include "tavril/render/texture_font.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/texture_properties.h"
#include "tavril/render/universe_renderer.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/calendar_date.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/light_source.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/observer_controller.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/sky_label_layer.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace tavril;

namespace {

constexpr int kMaxAntialiasingSamples = 8;
// The SPICE status line holds at most this many characters.
constexpr int kSpiceStatusLength = 69;
// A status of more lines than this shows one line fewer and says how many
// more the terminal has: with the note and the SPICE message, the view shows
// a few messages at once, not a column of them down over the scene.
constexpr int kStatusLinesMost = 3;
const QString kNoSpiceData = QStringLiteral("No Spice Data");
// Rates of the held camera keys: radians per second of roll and pitch, and the
// distance factor per tick of zoom.
constexpr double kKeyTurnRate = 3.5;
const double kZoomStep = std::pow(2.0, 0.02);
constexpr double kObserverStartDistance = 1e9; // km
constexpr float kStereoNear = 1e-5f;
constexpr float kStereoFar = 1e12f;
// The glare of a light spans this part of the window's larger side.
constexpr float kGlareSizeDivisor = 20.0f;
constexpr int kShadowMapSize = 2048;
constexpr int kShadowMapCount = 1;
// The reflection cube map: faces of this many pixels, seen from the camera
// between these distances (km).
constexpr int kReflectionMapSize = 512;
constexpr double kReflectionNear = 1.0;
constexpr double kReflectionFar = 1e12;
// The parameters that travel with the reflection map in the views' list.
constexpr float kReflectionMapParameter = 0.0078125f;
// Texture fonts are a few hundred kilobytes.
constexpr qint64 kMaxFontFileBytes = 16 << 20;
constexpr int kGalleryColumns = 10;
constexpr int kGalleryRows = 4;

// The names quoted as messages quote them: a catalog may name a body with
// any text.
QString spiceNameList(const QString& prefix, QStringList names, int limit)
{
    names.removeDuplicates();
    for (QString& name : names) {
        name = messageQuote(name);
    }
    QString text = prefix + names.first();
    for (int i = 1; i < names.size(); ++i) {
        if (text.length() + names[i].length() + 7 < limit) {
            text += QStringLiteral(", ") + names[i];
        } else {
            text += QStringLiteral(", ...");
            break;
        }
    }
    return text;
}

} // namespace

int antialiasingSampleCount(int storedSamples)
{
    const int samples = std::min(storedSamples, kMaxAntialiasingSamples);
    return samples < 2 ? 1 : samples;
}

QString textureFontSuffix(qreal devicePixelRatio)
{
    return devicePixelRatio > 1.5 ? QStringLiteral("-2x.txf") : QStringLiteral("-1x.txf");
}

QString spiceStatusText(const QStringList& failedBodies, const QStringList& failedFrames)
{
    QString text = kNoSpiceData;
    if (failedBodies.isEmpty() && failedFrames.isEmpty()) {
        return text;
    }
    int limit = kSpiceStatusLength - kNoSpiceData.length();
    const bool both = !failedBodies.isEmpty() && !failedFrames.isEmpty();
    if (both) {
        limit = (limit - 2) / 2;
    }
    text += QStringLiteral(" (");
    if (!failedBodies.isEmpty()) {
        text += spiceNameList(QStringLiteral("bodies: "), failedBodies, limit);
    }
    if (both) {
        text += QStringLiteral("; ");
    }
    if (!failedFrames.isEmpty()) {
        text += spiceNameList(QStringLiteral("frames: "), failedFrames, limit);
    }
    return text + QStringLiteral(")");
}

UniverseView::UniverseView(
    const CountedPtr<Universe>& universe, UniverseCatalog* catalog, SimulationSettings* settings)
    : QQuickView(static_cast<QWindow*>(nullptr))
    , m_catalog(catalog)
    , m_settings(settings)
    , m_frameDialog(settings)
    , m_dataDirectory(QDir::currentPath())
{
    registerPanelResources();
    const int samples = antialiasingSampleCount(QSettings().value(QStringLiteral("AntialiasingSamples"), 1).toInt());
    if (samples > 1) {
        QSurfaceFormat surfaceFormat = format();
        surfaceFormat.setSamples(samples);
        setFormat(surfaceFormat);
    }

    connect(this, &QQuickWindow::sceneGraphInitialized, this, &UniverseView::initializeGraphics, Qt::DirectConnection);
    connect(this, &QQuickWindow::beforeRendering, this, &UniverseView::beforeRenderingHandler, Qt::DirectConnection);
    // The clipboard gets the finished frame: grabbing inside the pass would
    // render the window again from within its own rendering.
    connect(this, &QQuickWindow::frameSwapped, this, &UniverseView::copyFrameToClipboard, Qt::QueuedConnection);
    connectSettings();

    m_universe = universe;
    // No QObject parent: the counted references alone own the loader.
    m_textureLoader = makeCounted<NetworkTextureLoader>(true);
    // Once per layer: a server that fails fails every tile.
    connect(m_textureLoader.get(), &NetworkTextureLoader::mapLayerFailed, this,
        [this](const QString& layer, const QString& reason) {
            setStatusMessage(tr("Map layer %1 failed: %2").arg(messageQuote(layer), escapeControlCharacters(reason)));
        });
    m_renderer = std::make_unique<UniverseRenderer>();
    m_renderer->setDefaultSunEnabled(false);
    m_labelFont = makeCounted<TextureFont>();
    m_mediumFont = makeCounted<TextureFont>();
    m_largeFont = makeCounted<TextureFont>();
    m_markers = std::make_unique<MarkerLayer>();
    m_gallery = std::make_unique<GalleryOverlay>(kGalleryColumns, kGalleryRows, 1.0f);
    m_gallery->setFont(m_mediumFont);
    m_controller = makeCounted<ObserverController>();
    initializeObserver();
    initializeSkyLayers();

    setResizeMode(QQuickView::SizeRootObjectToView);

    // Real time runs on a monotonic clock from the time of day at construction,
    // so that clock changes (daylight saving) never make it leap or run back.
    m_startSecondsOfDay = QTime::currentTime().msecsSinceStartOfDay() * 0.001;
    m_clock.start();

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDate date = now.date();
    const QTime time = now.time();
    m_simulationTime = CalendarDate(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(),
        0, TimeScale::UTC)
                           .toTdbSeconds();

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &UniverseView::onTick);
    m_timer->setInterval(0);
    m_timer->start();
    defineWmsLayers();

    setOpacity(0.0);
    setClearBeforeRendering(false);
}

UniverseView::~UniverseView()
{
    // GL objects are freed in the view's own context, whichever one is current.
    QOpenGLContext* context = openglContext();
    const bool current = context && context->makeCurrent(this);
    m_renderer.reset();
    m_environmentMaps.clear();
    m_reflectionMap = nullptr;
    // The tile shader and pictures go while their context is current.
    m_gallery.reset();
    m_markers.reset();
    if (current) {
        if (m_glareOverlay) {
            m_glareOverlay->releaseQueries();
        }
        // Textures the universe keeps beyond the view (sky image, flares) give
        // their GL names back in this context, not in whichever is current later.
        m_textureLoader->TextureMapLoader::evictTextures(0, std::int64_t(m_textureLoader->frameCount()));
        // The process-wide program and font caches belong to this context.
        RenderContext::releaseAll();
    }
    m_glareOverlay = nullptr;
    m_trajectoryPlots.clear();
    m_selectedEntity = nullptr;
    m_textureLoader = nullptr;
    m_largeFont = nullptr;
    m_mediumFont = nullptr;
    m_labelFont = nullptr;
    m_controller = nullptr;
    m_observer = nullptr;
    m_universe = nullptr;
    if (current) {
        context->doneCurrent();
    }
}

CountedPtr<Entity> originStandIn(const std::string& name)
{
    auto entity = makeCounted<Entity>();
    entity->setName(name);
    entity->chronology()->setBeginning(minimumSimulationTime());
    const auto arc = makeCounted<tavril::Arc>();
    arc->setDuration(maximumSimulationTime() - minimumSimulationTime());
    entity->chronology()->addArc(arc);
    return entity;
}

void UniverseView::initializeObserver()
{
    m_observer = makeCounted<Observer>(originStandIn(std::string()));
    m_observer->setPosition(Eigen::Vector3d(0.0, 0.0, kObserverStartDistance));
    m_controller->setObserver(m_observer);
}

void UniverseView::initializeSkyLayers()
{
    auto equatorialGrid = makeCounted<CelestialCoordinateGrid>();
    equatorialGrid->setColor(Spectrum(0.2f, 0.2f, 0.5f));
    equatorialGrid->setVisible(m_settings->equatorialGridVisibility());
    m_universe->setLayer("equatorial grid", equatorialGrid);

    auto ecliptic = makeCounted<CelestialCoordinateGrid>();
    ecliptic->setStyle(CelestialCoordinateGrid::EquatorOnly);
    ecliptic->setOrientation(InertialFrame::eclipticJ2000()->orientation(0.0));
    ecliptic->setColor(Spectrum(0.6f, 0.0f, 0.0f));
    ecliptic->setVisible(m_settings->eclipticVisibility());
    m_universe->setLayer("ecliptic", ecliptic);

    auto stars = makeCounted<StarsLayer>(m_universe->starCatalog());
    stars->setLimitingMagnitude(8.0f);
    stars->setSpikeBrightness(0.0f);
    stars->setVisible(true);
    m_universe->setLayer("stars", stars);

    auto milkyWay = makeCounted<SkyImageLayer>();
    milkyWay->setOpacity(0.45f);
    milkyWay->setDrawOrder(-1);
    TextureProperties properties;
    properties.addressS = TextureProperties::Wrap;
    properties.addressT = TextureProperties::Clamp;
    milkyWay->setTexture(loadDataTexture("textures/milkyway.jpg", properties));
    milkyWay->setOrientation(milkyWayOrientation());
    m_universe->setLayer("milky way", milkyWay);

    auto figures = makeCounted<ConstellationsLayer>(m_universe->starCatalog());
    figures->setColor(Spectrum(0.0f, 0.2f, 0.5f));
    figures->buildLines();
    m_universe->setLayer("constellation figures", figures);

    auto constellationNames = makeCounted<SkyLabelLayer>();
    constellationNames->setCullOffscreen(false);
    constellationNames->setFont(m_mediumFont.get());
    for (const ConstellationInfo& constellation : constellationTable()) {
        // Always drawn, whatever the zoom.
        constellationNames->addLabel(constellation.name(), constellation.declination() * kRadiansPerDegree,
            constellation.rightAscension() * 15.0 * kRadiansPerDegree, Spectrum(0.2f, 0.1f, 0.6f), 3.141592f);
    }
    m_universe->setLayer("constellation names", constellationNames);
}

TextureMap* UniverseView::loadDataTexture(const char* name, const TextureProperties& properties)
{
    const QString previousPath = m_textureLoader->localSearchPath();
    m_textureLoader->setLocalSearchPath(QDir(m_dataDirectory).absolutePath());
    TextureMap* texture = m_textureLoader->loadTexture(name, properties);
    m_textureLoader->setLocalSearchPath(previousPath);
    return texture;
}

double UniverseView::realTime() const
{
    return m_startSecondsOfDay + m_clock.nsecsElapsed() * 1e-9;
}

void UniverseView::setSimulationTime(double tsec)
{
    const double before = m_simulationTime;
    advanceSimulationTime(tsec);
    // What SPICE failed to give was about the time left: the next frame says
    // what fails at the time it shows.
    if (m_simulationTime != before) {
        forgetSpiceFailures();
    }
}

void UniverseView::advanceSimulationTime(double tsec)
{
    if (std::isfinite(tsec)) {
        m_simulationTime = std::clamp(tsec, minimumSimulationTime(), maximumSimulationTime());
    }
    emit simulationDateTimeChanged(m_simulationTime);
}

void UniverseView::setUpdateInterval(int msec)
{
    m_timer->setInterval(msec);
}

void UniverseView::fadeToOpacity(float opacity, double duration)
{
    m_targetOpacity = std::clamp(opacity, 0.0f, 1.0f);
    const double span = duration >= 0.0 ? std::max(duration, 1e-6) : std::min(duration, -1e6);
    m_fadeRate = float((opacity - m_opacity) / span);
}

void UniverseView::displayNote(const QString& message, double duration)
{
    m_noteText = message;
    m_noteDuration = duration;
    m_noteStartTime = m_realTime;
}

void UniverseView::setStatusMessage(const QString& message)
{
    setStatusLines(QStringList { message });
}

void UniverseView::setStatusLines(const QStringList& lines)
{
    m_statusLines = lines;
    m_shownStatusLines = lines;
    if (lines.size() > kStatusLinesMost) {
        m_shownStatusLines = lines.mid(0, kStatusLinesMost - 1);
        m_shownStatusLines.append(tr("%1 more messages on the terminal").arg(lines.size() - m_shownStatusLines.size()));
    }
    m_statusCharacters = 0;
    for (const QString& line : m_shownStatusLines) {
        m_statusCharacters += int(line.size());
    }
    m_statusMessageTime = m_realTime;
    m_statusMessageWaiting = m_realTime < StartUpFadeDuration;
}

void UniverseView::setPanelAreas(const QVector<QRectF>& areas)
{
    if (areas != m_panelAreas) {
        m_panelAreas = areas;
        emit panelAreasChanged();
    }
}

void UniverseView::setSpiceMessage(const QString& message)
{
    m_spiceMessage = message;
    m_spiceMessageTime = m_realTime;
}

void UniverseView::forgetSpiceFailures()
{
    SpiceError::instance()->clearFailures();
    m_spiceMessage.clear();
}

void UniverseView::setInfoText(bool enable)
{
    m_infoTextVisible = enable;
}

void UniverseView::copyNextFrameToClipboard(bool /*withAlpha*/)
{
    m_copyNextFrame = true;
    setStatusMessage(tr("Captured screenshot to clipboard"));
}

QImage UniverseView::grabFrame()
{
    return grabWindow();
}

TextureFont* UniverseView::textFont(int which) const
{
    switch (which) {
    case 0:
        return m_labelFont.get();
    case 1:
        return m_largeFont.get();
    default:
        return m_mediumFont.get();
    }
}

void UniverseView::setQmlSource(const QString& url)
{
    setSource(QUrl(url, QUrl::TolerantMode));
    connect(engine(), &QQmlEngine::quit, QCoreApplication::instance(), &QCoreApplication::quit, Qt::UniqueConnection);
}

void UniverseView::findObject()
{
    if (QQuickItem* root = rootObject()) {
        QVariant ignored;
        QMetaObject::invokeMethod(root, "showFindObject", Q_RETURN_ARG(QVariant, ignored));
    }
}

double UniverseView::recordedVideoLength() const
{
    return m_recordingVideo ? m_realTime - m_recordingStartTime : 0.0;
}

void UniverseView::replaceEntity(const CountedPtr<Entity>& body, BodyInfo* info)
{
    if (!body) {
        return;
    }
    // A catalog that names a body again redefines it in place: the same body
    // only moves to the end of the list.
    if (Entity* old = m_universe->findEntity(body->name()); old == body.get()) {
        m_universe->removeEntity(body);
    } else if (old) {
        removeEntity(CountedPtr<Entity>(old));
        forgetRemovedBodies();
    }
    m_universe->addEntity(body);
    emitOnceLater(m_bodiesArrivedQueued, &UniverseView::bodiesArrived);

    QString labelText = bodyShortName(*body);
    tavril::Spectrum labelColor = tavril::Spectrum::White();
    double fadeSize = 0.0;
    if (info) {
        labelColor = tavril::Spectrum(info->labelColor.x(), info->labelColor.y(), info->labelColor.z());
        fadeSize = info->labelFadeSize;
        if (!info->labelTextShown) {
            labelText.clear();
        }
    }
    TextureMap* disk = m_textureLoader->loadTexture(":/icons/disk.png", TextureProperties());
    attachBodyLabel(body.get(), info, labelText, m_labelFont.get(), disk, labelColor, fadeSize,
        m_settings->labelsVisibility());

    if (body->name() == "Sun") {
        auto light = makeCounted<LightSource>();
        light->setType(0);
        light->setColor(Eigen::Vector4f(1.0f, 1.0f, 1.0f, 0.0f));
        light->setGlare(true);
        // The flare comes from the data directory, whatever the current
        // directory is by the time a catalog names the Sun.
        TextureMap* flare = loadDataTexture("textures/flare.png", TextureProperties(TextureProperties::Clamp));
        light->setGlareTexture(CountedPtr<TextureMap>(flare));
        body->setLightSource(light);
    }
}

QString UniverseView::removeEntity(const CountedPtr<Entity>& body)
{
    if (!body) {
        return QString();
    }
    m_universe->removeEntity(body);
    const tavril::EntityPredicate isBody = [&body](const Entity& entity) { return &entity == body.get(); };
    if (m_currentAction && m_currentAction->refersTo(isBody)) {
        m_currentAction = nullptr;
    }
    // Axes that turn with the body would go on turning after what is drawn
    // nowhere now. Where they have no orientation now the camera is held
    // already, or is at the next tick (keepCameraFinite), and does not go
    // back into them.
    QString cameraNote;
    if (m_observer->positionFrame()->refersTo(isBody) || m_observer->pointingFrame()->refersTo(isBody)) {
        const CountedPtr<tavril::Frame> inertial(tavril::InertialFrame::equatorJ2000());
        if (m_observer->updateReference(
                CountedPtr<Entity>(m_observer->center()), inertial, inertial, m_simulationTime)) {
            setObserverFrameMode(SimulationSettings::Inertial);
            cameraNote = tr("Camera in inertial axes: its frame turned with %1, which has left the scene")
                             .arg(entityDisplayName(*body));
            setStatusMessage(cameraNote);
        }
    }
    // One signal for a whole catalog's bodies: the panels look at their handles once.
    emitOnceLater(m_bodiesRemovedQueued, &UniverseView::bodiesRemoved);
    return cameraNote;
}

void UniverseView::emitOnceLater(bool& queued, void (UniverseView::*signal)())
{
    if (queued) {
        return;
    }
    queued = true;
    QMetaObject::invokeMethod(
        this,
        [this, &queued, signal] {
            queued = false;
            emit(this->*signal)();
        },
        Qt::QueuedConnection);
}

bool UniverseView::setViewpoint(Viewpoint* viewpoint)
{
    if (!viewpoint) {
        return false;
    }
    if (!viewpoint->apply(m_observer.get(), m_simulationTime)) {
        if (!refuseAbsentBody(viewpoint->center()) && !refuseAbsentBody(viewpoint->referenceBody())) {
            setStatusMessage(tr("Camera stays: viewpoint \"%1\" cannot be taken now")
                                 .arg(messageQuote(QString::fromStdString(viewpoint->name()))));
        }
        return false;
    }
    m_lostPlacement.reset();
    setObserverFrameMode(SimulationSettings::Inertial);
    setSelectedBody(viewpoint->center());
    return true;
}

bool UniverseView::setViewpoint(const QString& name)
{
    Viewpoint* viewpoint = m_catalog ? m_catalog->findViewpoint(name) : nullptr;
    if (!viewpoint) {
        setStatusMessage(tr("No viewpoint named \"%1\"").arg(messageQuote(name)));
        return false;
    }
    return setViewpoint(viewpoint);
}

void UniverseView::jumpToPointOfView()
{
    // A body without axes now has no fixed frame to stand the camera in.
    const CountedPtr<Entity> body = m_selectedEntity;
    if (!body || refuseBodyWithoutAxes(body.get())) {
        return;
    }
    PointOfViewDialog dialog;
    if (Prompts::current()->runDialog(&dialog) != QDialog::Accepted) {
        return;
    }
    // The camera stands in the body's fixed frame, which it keeps as the body
    // turns; the jump replaces any running action and happens at the next
    // tick. The clock ran while the dialog was open: the body is asked again.
    if (refuseBodyWithoutAxes(body.get())
        || !setCurrentAction(makeCounted<JumpToPovObserverAction>(
            m_observer.get(), body, dialog.position(), dialog.lookDirection(), dialog.upVector()))) {
        return;
    }
    // The dialog keeps the place within the view's reach of the body; from a
    // body far out it may still lie beyond the reach of the origin, where the
    // next tick brings it back along the line from the body.
    const double t = m_simulationTime;
    const Eigen::Vector3d place = body->position(t) + body->orientation(t) * dialog.position();
    if (!(place.stableNorm() <= MaximumObserverDistance)) {
        setStatusMessage(tr("Jump to %1 Point of View, brought within the view's reach of %2 km")
                             .arg(entityDisplayName(*body), formatFixed(MaximumObserverDistance, 0)));
    } else {
        setStatusMessage(tr("Jump to %1 Point of View").arg(entityDisplayName(*body)));
    }
    m_settings->setCenterIndicatorVisibility(false);
}

void UniverseView::onTick()
{
    const double now = realTime();
    if (m_firstTick) {
        m_lastTickTime = now;
        m_firstTick = false;
    }
    const double dt = now - m_lastTickTime;
    m_lastTickTime = now;
    tick(dt, now);
}

bool UniverseView::setCurrentAction(const CountedPtr<ObserverAction>& action)
{
    if (refuseAbsentBody(action ? action->target() : nullptr)) {
        return false;
    }
    m_lostPlacement.reset();
    m_currentAction = action;
    return true;
}

void UniverseView::tick(double dt)
{
    tick(dt, realTime());
}

void UniverseView::tick(double dt, double now)
{
    m_gallery->update(dt);
    m_realTime += dt;

    if (!m_settings->pauseState()) {
        const double wanted = m_simulationTime + dt * m_settings->timeScale();
        advanceSimulationTime(wanted);
        // Said once as the clock comes to rest at an end, whatever the rate still reads.
        const bool atEnd = wanted > maximumSimulationTime() && m_simulationTime == maximumSimulationTime();
        const bool atStart = wanted < minimumSimulationTime() && m_simulationTime == minimumSimulationTime();
        if ((atEnd || atStart) && !m_clockHeldAtRangeEnd) {
            setStatusMessage(atEnd ? tr("Time stopped at the end of the time range")
                                   : tr("Time stopped at the start of the time range"));
        }
        m_clockHeldAtRangeEnd = atEnd || atStart;
    }
    if (m_recordingVideo) {
        emit recordedVideoLengthChanged(m_realTime - m_recordingStartTime);
    }

    if (m_rollLeftKey) {
        m_controller->applyRoll(kKeyTurnRate * dt);
    } else if (m_rollRightKey) {
        m_controller->applyRoll(-kKeyTurnRate * dt);
    } else if (m_pitchUpKey) {
        m_controller->applyPitch(kKeyTurnRate * dt);
    } else if (m_pitchDownKey) {
        m_controller->applyPitch(-kKeyTurnRate * dt);
    } else if (m_zoomInKey) {
        m_observer->changeDistance(1.0 / kZoomStep);
    } else if (m_zoomOutKey) {
        m_observer->changeDistance(kZoomStep);
    }
    m_controller->tick(dt);

    if (m_currentAction) {
        const int refused = m_observer->refusedChanges();
        const std::optional<int> frameBefore = m_currentAction->observerFrameSetting();
        const bool finished = m_currentAction->update(m_observer.get(), now, m_simulationTime);
        // The frame the motion has just put the camera in is the view's from
        // now on, also where the motion stops short below.
        if (const std::optional<int> frame = m_currentAction->observerFrameSetting(); frame && frame != frameBefore) {
            setObserverFrameMode(*frame);
        }
        if (m_observer->refusedChanges() != refused) {
            // The camera kept its last sound pose; a motion toward what has no
            // finite state ends there.
            const Entity* target = m_currentAction->target();
            setStatusMessage(target && !isPresentNow(*target)
                    ? absentBodyText(CameraStopped, *target)
                    : cameraOutcomeText(CameraStopped, tr("the motion cannot go on")));
            m_currentAction = nullptr;
        } else if (finished) {
            m_currentAction = nullptr;
        }
    }
    if (m_fovAnimating) {
        m_fovAnimating = stepFovAnimation();
    }
    // What the program moves to keep the camera within reach and outside
    // globes is not the user's move: a held camera stays held.
    const bool held = m_lostPlacement && m_observer->isPlacedAt(m_lostPlacement->held);
    clampObserverDistance(MaximumObserverDistance);
    m_controller->keepOutsideGlobes(m_simulationTime);
    if (held) {
        m_lostPlacement->held = m_observer->placement();
    }
    keepCameraFinite();

    update();
    m_markers->expireMarkers(m_realTime);

    if (m_opacity != m_targetOpacity) {
        const float next = m_opacity + float(m_fadeRate * dt);
        const bool reached = m_fadeRate < 0.0f ? next <= m_targetOpacity : next >= m_targetOpacity;
        m_opacity = reached ? m_targetOpacity : next;
    }
}

void UniverseView::initializeGraphics()
{
    if (!m_renderer->initializeGraphics()) {
        qCritical() << "Creating renderer failed because OpenGL couldn't be initialized.";
    } else {
        m_textureLoader->setMaxTextureSize(tavril::GLCapabilities::current().maxTextureSize);
    }
    glShadeModel(GL_FLAT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    loadTextFonts();
    if (m_renderer->shadowsSupported() && m_renderer->initializeShadowMaps(kShadowMapSize, kShadowMapCount)) {
        // Settings stored before the first frame found no maps to switch.
        m_renderer->setShadowsEnabled(m_settings->shadowsVisibility());
    }
    // Null, after its message, where GL cannot render into cube maps: no reflections then.
    m_reflectionMap = CubeMapFramebuffer::createCubeMapFramebuffer(kReflectionMapSize, TextureMap::R8G8B8A8);
    // Null, after the renderer's message, where GL has no occlusion queries: no glare then.
    m_glareOverlay = m_renderer->createGlareOverlay();
    emit readyToDisplay();
}

void UniverseView::loadTextFonts()
{
    const QString suffix = textureFontSuffix(devicePixelRatio());
    const QDir directory(m_dataDirectory);
    const struct {
        const char* name;
        TextureFont* font;
    } fonts[] = { { "sans-large", m_largeFont.get() }, { "sans-medium", m_mediumFont.get() },
        { "sans-label", m_labelFont.get() } };
    for (const auto& entry : fonts) {
        const QString path = directory.filePath(QLatin1String(entry.name) + suffix);
        QByteArray bytes;
        QString reason;
        if (!readDataFile(path, kMaxFontFileBytes, bytes, reason)) {
            // A font that is absent is simply not drawn with.
            if (QFileInfo::exists(path)) {
                qDebug().noquote() << QStringLiteral("Font file %1 not loaded: %2").arg(path, reason);
            }
            continue;
        }
        const DataChunk chunk(bytes.constData(), std::uint64_t(bytes.size()));
        if (entry.font->loadTxf(chunk) && entry.font == m_labelFont.get()) {
            m_renderer->setDefaultFont(entry.font);
        }
    }
}

void UniverseView::beforeRenderingHandler()
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glShadeModel(GL_SMOOTH);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    renderFrame();

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();

    if (m_opacity > 0.0f) {
        beginPixelProjection();
        glDisable(GL_TEXTURE_2D);
        glColor4f(0.0f, 0.0f, 0.0f, m_opacity);
        const int w = int(width() * devicePixelRatio());
        const int h = int(height() * devicePixelRatio());
        // Untextured: the quad alone covers the window.
        drawTexturedRect(0.0f, 0.0f, float(w), float(h));
        endPixelProjection();
    }

    // The state Qt Quick expects before it draws the panels.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glShadeModel(GL_FLAT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    resetOpenGLState();
}

void UniverseView::beginPixelProjection()
{
    const int w = int(width() * devicePixelRatio());
    const int h = int(height() * devicePixelRatio());
    glViewport(0, 0, w, h);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, w, 0.0, h, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Lines fall on pixel centres.
    glTranslatef(0.125f, 0.125f, 0.0f);
}

void UniverseView::endPixelProjection()
{
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void UniverseView::renderFrame()
{
    const double t = realTime();
    if (m_frameCount != 0 && t - m_frameRateStart > 1.0) {
        m_framesPerSecond = m_frameCount / (t - m_frameRateStart);
        m_frameCount = 0;
        m_frameRateStart = t;
    } else if (m_frameCount == 0) {
        m_frameRateStart = t;
    }
    ++m_frameCount;

    m_textureLoader->incrementFrameCount();
    m_textureLoader->evictTextures();
    m_textureLoader->uploadQueuedTextures();
    updateTrajectoryPlots();

    if (m_glareOverlay) {
        m_glareOverlay->setGlareSize(float(std::max(width(), height())) / kGlareSizeDivisor);
    }
    if (m_renderer->beginViewSet(m_universe.get(), m_simulationTime) == UniverseRenderer::Done) {
        // The time may have moved since the last tick (a typed date, a state
        // URL, a grab right after). Inside the view set the centre's position
        // found here is the one the views reuse.
        keepCameraFinite();
        renderViews();
    }
    reportSpiceFailures();
    drawOverlay();
}

void UniverseView::renderViews()
{
    // Kept between frames so that the list's storage is reused.
    m_environmentMaps.clear();
    if (m_settings->reflectionsVisibility() && m_reflectionMap) {
        renderReflectionMap();
        m_environmentMaps.emplace_back();
        m_environmentMaps.back().parameters = { 0.0f, kReflectionMapParameter, 0.0f, 0.0f };
        m_environmentMaps.back().texture = CountedPtr<TextureMap>(m_reflectionMap->colorTexture());
    }

    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (format().samples() > 1) {
        glEnable(GL_MULTISAMPLE);
    }
    const qreal ratio = devicePixelRatio();
    // Line widths and point sizes in device pixels.
    m_renderer->setLineWidthScale(float(ratio));
    const Eigen::Vector4i viewport = sceneViewport();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

    if (m_wireframe) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }
    if (m_settings->stereoMode() == SimulationSettings::Mono) {
        m_renderer->renderObserverView(&m_environmentMaps, *m_observer, m_fovY, viewport, nullptr);
        if (m_settings->sunGlareVisibility() && m_glareOverlay) {
            m_glareOverlay->updateGlareVisibility();
            m_renderer->renderLightGlare(m_glareOverlay.get());
        }
    } else {
        renderStereoViews(&m_environmentMaps, viewport);
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    m_renderer->endViewSet();
}

void UniverseView::renderReflectionMap()
{
    // What reflects is the scene itself: no sky, no guides.
    m_renderer->setVisualizersVisible(false);
    m_renderer->setSkyLayersVisible(false);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    m_renderer->renderCubeMap(nullptr, m_observer->absolutePosition(m_simulationTime), m_reflectionMap.get(),
        kReflectionNear, kReflectionFar, Eigen::Quaterniond::Identity());
    m_renderer->setVisualizersVisible(true);
    m_renderer->setSkyLayersVisible(true);
}

std::array<UniverseView::StereoEye, 2> UniverseView::stereoEyes(const Eigen::Vector4i& viewport) const
{
    const Eigen::Quaterniond q = m_observer->absoluteOrientation(m_simulationTime);
    const Eigen::Vector3d p = m_observer->absolutePosition(m_simulationTime);
    double distance = m_observer->position().norm();
    const Entity* center = m_observer->center();
    if (const Geometry* geometry = center ? center->geometry() : nullptr) {
        if (geometry->isEllipsoidal()) {
            const double largestAxis = geometry->ellipsoid().semiAxes().maxCoeff();
            if (distance > largestAxis) {
                distance -= largestAxis;
            }
        }
    }
    // At the centre itself the eyes coincide: no offset, no convergence shift.
    const bool separated = distance > 0.0 && std::isfinite(distance);
    const double eyeOffset = separated ? distance / StereoEyeOffsetDivisor : 0.0;
    const double shift = separated ? eyeOffset * kStereoNear / (StereoConvergence * distance) : 0.0;

    const double top = std::tan(m_fovY / 2.0) * kStereoNear;
    double halfWidth = double(viewport[2]) / double(std::max(viewport[3], 1)) * top;
    Eigen::Vector4i leftViewport = viewport;
    Eigen::Vector4i rightViewport = viewport;
    if (m_settings->stereoMode() == SimulationSettings::SideBySide) {
        halfWidth /= 2.0;
        const int half = int((width() / 2) * devicePixelRatio());
        leftViewport = Eigen::Vector4i(viewport[0], viewport[1], half, viewport[3]);
        rightViewport = Eigen::Vector4i(viewport[0] + half, viewport[1], half, viewport[3]);
    }
    const auto projection = [&](double left, double right) {
        return ViewProjection(
            ViewProjection::Perspective, float(left), float(right), float(-top), float(top), kStereoNear, kStereoFar);
    };
    return { StereoEye { p + q * Eigen::Vector3d(-eyeOffset, 0.0, 0.0), projection(shift - halfWidth, shift + halfWidth),
                 leftViewport },
        StereoEye { p + q * Eigen::Vector3d(eyeOffset, 0.0, 0.0), projection(-halfWidth - shift, halfWidth - shift),
            rightViewport } };
}

Eigen::Vector4i UniverseView::sceneViewport() const
{
    const qreal ratio = devicePixelRatio();
    return Eigen::Vector4i(0, 0, int(width() * ratio), int(height() * ratio));
}

void UniverseView::renderStereoViews(const EnvironmentMapList* environmentMaps, const Eigen::Vector4i& viewport)
{
    const Eigen::Quaterniond q = m_observer->absoluteOrientation(m_simulationTime);
    const std::array<StereoEye, 2> eyes = stereoEyes(viewport);
    const SimulationSettings::StereoMode mode = m_settings->stereoMode();
    if (mode == SimulationSettings::SideBySide) {
        glEnable(GL_SCISSOR_TEST);
        for (const StereoEye& eye : eyes) {
            glScissor(eye.viewport[0], eye.viewport[1], eye.viewport[2], eye.viewport[3]);
            m_renderer->renderView(environmentMaps, eye.position, q, eye.projection, eye.viewport, nullptr);
        }
        glDisable(GL_SCISSOR_TEST);
        return;
    }

    // Red–cyan glasses put red before the left eye; cyan–red glasses the
    // reverse, so the left eye's image goes to green and blue.
    const bool redLeft = mode != SimulationSettings::AnaglyphCyanRed;
    glColorMask(redLeft, !redLeft, !redLeft, GL_TRUE);
    m_renderer->renderView(environmentMaps, eyes[0].position, q, eyes[0].projection, viewport, nullptr);
    glColorMask(!redLeft, redLeft, redLeft, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    m_renderer->renderView(environmentMaps, eyes[1].position, q, eyes[1].projection, viewport, nullptr);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void UniverseView::reportSpiceFailures()
{
    SpiceError* spiceError = SpiceError::instance();
    if (!spiceError->isEnabled() || !spiceError->hasFailed()) {
        return;
    }
    setSpiceMessage(spiceStatusText(spiceError->failedBodies(), spiceError->failedFrames()));
    spiceError->clearFailures();
}

void UniverseView::copyFrameToClipboard()
{
    if (!m_copyNextFrame) {
        return;
    }
    m_copyNextFrame = false;
    QGuiApplication::clipboard()->setImage(grabFrame(), QClipboard::Clipboard);
}

void UniverseView::defineWmsLayers()
{
    defineWebMapLayers(*m_textureLoader->tileRequester());
}
