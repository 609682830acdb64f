/*
 * Carries calls from QML panels to the 3-D view and the simulation settings, and their change
 * signals back. Many methods only forward; the others translate between QML's types and the
 * view's, such as dates to TDB seconds, variant lists to rectangles and scheme names to enum
 * values. The commands that also select a body follow a fixed order: unwrap the handle, give the
 * command, check in the view that it took effect, and only then change the selection. The
 * constructor makes the signal connections once, so a new notifying property also needs its
 * connection there.
 */
#include "app/shell/qml_universe_view_wrapper.h"

#include "app/catalog/catalog_values.h"
#include "app/shell/body_object.h"
#include "app/shell/color_scheme_object.h"
#include "app/shell/setting_ranges.h"
#include "app/shell/vector_visualizer_object.h"
#include "app/view/observer_action.h"
#include "app/view/universe_view.h"
#include "tavril/scene/calendar_date.h"

#include <QMetaEnum>

namespace {

// QML reads the two ends by these keys, and a key it does not find reads as undefined rather than
// as an error, so a rename here must be matched in the panels.
QVariantMap rangeMap(const SettingRange& range)
{
    return { { QStringLiteral("minimum"), range.minimum }, { QStringLiteral("maximum"), range.maximum } };
}

} // namespace

QMLUniverseViewWrapper::QMLUniverseViewWrapper(UniverseView* view, SimulationSettings* settings, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_settings(settings)
{
    // The settings' signals are relayed directly, with the new value as their argument. A property
    // is thus refreshed whoever changed the setting, not just when the change came through this
    // wrapper. Qt removes the connections when either end is destroyed.
    connect(m_settings, &SimulationSettings::centerIndicatorVisibilityChanged, this,
        &QMLUniverseViewWrapper::centerIndicatorVisibilityChanged);
    connect(m_settings, &SimulationSettings::infoTextVisibilityChanged, this,
        &QMLUniverseViewWrapper::infoTextVisibilityChanged);
    connect(m_settings, &SimulationSettings::statusMessagesVisibilityChanged, this,
        &QMLUniverseViewWrapper::statusMessagesVisibilityChanged);
    connect(m_settings, &SimulationSettings::spiceMessagesVisibilityChanged, this,
        &QMLUniverseViewWrapper::spiceMessagesVisibilityChanged);
    connect(m_settings, &SimulationSettings::equatorialGridVisibilityChanged, this,
        &QMLUniverseViewWrapper::equatorialGridVisibilityChanged);
    connect(m_settings, &SimulationSettings::eclipticVisibilityChanged, this,
        &QMLUniverseViewWrapper::eclipticVisibilityChanged);
    connect(m_settings, &SimulationSettings::labelsVisibilityChanged, this,
        &QMLUniverseViewWrapper::labelsVisibilityChanged);
    connect(m_settings, &SimulationSettings::latLongLabelsVisibilityChanged, this,
        &QMLUniverseViewWrapper::latLongLabelsVisibilityChanged);
    connect(m_settings, &SimulationSettings::constellationFiguresVisibilityChanged, this,
        &QMLUniverseViewWrapper::constellationFiguresVisibilityChanged);
    connect(m_settings, &SimulationSettings::constellationNamesVisibilityChanged, this,
        &QMLUniverseViewWrapper::constellationNamesVisibilityChanged);
    connect(m_settings, &SimulationSettings::planetOrbitsVisibilityChanged, this,
        &QMLUniverseViewWrapper::planetOrbitsVisibilityChanged);
    connect(m_settings, &SimulationSettings::surfaceLabelsVisibilityChanged, this,
        &QMLUniverseViewWrapper::surfaceLabelsVisibilityChanged);
    connect(m_settings, &SimulationSettings::observationLabelsVisibilityChanged, this,
        &QMLUniverseViewWrapper::observationLabelsVisibilityChanged);
    connect(m_settings, &SimulationSettings::starNamesVisibilityChanged, this,
        &QMLUniverseViewWrapper::starNamesVisibilityChanged);
    connect(m_settings, &SimulationSettings::milkyWayVisibilityChanged, this,
        &QMLUniverseViewWrapper::milkyWayVisibilityChanged);
    connect(m_settings, &SimulationSettings::cloudsVisibilityChanged, this,
        &QMLUniverseViewWrapper::cloudsVisibilityChanged);
    connect(m_settings, &SimulationSettings::atmospheresVisibilityChanged, this,
        &QMLUniverseViewWrapper::atmospheresVisibilityChanged);
    connect(m_settings, &SimulationSettings::eclipseShadowsVisibilityChanged, this,
        &QMLUniverseViewWrapper::eclipseShadowsVisibilityChanged);
    connect(m_settings, &SimulationSettings::shadowsVisibilityChanged, this,
        &QMLUniverseViewWrapper::shadowsVisibilityChanged);
    connect(m_settings, &SimulationSettings::reflectionsVisibilityChanged, this,
        &QMLUniverseViewWrapper::reflectionsVisibilityChanged);
    connect(m_settings, &SimulationSettings::sunGlareVisibilityChanged, this,
        &QMLUniverseViewWrapper::sunGlareVisibilityChanged);
    connect(m_settings, &SimulationSettings::starStyleChanged, this, &QMLUniverseViewWrapper::starStyleChanged);
    connect(m_settings, &SimulationSettings::stereoModeChanged, this, &QMLUniverseViewWrapper::stereoModeChanged);
    connect(m_settings, &SimulationSettings::timeScaleChanged, this, &QMLUniverseViewWrapper::timeScaleChanged);
    connect(m_settings, &SimulationSettings::pauseStateChanged, this, &QMLUniverseViewWrapper::pauseStateChanged);
    connect(m_settings, &SimulationSettings::limitingMagnitudeChanged, this,
        &QMLUniverseViewWrapper::limitingMagnitudeChanged);
    // The names differ on the two sides here: the settings speak of a magnitude, while the
    // property and its change signal are called ambientLight.
    connect(m_settings, &SimulationSettings::ambientLightMagnitudeChanged, this,
        &QMLUniverseViewWrapper::ambientLightChanged);
    // From here on the source is the view: menu requests, recording state, time, panel areas and
    // changes to the set of bodies.
    connect(m_view, &UniverseView::contextMenuTriggered, this, &QMLUniverseViewWrapper::contextMenuTriggered);
    connect(m_view, &UniverseView::vectorMenuTriggered, this, &QMLUniverseViewWrapper::vectorMenuTriggered);
    connect(m_view, &UniverseView::recordingVideoChanged, this, &QMLUniverseViewWrapper::recordingVideoChanged);
    connect(
        m_view, &UniverseView::recordedVideoLengthChanged, this, &QMLUniverseViewWrapper::recordedVideoLengthChanged);
    // The signal carries a number while the property it announces is a QDateTime, so a binding
    // reads the property again instead of using the argument. The simulationTime property names no
    // change signal, so bindings to it are not refreshed by this.
    connect(m_view, &UniverseView::simulationDateTimeChanged, this, &QMLUniverseViewWrapper::simulationDateTimeChanged);
    connect(m_view, &UniverseView::panelAreasChanged, this, &QMLUniverseViewWrapper::panelAreasChanged);
    // These three signals carry no bodies, so a panel has to look at its own handle to learn
    // whether it is concerned.
    connect(m_view, &UniverseView::bodiesRemoved, this, &QMLUniverseViewWrapper::bodiesRemoved);
    connect(m_view, &UniverseView::bodiesCarriedAcross, this, &QMLUniverseViewWrapper::bodiesCarriedAcross);
    connect(m_view, &UniverseView::bodiesArrived, this, &QMLUniverseViewWrapper::bodiesArrived);
}

double QMLUniverseViewWrapper::simulationTime() const
{
    return m_view->simulationTime();
}

void QMLUniverseViewWrapper::setSimulationTime(double tsec)
{
    m_view->setSimulationTime(tsec);
}

QDateTime QMLUniverseViewWrapper::simulationDateTime() const
{
    // The exact inverse of the writing below.
    return toQDateTime(displayedUtcDate(m_view->simulationTime()));
}

void QMLUniverseViewWrapper::setSimulationDateTime(const QDateTime& dateTime)
{
    // An invalid date has no usable fields to convert, so it is dropped before it can move the
    // simulation clock.
    if (!dateTime.isValid()) {
        return;
    }
    // Converting to UTC comes first, because the calendar fields are then read without their zone:
    // 14:00 at UTC+2 becomes 12:00. The step to TDB adds the leap seconds and the fixed offset, so
    // noon UTC on 1 January 2000 becomes about 64.184 seconds, not 0.
    m_view->setSimulationTime(toGregorianDate(dateTime.toUTC()).toTdbSeconds());
}

bool QMLUniverseViewWrapper::galleryVisible() const
{
    // The property has no change signal, so QML has to read it again after toggleGallery to see
    // the new state.
    return m_view->isGalleryVisible();
}

void QMLUniverseViewWrapper::setGalleryVisible(bool visible)
{
    m_view->setGalleryVisible(visible);
}

QVariantList QMLUniverseViewWrapper::panelAreas() const
{
    // Each rectangle is wrapped in a variant, as QML cannot read a QVector<QRectF> through a
    // QVariantList property.
    QVariantList areas;
    for (const QRectF& area : m_view->panelAreas()) {
        areas.append(area);
    }
    return areas;
}

void QMLUniverseViewWrapper::setPanelAreas(const QVariantList& areas)
{
    QVector<QRectF> rects;
    for (const QVariant& area : areas) {
        // Both rectangle types are accepted. The type is tested first because toRectF turns
        // anything else into an empty rectangle at the origin, which would then count as an area.
        // A list of a rect, a text and a rect passes on two entries.
        if (area.userType() == QMetaType::QRectF || area.userType() == QMetaType::QRect) {
            rects.append(area.toRectF());
        }
    }
    // The new list is handed over whole, so an empty list, or one without any rects, gives the
    // view no areas.
    m_view->setPanelAreas(rects);
}

bool QMLUniverseViewWrapper::recordingVideo() const
{
    return m_view->isRecordingVideo();
}

double QMLUniverseViewWrapper::recordedVideoLength() const
{
    return m_view->recordedVideoLength();
}

BodyObject* QMLUniverseViewWrapper::getSelectedBody()
{
    return m_view->getSelectedBody();
}

void QMLUniverseViewWrapper::setSelectedBody(BodyObject* body)
{
    m_view->setSelectedBody(body);
}

void QMLUniverseViewWrapper::gotoSelectedObject()
{
    m_view->gotoSelectedObject();
}

// The camera commands used here report no result, so success is read from the view: the method
// remembers the current action, runs the command and compares. The command must therefore act
// before it returns; one that started its action later would count as refused.
bool QMLUniverseViewWrapper::selectIfCameraCommandTaken(
    BodyObject* body, const std::function<void(tavril::Entity*)>& command)
{
    // A null handle and a handle without a body both come out as null here, so one test covers
    // them.
    tavril::Entity* entity = BodyObject::bodyOf(body);
    if (!entity) {
        return false;
    }
    // Held, so that a new action cannot come at the running one's address.
    const tavril::CountedPtr<ObserverAction> running(m_view->currentAction());
    command(entity);
    // With action A running, a goto that starts B leaves a different pointer and counts as taken;
    // a refused one leaves A and returns false. If nothing ran before and nothing started, both
    // sides are null, which is also a refusal.
    if (m_view->currentAction() == running.get()) {
        return false;
    }
    // Selecting comes last, so that a refused command leaves the former selection in place.
    m_view->setSelectedBody(entity);
    return true;
}

bool QMLUniverseViewWrapper::selectAndGoto(BodyObject* body)
{
    // The travel time comes from the user's setting, read when the command runs. The lambda is
    // called before the method returns and is not stored, so capturing this cannot outlive the
    // wrapper.
    return selectIfCameraCommandTaken(
        body, [this](tavril::Entity* entity) { m_view->gotoObject(entity, m_settings->gotoObjectTime()); });
}

bool QMLUniverseViewWrapper::selectAndPointAt(BodyObject* body)
{
    // Turning takes its duration from the view, not from the goto setting.
    return selectIfCameraCommandTaken(
        body, [this](tavril::Entity* entity) { m_view->pointAtObject(entity, m_view->pointAtDuration()); });
}

// Unlike the two camera commands above, this one leaves the current action out of it and judges
// success by whether the body has plots.
bool QMLUniverseViewWrapper::selectAndTogglePlots(BodyObject* body)
{
    tavril::Entity* entity = BodyObject::bodyOf(body);
    if (!entity) {
        return false;
    }
    // The state is asked before anything is changed, as it decides the direction of the toggle. A
    // body that has plots loses them and is still selected.
    if (m_view->hasTrajectoryPlots(entity)) {
        m_view->clearTrajectoryPlots(entity);
    } else {
        m_view->plotTrajectory(body);
        // Plotting gives no answer that is used here, so the plots are looked up again. If there
        // are still none, the method returns false before the selection is touched.
        if (!m_view->hasTrajectoryPlots(entity)) {
            return false;
        }
    }
    m_view->setSelectedBody(entity);
    return true;
}

void QMLUniverseViewWrapper::pointAtObject(BodyObject* body)
{
    // The handle is unwrapped without a test, so the view may receive a null entity. The selection
    // stays as it was, in contrast to selectAndPointAt.
    m_view->pointAtObject(BodyObject::bodyOf(body), m_view->pointAtDuration());
}

void QMLUniverseViewWrapper::pointAtSelectedObject()
{
    m_view->pointAtSelectedObject(m_view->pointAtDuration());
}

void QMLUniverseViewWrapper::toggleSelectedObject()
{
    m_view->toggleSelectedObject();
}

VisualizerObject* QMLUniverseViewWrapper::getSelectedVisualizer()
{
    // The view's result is narrowed to the handle type QML knows; null, or an object of another
    // class, comes out as null.
    return qobject_cast<VisualizerObject*>(m_view->getSelectedVisualizer());
}

QString QMLUniverseViewWrapper::getSelectedVisualizerName()
{
    return m_view->getSelectedVisualizerName();
}

VectorVisualizerObject* QMLUniverseViewWrapper::castToVectorVisualizer(VisualizerObject* visualizer)
{
    // The cast goes by the object's real class and accepts null, so the result of
    // getSelectedVisualizer can be passed in untested.
    return qobject_cast<VectorVisualizerObject*>(visualizer);
}

void QMLUniverseViewWrapper::lookAlongVector(VisualizerObject* visualizer, bool lookOpposite)
{
    m_view->lookAlongVector(visualizer, lookOpposite);
}

void QMLUniverseViewWrapper::showAntiVector(BodyObject* bodyObj, VisualizerObject* visualizer)
{
    m_view->showAntiVector(bodyObj, visualizer);
}

void QMLUniverseViewWrapper::hideVector(VisualizerObject* visualizer)
{
    m_view->hideVector(visualizer);
}

void QMLUniverseViewWrapper::setVectorProperties(VisualizerObject* visualizer)
{
    m_view->setVectorProperties(visualizer);
}

void QMLUniverseViewWrapper::setCentralBody(BodyObject* body)
{
    m_view->setCentralBody(body);
}

void QMLUniverseViewWrapper::setCentralBodyFixed(BodyObject* body)
{
    m_view->setCentralBodyFixed(body);
}

void QMLUniverseViewWrapper::trackBody(BodyObject* body)
{
    m_view->trackBody(body);
}

VisualizerObject* QMLUniverseViewWrapper::createBodyDirectionVisualizer(BodyObject* from, BodyObject* target)
{
    return m_view->createBodyDirectionVisualizer(from, target);
}

VisualizerObject* QMLUniverseViewWrapper::createViewEllipseVisualizer(BodyObject* from, BodyObject* target)
{
    return m_view->createViewEllipseVisualizer(from, target);
}

VisualizerObject* QMLUniverseViewWrapper::createInertialFrameVisualizer(
    BodyObject* body, const QString& name, const QString& axis)
{
    // The frame name and the axis travel on as plain text; nothing here checks them.
    return m_view->createInertialFrameVisualizer(body, name, axis);
}

VisualizerObject* QMLUniverseViewWrapper::createIntermediateFrameVisualizer(BodyObject* body, const QString& axis)
{
    return m_view->createIntermediateFrameVisualizer(body, axis);
}

VisualizerObject* QMLUniverseViewWrapper::createBodyFixedFrameVisualizer(BodyObject* body, const QString& axis)
{
    return m_view->createBodyFixedFrameVisualizer(body, axis);
}

VisualizerObject* QMLUniverseViewWrapper::createVelocityArrowVisualizer(BodyObject* body)
{
    return m_view->createVelocityArrowVisualizer(body);
}

void QMLUniverseViewWrapper::plotTrajectory(QObject* body)
{
    // These plot calls take any QObject, so the argument goes on unchecked and the view has to
    // find the body in it. The selection is not changed; selectAndTogglePlots is the call that
    // does both.
    m_view->plotTrajectory(body);
}

void QMLUniverseViewWrapper::clearTrajectoryPlots(QObject* body)
{
    m_view->clearTrajectoryPlots(body);
}

bool QMLUniverseViewWrapper::hasTrajectoryPlots(QObject* body)
{
    return m_view->hasTrajectoryPlots(body);
}

double QMLUniverseViewWrapper::instantRadiation(QObject* body)
{
    return m_view->instantRadiation(body);
}

double QMLUniverseViewWrapper::totalRadiation(QObject* body)
{
    return m_view->totalRadiation(body);
}

bool QMLUniverseViewWrapper::hasRadiationModel(QObject* body)
{
    return m_view->hasRadiationModel(body);
}

bool QMLUniverseViewWrapper::hasUniqueRotationModel(QObject* bodyObj)
{
    tavril::Entity* body = BodyObject::bodyOf(bodyObj);
    // The view's query takes the entity itself, so it is asked only once a body has been found;
    // the && stops before the call otherwise.
    return body && m_view->hasUniqueRotationModel(body);
}

bool QMLUniverseViewWrapper::isSensor(QObject* body)
{
    return m_view->isSensor(body);
}

bool QMLUniverseViewWrapper::isObservation(QObject* body)
{
    return m_view->isObservation(body);
}

void QMLUniverseViewWrapper::toggleBoresightVisibility(QObject* body)
{
    // An object that is not a body handle becomes null in the cast and reaches the view as null.
    m_view->toggleBoresightVisibility(qobject_cast<BodyObject*>(body));
}

bool QMLUniverseViewWrapper::isSpacecraft(QObject* body)
{
    return m_view->isSpacecraft(body);
}

bool QMLUniverseViewWrapper::isSpiceEnabled()
{
    // A constant answer, so it says nothing about the current state; the switch itself is
    // bodiesSpiceDriven in QMLOrrelisWrapper.
    return true;
}

QStringList QMLUniverseViewWrapper::getSensorsForBody(QObject* body)
{
    return m_view->getSensorsForBody(body);
}

bool QMLUniverseViewWrapper::isSensorOn(const QString& bodyName)
{
    return m_view->isSensorOn(bodyName);
}

QVector3D QMLUniverseViewWrapper::colorForBodyLegend(const QString& bodyName)
{
    return m_view->colorForBodyLegend(bodyName);
}

// Two enums meet here: the one whose keys QML writes as text and the view's own. They are matched
// by name, so their numbers need not agree. The translation tells RadiationScheme from everything
// else, so a key added to ColorSchemeType would be taken as the resolution scheme until it gets
// its own case.
bool QMLUniverseViewWrapper::schemeKind(const QString& type, int* kind)
{
    bool known = false;
    // The temporary byte array lives to the end of the full expression, so the pointer stays valid
    // during the lookup. The flag decides whether the key exists, not the returned number.
    const int value = QMetaEnum::fromType<ColorSchemeType>().keyToValue(type.toLatin1().constData(), &known);
    if (!known) {
        // The output is left unwritten on this path, so callers must test the result before they
        // use the kind.
        return false;
    }
    *kind = value == RadiationScheme ? UniverseView::RadiationColorScheme : UniverseView::ResolutionColorScheme;
    return true;
}

bool QMLUniverseViewWrapper::hasColorScheme(QObject* body, const QString& type)
{
    int kind = 0;
    // The order matters: the kind is meaningful only after schemeKind has returned true, and &&
    // keeps the view from being asked with the initial 0 for an unknown name.
    return schemeKind(type, &kind) && m_view->hasColorScheme(body, UniverseView::ColorSchemeKind(kind));
}

ColorSchemeObject* QMLUniverseViewWrapper::getColorSchemeObject(QObject* body, const QString& type)
{
    int kind = 0;
    // The same guard as in hasColorScheme, with null as the answer for an unknown name.
    return schemeKind(type, &kind) ? m_view->getColorSchemeObject(body, UniverseView::ColorSchemeKind(kind)) : nullptr;
}

bool QMLUniverseViewWrapper::hasResolutionData(QObject* body)
{
    return m_view->hasResolutionData(body);
}

void QMLUniverseViewWrapper::setStateFromUrl(const QUrl& url)
{
    m_view->setStateFromUrl(url);
}

void QMLUniverseViewWrapper::setMouseClickEventProcessed(bool accepted)
{
    m_view->setMouseClickEventProcessed(accepted);
}

void QMLUniverseViewWrapper::setMouseMoveEventProcessed(bool accepted)
{
    m_view->setMouseMoveEventProcessed(accepted);
}

void QMLUniverseViewWrapper::toggleGallery()
{
    m_view->toggleGallery();
}

void QMLUniverseViewWrapper::gotoHome()
{
    // The trip home takes the same user-set time as selectAndGoto.
    m_view->gotoHome(m_settings->gotoObjectTime());
}

void QMLUniverseViewWrapper::showFrameDialog(BodyObject* body)
{
    m_view->showFrameDialog(body);
}

QVariantMap QMLUniverseViewWrapper::sliderRanges() const
{
    // The outer keys are the names of this wrapper's properties, so a panel can find a slider's
    // range by the property it drives. The property is declared CONSTANT, so QML may read it once
    // and keep the result; the ranges must not change while the program runs. A new slider needs
    // an entry here, or its range reads as undefined.
    return { { QStringLiteral("limitingMagnitude"), rangeMap(kStarBrightnessRange) },
        { QStringLiteral("ambientLight"), rangeMap(kAmbientLightRange) },
        { QStringLiteral("gotoObjectTime"), rangeMap(kGotoObjectTimeRange) },
        { QStringLiteral("vectorScaleFactor"), rangeMap(kVectorScaleFactorRange) } };
}
