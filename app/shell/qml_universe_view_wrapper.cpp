#include "app/shell/qml_universe_view_wrapper.h"

#include "app/catalog/catalog_values.h"
#include "app/shell/body_object.h"
#include "app/shell/vector_visualizer_object.h"
#include "app/view/universe_view.h"
#include "tavril/scene/calendar_date.h"

QMLUniverseViewWrapper::QMLUniverseViewWrapper(UniverseView* view, SimulationSettings* settings, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_settings(settings)
{
    connect(m_settings, &SimulationSettings::centerIndicatorVisibilityChanged, this, &QMLUniverseViewWrapper::centerIndicatorVisibilityChanged);
    connect(m_settings, &SimulationSettings::infoTextVisibilityChanged, this, &QMLUniverseViewWrapper::infoTextVisibilityChanged);
    connect(m_settings, &SimulationSettings::statusMessagesVisibilityChanged, this, &QMLUniverseViewWrapper::statusMessagesVisibilityChanged);
    connect(m_settings, &SimulationSettings::spiceMessagesVisibilityChanged, this, &QMLUniverseViewWrapper::spiceMessagesVisibilityChanged);
    connect(m_settings, &SimulationSettings::equatorialGridVisibilityChanged, this, &QMLUniverseViewWrapper::equatorialGridVisibilityChanged);
    connect(m_settings, &SimulationSettings::eclipticVisibilityChanged, this, &QMLUniverseViewWrapper::eclipticVisibilityChanged);
    connect(m_settings, &SimulationSettings::labelsVisibilityChanged, this, &QMLUniverseViewWrapper::labelsVisibilityChanged);
    connect(m_settings, &SimulationSettings::latLongLabelsVisibilityChanged, this, &QMLUniverseViewWrapper::latLongLabelsVisibilityChanged);
    connect(m_settings, &SimulationSettings::constellationFiguresVisibilityChanged, this, &QMLUniverseViewWrapper::constellationFiguresVisibilityChanged);
    connect(m_settings, &SimulationSettings::constellationNamesVisibilityChanged, this, &QMLUniverseViewWrapper::constellationNamesVisibilityChanged);
    connect(m_settings, &SimulationSettings::planetOrbitsVisibilityChanged, this, &QMLUniverseViewWrapper::planetOrbitsVisibilityChanged);
    connect(m_settings, &SimulationSettings::surfaceLabelsVisibilityChanged, this, &QMLUniverseViewWrapper::surfaceLabelsVisibilityChanged);
    connect(m_settings, &SimulationSettings::observationLabelsVisibilityChanged, this, &QMLUniverseViewWrapper::observationLabelsVisibilityChanged);
    connect(m_settings, &SimulationSettings::starNamesVisibilityChanged, this, &QMLUniverseViewWrapper::starNamesVisibilityChanged);
    connect(m_settings, &SimulationSettings::milkyWayVisibilityChanged, this, &QMLUniverseViewWrapper::milkyWayVisibilityChanged);
    connect(m_settings, &SimulationSettings::cloudsVisibilityChanged, this, &QMLUniverseViewWrapper::cloudsVisibilityChanged);
    connect(m_settings, &SimulationSettings::atmospheresVisibilityChanged, this, &QMLUniverseViewWrapper::atmospheresVisibilityChanged);
    connect(m_settings, &SimulationSettings::eclipseShadowsVisibilityChanged, this, &QMLUniverseViewWrapper::eclipseShadowsVisibilityChanged);
    connect(m_settings, &SimulationSettings::shadowsVisibilityChanged, this, &QMLUniverseViewWrapper::shadowsVisibilityChanged);
    connect(m_settings, &SimulationSettings::reflectionsVisibilityChanged, this, &QMLUniverseViewWrapper::reflectionsVisibilityChanged);
    connect(m_settings, &SimulationSettings::sunGlareVisibilityChanged, this, &QMLUniverseViewWrapper::sunGlareVisibilityChanged);
    connect(m_settings, &SimulationSettings::starStyleChanged, this, &QMLUniverseViewWrapper::starStyleChanged);
    connect(m_settings, &SimulationSettings::stereoModeChanged, this, &QMLUniverseViewWrapper::stereoModeChanged);
    connect(m_settings, &SimulationSettings::timeScaleChanged, this, &QMLUniverseViewWrapper::timeScaleChanged);
    connect(m_settings, &SimulationSettings::pauseStateChanged, this, &QMLUniverseViewWrapper::pauseStateChanged);
    connect(m_settings, &SimulationSettings::limitingMagnitudeChanged, this,
        &QMLUniverseViewWrapper::limitingMagnitudeChanged);
    connect(m_settings, &SimulationSettings::ambientLightMagnitudeChanged, this,
        &QMLUniverseViewWrapper::ambientLightChanged);
    connect(m_view, &UniverseView::contextMenuTriggered, this, &QMLUniverseViewWrapper::contextMenuTriggered);
    connect(m_view, &UniverseView::vectorMenuTriggered, this, &QMLUniverseViewWrapper::vectorMenuTriggered);
    connect(m_view, &UniverseView::recordingVideoChanged, this, &QMLUniverseViewWrapper::recordingVideoChanged);
    connect(m_view, &UniverseView::recordedVideoLengthChanged, this,
        &QMLUniverseViewWrapper::recordedVideoLengthChanged);
    connect(m_view, &UniverseView::simulationDateTimeChanged, this,
        &QMLUniverseViewWrapper::simulationDateTimeChanged);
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
    // The exact inverse of the writing below: TDB−TT comes off before the UTC split.
    const tavril::CalendarDate utc
        = tavril::CalendarDate::utcFromTdbSeconds(tavril::ttFromTdbSeconds(m_view->simulationTime()));
    return toQDateTime(utc);
}

void QMLUniverseViewWrapper::setSimulationDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid()) {
        return;
    }
    m_view->setSimulationTime(toGregorianDate(dateTime.toUTC()).toTdbSeconds());
}

bool QMLUniverseViewWrapper::galleryVisible() const
{
    return m_view->isGalleryVisible();
}

void QMLUniverseViewWrapper::setGalleryVisible(bool visible)
{
    m_view->setGalleryVisible(visible);
}

bool QMLUniverseViewWrapper::recordingVideo() const
{
    return m_view->isRecordingVideo();
}

double QMLUniverseViewWrapper::recordedVideoLength() const
{
    return m_view->recordedVideoLength();
}

void QMLUniverseViewWrapper::setSelectedBody(BodyObject* body)
{
    m_view->setSelectedBody(body);
}

void QMLUniverseViewWrapper::gotoSelectedObject()
{
    m_view->gotoSelectedObject();
}

void QMLUniverseViewWrapper::pointAtObject(BodyObject* body)
{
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

VectorVisualizerObject* QMLUniverseViewWrapper::castToVectorVisualizer(VisualizerObject* visualizer)
{
    return qobject_cast<VectorVisualizerObject*>(visualizer);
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

void QMLUniverseViewWrapper::plotTrajectory(QObject* body)
{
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

bool QMLUniverseViewWrapper::isSpiceEnabled()
{
    return true;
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
    m_view->gotoHome(m_settings->gotoObjectTime());
}
