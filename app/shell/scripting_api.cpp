/*
 * Carries out a script's commands for time, camera, object visibility, overlays, catalogs and
 * window by passing them to the main window, the view or the settings, with the catalog turning
 * names into bodies. Numbers from the script are tested for NaN and infinity before a camera move
 * or a fade starts. A failed test or an unknown name usually ends the call quietly, with no error
 * for the script. Turns, shifts and orbits in named directions run through rotate, translate and
 * circle, which hold the shared checks and the conversion to radians. Overlays on a body are
 * stored under text tags, so a show call and its hide call must build the same tag.
 */
#include "app/shell/scripting_api.h"

#include "app/catalog/body_info.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/universe_catalog.h"
#include "app/shell/orrelis.h"
#include "app/shell/time_commands.h"
#include "app/view/simulation_settings.h"
#include "app/view/universe_view.h"
#include "common/constants.h"
#include "tavril/geometry/planet_grid_layer.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/scene/entity.h"

#include <QVariantList>

#include <algorithm>
#include <cmath>

using tavril::CountedPtr;
using tavril::Entity;

namespace {

// The layer of a globe that the grid slots and the context menus share.
const std::string kLatLongGridTag = "long lat grid";
// These letters end the tags of frame arrows. attachFrameAxes and removeFrameAxes both walk this
// list, so what one stores the other can find.
const char* const kAxisNames[] = { "X", "Y", "Z" };

// Gives null for a null body as well as for a body whose geometry is missing or of another type,
// so callers need just one test.
tavril::WorldGeometry* globeOf(Entity* body)
{
    return body ? dynamic_cast<tavril::WorldGeometry*>(body->geometry()) : nullptr;
}

// The catalog conversions read a number that is not finite as 0; from a
// script it is a fault, and must not become a direction or a position.
bool elementsFinite(const QVariant& list)
{
    // An element that is no number at all passes here, and a value that is not a list yields an
    // empty loop and true. Callers must therefore also check the ok flag of the conversion itself.
    for (const QVariant& element : list.toList()) {
        bool ok = false;
        const double number = element.toDouble(&ok);
        if (ok && !std::isfinite(number)) {
            return false;
        }
    }
    return true;
}

// Stores the visualizer on the body under the tag, replacing one stored there.
void attachVisualizer(Entity* body, const QString& tag, const CountedPtr<tavril::Visualizer>& visualizer)
{
    // A null visualizer is ignored, which leaves one already stored under the tag in place.
    if (body && visualizer) {
        body->setVisualizer(tag.toStdString(), visualizer);
    }
}

// The arrows makeAxis builds for the axes X, Y and Z, under prefix + axis.
template <typename MakeAxis> void attachFrameAxes(Entity* body, const QString& prefix, MakeAxis makeAxis)
{
    // Tested before the loop so that makeAxis is never called for an unknown body; the callers'
    // lambdas use the body pointer without a test of their own.
    if (!body) {
        return;
    }
    for (const char* axis : kAxisNames) {
        // With the prefix "ICRF: " the three tags become "ICRF: X", "ICRF: Y" and "ICRF: Z".
        const QString axisName = QLatin1String(axis);
        attachVisualizer(body, prefix + axisName, makeAxis(axisName));
    }
}

void removeVisualizer(Entity* body, const QString& tag)
{
    if (body) {
        body->removeVisualizer(tag.toStdString());
    }
}

} // namespace

// The methods use these pointers without testing them, so they must not be null and must stay
// valid for as long as a script can call in.
ScriptingApi::ScriptingApi(
    QObject* parent, Orrelis* mainWindow, UniverseView* view, SimulationSettings* settings, UniverseCatalog* catalog)
    : QObject(parent)
    , m_mainWindow(mainWindow)
    , m_view(view)
    , m_settings(settings)
    , m_catalog(catalog)
{
}

ScriptingApi::~ScriptingApi() = default;

// Returns null for an unknown name, which callers must expect. The lookup is made anew on each
// call and no body pointer is kept in this class, so loading or unloading catalogs leaves no old
// pointer behind here.
Entity* ScriptingApi::findBody(const QString& name) const
{
    return m_catalog->find(name, UniverseCatalog::ExactMatch);
}

// Converts a script value to a vector and writes the output only on success; on failure the
// caller's variable keeps what it held, which may be nothing initialized.
bool ScriptingApi::finiteVector(const QVariant& list, Eigen::Vector3d& vector)
{
    bool ok = false;
    const Eigen::Vector3d converted = variantToVector3(list, &ok);
    // Both tests are needed: ok reports what the converter rejects, while a list such as [1, NaN,
    // 3] would be converted to (1, 0, 3) and is caught only by elementsFinite.
    if (!ok || !elementsFinite(list)) {
        return false;
    }
    vector = converted;
    return true;
}

// Accepts a finite vector that can serve as a direction, so zero is refused. The length is not
// changed: (0, 0, 5) comes out as (0, 0, 5), and a caller that needs a unit vector must normalize
// it.
bool ScriptingApi::directionVector(const QVariant& list, Eigen::Vector3d& direction)
{
    Eigen::Vector3d vector;
    // The squared length can overflow for huge finite components.
    if (!finiteVector(list, vector) || vector == Eigen::Vector3d::Zero() || !std::isfinite(vector.norm())) {
        return false;
    }
    direction = vector;
    return true;
}

bool ScriptingApi::faster10x()
{
    m_mainWindow->faster();
    // The result is constant and does not report whether the rate changed.
    return true;
}

void ScriptingApi::slower10x()
{
    m_mainWindow->slower();
}

void ScriptingApi::faster2x()
{
    m_mainWindow->faster2();
}

void ScriptingApi::slower2x()
{
    m_mainWindow->slower2();
}

void ScriptingApi::backDay()
{
    m_mainWindow->backDay();
}

void ScriptingApi::forwardDay()
{
    m_mainWindow->forwardDay();
}

void ScriptingApi::backYear()
{
    m_mainWindow->backYear();
}

void ScriptingApi::forwardYear()
{
    m_mainWindow->forwardYear();
}

void ScriptingApi::reverseTime()
{
    m_mainWindow->reverseTime();
}

void ScriptingApi::pause()
{
    m_settings->setPauseState(true);
}

void ScriptingApi::unpause()
{
    m_settings->setPauseState(false);
}

void ScriptingApi::setTime(const QVariant& timeString)
{
    // A value that cannot be parsed as a date leaves the simulation time as it was.
    bool ok = false;
    const double tsec = parseDateValue(timeString, &ok);
    if (ok) {
        m_view->setSimulationTime(tsec);
    }
}

void ScriptingApi::setTimeRate(double rate)
{
    // A clamp lets NaN through, and the clock would stand at NaN for good.
    if (std::isfinite(rate)) {
        // The limits are symmetric, so a negative rate keeps its sign. A rate beyond the limit is
        // cut to it, but an infinite one never gets this far and leaves the old rate in force.
        m_settings->setTimeScale(std::clamp(rate, -kMaximumTimeScaleMagnitude, kMaximumTimeScaleMagnitude));
    }
}

void ScriptingApi::saveScreenShot()
{
    m_mainWindow->saveScreenShot();
}

void ScriptingApi::saveScreenShotToFile(const QString& fileName)
{
    m_mainWindow->saveScreenShotToFile(fileName);
}

void ScriptingApi::startRecordingVideoToFile(const QString& /*fileName*/)
{
}

void ScriptingApi::stopRecordingVideo()
{
}

void ScriptingApi::setVideoRecordingResolution(const QString& resolution)
{
    // The name is converted here only to test it; the main window receives the name, not the size.
    // An unknown name keeps the former setting.
    if (videoSizeFromName(resolution).isValid()) {
        m_mainWindow->setVideoSize(resolution);
    }
}

void ScriptingApi::fadeIn(double duration)
{
    if (std::isfinite(duration)) {
        // The opacity belongs to what covers the scene, not to the scene: fading in goes to 0 and
        // fading out to 1.
        m_view->fadeToOpacity(0.0f, duration);
    }
}

void ScriptingApi::fadeOut(double duration)
{
    if (std::isfinite(duration)) {
        m_view->fadeToOpacity(1.0f, duration);
    }
}

void ScriptingApi::selectObject(const QString& name)
{
    // Unlike most calls that take a name, this one passes a null body on, so an unknown name makes
    // the same request as deselectSelectedObject.
    m_view->setSelectedBody(findBody(name));
}

void ScriptingApi::deselectSelectedObject()
{
    // The cast gives the null pointer the type Entity*, so the call resolves as it does for a
    // body.
    m_view->setSelectedBody(static_cast<Entity*>(nullptr));
}

// Returns the travel time from the settings even when the name is unknown and no move starts, so
// the result is no proof that the body exists.
double ScriptingApi::gotoObject(const QString& name)
{
    const double duration = m_settings->gotoObjectTime();
    if (Entity* body = findBody(name)) {
        m_view->gotoObject(body, duration);
    }
    return duration;
}

void ScriptingApi::gotoObjectInTime(const QString& name, double secs)
{
    Entity* body = findBody(name);
    // Only NaN and infinity are stopped here; zero and negative times reach the view unchanged.
    if (body && std::isfinite(secs)) {
        m_view->gotoObject(body, secs);
    }
}

double ScriptingApi::gotoHome()
{
    const double duration = m_settings->gotoObjectTime();
    m_view->gotoHome(duration);
    return duration;
}

void ScriptingApi::gotoHomeInTime(double secs)
{
    if (std::isfinite(secs)) {
        m_view->gotoHome(secs);
    }
}

void ScriptingApi::setCentralObject(const QString& name)
{
    // The name itself goes to the view, so handling an unknown one is left to it. trackObject and
    // setViewpoint work the same way.
    m_view->setCentralBody(name);
}

double ScriptingApi::pointAtObject(const QString& name)
{
    // This default comes from the view, whereas gotoObject takes its own from the settings. As
    // there, it is returned even if the name is unknown.
    const double duration = m_view->pointAtDuration();
    if (Entity* body = findBody(name)) {
        m_view->pointAtObject(body, duration);
    }
    return duration;
}

void ScriptingApi::pointAtObjectInTime(const QString& name, double secs)
{
    Entity* body = findBody(name);
    if (body && std::isfinite(secs)) {
        m_view->pointAtObject(body, secs);
    }
}

void ScriptingApi::trackObject(const QString& name)
{
    m_view->trackBody(name);
}

bool ScriptingApi::setViewpoint(const QString& name)
{
    return m_view->setViewpoint(name);
}

void ScriptingApi::moveToPov(
    const QString& name, const QVariant& position, const QVariant& lookDirection, const QVariant& upVector, double time)
{
    Entity* body = findBody(name);
    Eigen::Vector3d point;
    Eigen::Vector3d look;
    Eigen::Vector3d up;
    // The vectors are uninitialized until their checks succeed, so the move may be made only when
    // the whole chain holds. The position may be zero, but the two directions may not. One bad
    // argument cancels the move; there is no partial change.
    if (body && finiteVector(position, point) && directionVector(lookDirection, look) && directionVector(upVector, up)
        && std::isfinite(time)) {
        m_view->moveToPointOfView(body, point, look, up, time);
    }
}

// Asks for a new up direction, given in the body's own axes, while keeping the present line of
// sight.
void ScriptingApi::rollToBodyFixedVector(const QString& name, const QVariant& vector, double time)
{
    // One time is used for both orientations below; sampling them at different times would mix the
    // body's own rotation into the result.
    const double t = m_view->simulationTime();
    Entity* body = findBody(name);
    Eigen::Vector3d up;
    if (!body || !directionVector(vector, up) || !std::isfinite(time)) {
        return;
    }
    // The camera's orientation in the body's axes, and its viewing direction there.
    const Eigen::Quaterniond q = body->orientation(t).conjugate() * m_view->getObserverAbsoluteOrientation(t);
    // The camera looks along its own -Z axis, so turning that axis by q gives the line of sight in
    // body axes. If camera and body are aligned, q is the identity and look is (0, 0, -1).
    const Eigen::Vector3d look = q * Eigen::Vector3d(0.0, 0.0, -1.0);
    // Look and up are both in the body's axes at this point, as is needed for them to be used
    // together with the body.
    m_view->adjustObserverOrientation(body, look, up, time);
}

// Common path for roll, pan, tilt and rotateAboutVector. The axis must have unit length, and the
// angle arrives in degrees: 90 is passed on as about 1.5708 radians.
void ScriptingApi::rotate(const Eigen::Vector3d& axis, double angleDegrees, double time)
{
    if (std::isfinite(angleDegrees) && std::isfinite(time)) {
        m_view->rotateObserver(axis, angleDegrees * kRadiansPerDegree, time);
    }
}

// Common path for dolly, truck, crane and translateAlongVector. The fixed directions are unit
// vectors, while translateAlongVector hands over the script's vector with its length unchanged.
void ScriptingApi::translate(const Eigen::Vector3d& direction, double distance, double time)
{
    if (std::isfinite(distance) && std::isfinite(time)) {
        m_view->translateObserver(direction, distance, time);
    }
}

// Common path for the circleCenter calls. It moves the camera around the central body, where
// rotate turns the camera itself. Angles are in degrees here too.
void ScriptingApi::circle(const Eigen::Vector3d& axis, double angleDegrees, double time)
{
    if (std::isfinite(angleDegrees) && std::isfinite(time)) {
        m_view->orbitCentralBody(axis, angleDegrees * kRadiansPerDegree, time);
    }
}

void ScriptingApi::rollLeft(double angle, double time)
{
    // Z lies along the line of sight, so a turn about it rolls the picture. Left and right differ
    // only in the sign of the axis: rollLeft with -10 asks for the same turn as rollRight with 10.
    rotate(Eigen::Vector3d::UnitZ(), angle, time);
}

void ScriptingApi::rollRight(double angle, double time)
{
    rotate(-Eigen::Vector3d::UnitZ(), angle, time);
}

void ScriptingApi::panLeft(double angle, double time)
{
    // Y is the camera's up axis, so this swings the view sideways.
    rotate(Eigen::Vector3d::UnitY(), angle, time);
}

void ScriptingApi::panRight(double angle, double time)
{
    rotate(-Eigen::Vector3d::UnitY(), angle, time);
}

void ScriptingApi::tiltUp(double angle, double time)
{
    // X points to the camera's right, so this raises or lowers the line of sight.
    rotate(Eigen::Vector3d::UnitX(), angle, time);
}

void ScriptingApi::tiltDown(double angle, double time)
{
    rotate(-Eigen::Vector3d::UnitX(), angle, time);
}

void ScriptingApi::rotateAboutVector(const QVariant& vector, double angle, double time)
{
    // The camera turn takes its axis as given: a longer one would turn it further.
    Eigen::Vector3d axis;
    if (directionVector(vector, axis)) {
        // The zero vector has been refused by now, so there is a direction to normalize; (0, 0, 5)
        // becomes (0, 0, 1).
        rotate(axis.normalized(), angle, time);
    }
}

void ScriptingApi::moveTowardsCenter(double distance, double time)
{
    if (std::isfinite(distance) && std::isfinite(time)) {
        m_view->moveTowardsCenter(distance, time);
    }
}

void ScriptingApi::moveAwayFromCenter(double distance, double time)
{
    // A distance of 100 away is sent as -100 towards the center. NaN and infinity stay non-finite
    // when negated, so the test in moveTowardsCenter still stops them.
    moveTowardsCenter(-distance, time);
}

void ScriptingApi::dollyForward(double distance, double time)
{
    // Forward is -Z, the same viewing direction that rollToBodyFixedVector uses.
    translate(-Eigen::Vector3d::UnitZ(), distance, time);
}

void ScriptingApi::dollyBackward(double distance, double time)
{
    translate(Eigen::Vector3d::UnitZ(), distance, time);
}

void ScriptingApi::truckLeft(double distance, double time)
{
    translate(-Eigen::Vector3d::UnitX(), distance, time);
}

void ScriptingApi::truckRight(double distance, double time)
{
    translate(Eigen::Vector3d::UnitX(), distance, time);
}

void ScriptingApi::craneUp(double distance, double time)
{
    translate(Eigen::Vector3d::UnitY(), distance, time);
}

void ScriptingApi::craneDown(double distance, double time)
{
    translate(-Eigen::Vector3d::UnitY(), distance, time);
}

void ScriptingApi::translateAlongVector(const QVariant& vector, double distance, double time)
{
    Eigen::Vector3d direction;
    if (directionVector(vector, direction)) {
        translate(direction, distance, time);
    }
}

void ScriptingApi::circleCenterRight(double angle, double time)
{
    circle(Eigen::Vector3d::UnitY(), angle, time);
}

void ScriptingApi::circleCenterLeft(double angle, double time)
{
    circle(-Eigen::Vector3d::UnitY(), angle, time);
}

void ScriptingApi::circleCenterUp(double angle, double time)
{
    // The sign is opposite to that in tiltUp because the camera's position is what travels. By the
    // right-hand rule, a point on +Z turned by 90 degrees about -X arrives at +Y, which is up.
    circle(-Eigen::Vector3d::UnitX(), angle, time);
}

void ScriptingApi::circleCenterDown(double angle, double time)
{
    circle(Eigen::Vector3d::UnitX(), angle, time);
}

// The distance is the one to end at, not an amount to move by as in moveTowardsCenter.
void ScriptingApi::moveToDistanceFromCenter(double distance, double time)
{
    if (std::isfinite(distance) && std::isfinite(time)) {
        m_view->moveToDistanceFromCenter(distance, time);
    }
}

void ScriptingApi::adjustFov(double yAngle, double dur)
{
    if (std::isfinite(yAngle) && std::isfinite(dur)) {
        // The script gives degrees and the view takes radians, so 60 becomes about 1.0472.
        m_view->adjustFov(yAngle * kRadiansPerDegree, dur);
    }
}

double ScriptingApi::getDistanceFromCenter()
{
    return m_view->getDistanceFromCenter();
}

QVariant ScriptingApi::getCameraOrientation()
{
    const Eigen::Quaterniond q = m_view->getObserverOrientation();
    // The scalar part w comes first, then x, y and z. Scripts that read the list by index depend
    // on this order.
    return QVariantList { q.w(), q.x(), q.y(), q.z() };
}

void ScriptingApi::setCameraOrientation(const QVariant& list)
{
    bool ok = false;
    const Eigen::Quaterniond q = variantToQuaternion(list, &ok);
    // The conversion alone is not enough, for the same reason as in finiteVector; the camera is
    // left as it is if either test fails.
    if (ok && elementsFinite(list)) {
        m_view->setObserverOrientation(q);
    }
}

QVariant ScriptingApi::getCameraPosition()
{
    const Eigen::Vector3d position = m_view->getObserverPosition();
    return QVariantList { position.x(), position.y(), position.z() };
}

void ScriptingApi::setCameraPosition(const QVariant& list)
{
    Eigen::Vector3d position;
    if (finiteVector(list, position)) {
        m_view->setObserverPosition(position);
    }
}

void ScriptingApi::setCameraToInertialFrame()
{
    m_view->changeObserverFrame(SimulationSettings::Inertial);
}

void ScriptingApi::setCameraToBodyFixedFrame()
{
    m_view->changeObserverFrame(SimulationSettings::BodyFixed);
}

void ScriptingApi::setCameraToSynodicFrame()
{
    m_view->changeObserverFrame(SimulationSettings::Synodic);
}

// This frame is tied to a named body, unlike the three modes above. An unknown name leaves the
// current frame in place.
void ScriptingApi::setCameraToLockedFrame(const QString& name)
{
    if (Entity* body = findBody(name)) {
        m_view->setObserverLockedFrame(body);
    }
}

void ScriptingApi::hideObject(const QString& name)
{
    if (Entity* body = findBody(name)) {
        body->setVisible(false);
    }
}

void ScriptingApi::showObject(const QString& name)
{
    if (Entity* body = findBody(name)) {
        body->setVisible(true);
    }
}

void ScriptingApi::hideAllObjects()
{
    // Each name is looked up again by hideObject, and one that gives no body is skipped.
    for (const QString& name : m_catalog->names()) {
        hideObject(name);
    }
}

// Makes the catalog's bodies visible whatever their state was, so objects hidden one by one before
// hideAllObjects do not stay hidden.
void ScriptingApi::showAllObjects()
{
    for (const QString& name : m_catalog->names()) {
        showObject(name);
    }
}

void ScriptingApi::hideTrajectory(const QString& name)
{
    if (Entity* body = findBody(name)) {
        // The plots are removed, not just made invisible; showTrajectory has to build them again.
        m_view->clearTrajectoryPlots(body);
    }
}

void ScriptingApi::showTrajectory(const QString& name)
{
    if (Entity* body = findBody(name)) {
        // The plot is made from the catalog's info, so a width stored by trajectoryWidth while the
        // trajectory was hidden is available here.
        m_view->plotTrajectory(body, m_catalog->findInfo(name));
    }
}

void ScriptingApi::trajectoryWidth(const QString& name, float width)
{
    BodyInfo* info = m_catalog->findInfo(name);
    if (!info || !std::isfinite(width)) {
        return;
    }
    // Stored before the plot is rebuilt, because plotTrajectory receives this same info. The width
    // stays in the info even if nothing is plotted now.
    info->plotLineWidth = width;
    Entity* body = findBody(name);
    // Only a trajectory already on display is redrawn; otherwise setting a width would make a
    // hidden one appear. The old plots are cleared first, since they were made with the old width.
    if (body && m_view->hasTrajectoryPlots(body)) {
        m_view->clearTrajectoryPlots(body);
        m_view->plotTrajectory(body, info);
    }
}

void ScriptingApi::labelFade(const QString& name, double fade)
{
    BodyInfo* info = m_catalog->findInfo(name);
    if (!info || !std::isfinite(fade)) {
        return;
    }
    info->labelFadeSize = fade;
    if (Entity* body = findBody(name)) {
        // The same body is handed back together with its changed info, so that the view can take
        // up the new fade size. The size remains stored even if no body is found.
        m_view->replaceEntity(CountedPtr<Entity>(body), info);
    }
}

// From here to showSpiceMessages, a call sets one switch for the whole view in the settings and
// names no body. Repeating a call sets the same value again.
void ScriptingApi::hideInfoText()
{
    m_settings->setInfoTextVisibility(false);
}

void ScriptingApi::showInfoText()
{
    m_settings->setInfoTextVisibility(true);
}

void ScriptingApi::hideEcliptic()
{
    m_settings->setEclipticVisibility(false);
}

void ScriptingApi::showEcliptic()
{
    m_settings->setEclipticVisibility(true);
}

void ScriptingApi::hidePlanetOrbits()
{
    m_settings->setPlanetOrbitsVisibility(false);
}

void ScriptingApi::showPlanetOrbits()
{
    m_settings->setPlanetOrbitsVisibility(true);
}

void ScriptingApi::hideEquatorialGrid()
{
    m_settings->setEquatorialGridVisibility(false);
}

void ScriptingApi::showEquatorialGrid()
{
    m_settings->setEquatorialGridVisibility(true);
}

void ScriptingApi::hideCenterIndicator()
{
    m_settings->setCenterIndicatorVisibility(false);
}

void ScriptingApi::showCenterIndicator()
{
    m_settings->setCenterIndicatorVisibility(true);
}

void ScriptingApi::hideLabels()
{
    m_settings->setLabelsVisibility(false);
}

void ScriptingApi::showLabels()
{
    m_settings->setLabelsVisibility(true);
}

// Affects the labels through a general setting, whereas hideLatLongGrid further down removes the
// grid of a single body.
void ScriptingApi::hideLatLongLabels()
{
    m_settings->setLatLongLabelsVisibility(false);
}

void ScriptingApi::showLatLongLabels()
{
    m_settings->setLatLongLabelsVisibility(true);
}

void ScriptingApi::hideSurfaceFeatureLabels()
{
    m_settings->setSurfaceLabelsVisibility(false);
}

void ScriptingApi::showSurfaceFeatureLabels()
{
    m_settings->setSurfaceLabelsVisibility(true);
}

void ScriptingApi::hideObservationLabels()
{
    m_settings->setObservationLabelsVisibility(false);
}

void ScriptingApi::showObservationLabels()
{
    m_settings->setObservationLabelsVisibility(true);
}

void ScriptingApi::hideConstellationFigures()
{
    m_settings->setConstellationFiguresVisibility(false);
}

void ScriptingApi::showConstellationFigures()
{
    m_settings->setConstellationFiguresVisibility(true);
}

void ScriptingApi::hideConstellationNames()
{
    m_settings->setConstellationNamesVisibility(false);
}

void ScriptingApi::showConstellationNames()
{
    m_settings->setConstellationNamesVisibility(true);
}

void ScriptingApi::hideStarNames()
{
    m_settings->setStarNamesVisibility(false);
}

void ScriptingApi::showStarNames()
{
    m_settings->setStarNamesVisibility(true);
}

void ScriptingApi::hideStatusMessages()
{
    m_settings->setStatusMessagesVisibility(false);
}

void ScriptingApi::showStatusMessages()
{
    m_settings->setStatusMessagesVisibility(true);
}

void ScriptingApi::hideSpiceMessages()
{
    m_settings->setSpiceMessagesVisibility(false);
}

void ScriptingApi::showSpiceMessages()
{
    m_settings->setSpiceMessagesVisibility(true);
}

// Undoes attachFrameAxes. The prefix must match the one used for showing to the last character,
// including the colon and the space. An unknown body is ignored by removeVisualizer.
void ScriptingApi::removeFrameAxes(const QString& bodyName, const QString& prefix)
{
    Entity* body = findBody(bodyName);
    for (const char* axis : kAxisNames) {
        removeVisualizer(body, prefix + QLatin1String(axis));
    }
}

void ScriptingApi::hideLatLongGrid(const QString& bodyName)
{
    // An unknown name and a body that is not a globe both end here without effect.
    if (tavril::WorldGeometry* globe = globeOf(findBody(bodyName))) {
        globe->removeLayer(kLatLongGridTag);
    }
}

void ScriptingApi::showLatLongGrid(const QString& bodyName)
{
    if (tavril::WorldGeometry* globe = globeOf(findBody(bodyName))) {
        // A new layer is made on each call and set under the shared tag. The local reference ends
        // with this block, so the layer lives on only through the reference the globe holds.
        const auto grid = tavril::makeCounted<tavril::PlanetGridLayer>();
        grid->setVisible(true);
        globe->setLayer(kLatLongGridTag, grid.get());
    }
}

void ScriptingApi::hideTerminator(const QString& bodyName)
{
    removeVisualizer(findBody(bodyName), QStringLiteral("sun terminator"));
}

void ScriptingApi::showTerminator(const QString& bodyName)
{
    Entity* body = findBody(bodyName);
    // The light source is whatever body the catalog lists under exactly this name; without one no
    // terminator is drawn.
    Entity* sun = findBody(QStringLiteral("Sun"));
    if (body && sun) {
        // The edge of a body as seen from the Sun is the border between its lit and dark halves,
        // so an ellipse built for that view serves as the terminator.
        attachVisualizer(body, QStringLiteral("sun terminator"), m_view->createViewEllipseVisualizer(body, sun));
    }
}

void ScriptingApi::hideIcrfFrame(const QString& bodyName)
{
    removeFrameAxes(bodyName, QStringLiteral("ICRF: "));
}

void ScriptingApi::showIcrfFrame(const QString& bodyName)
{
    Entity* body = findBody(bodyName);
    // The lambda refers to local variables, which is sound because attachFrameAxes calls it before
    // returning and does not store it.
    attachFrameAxes(body, QStringLiteral("ICRF: "),
        [&](const QString& axis) { return m_view->createInertialFrameVisualizer(body, QStringLiteral("ICRF"), axis); });
}

void ScriptingApi::hideBodyFixedFrame(const QString& bodyName)
{
    removeFrameAxes(bodyName, QStringLiteral("Body Fixed: "));
}

void ScriptingApi::showBodyFixedFrame(const QString& bodyName)
{
    Entity* body = findBody(bodyName);
    attachFrameAxes(body, QStringLiteral("Body Fixed: "),
        [&](const QString& axis) { return m_view->createBodyFixedFrameVisualizer(body, axis); });
}

void ScriptingApi::hideSpiceFrame(const QString& bodyName, const QString& frameName)
{
    // The tag is built from the frame name, so it must be spelled as it was for showSpiceFrame. A
    // frame called "X1" gives "X1: X", "X1: Y" and "X1: Z".
    removeFrameAxes(bodyName, frameName + QStringLiteral(": "));
}

void ScriptingApi::showSpiceFrame(const QString& bodyName, const QString& frameName)
{
    Entity* body = findBody(bodyName);
    // Passing "ICRF" as the frame name yields the same tags as showIcrfFrame, so the later call
    // replaces the arrows of the earlier one. If no visualizer is made for an axis, that axis is
    // skipped.
    attachFrameAxes(body, frameName + QStringLiteral(": "),
        [&](const QString& axis) { return m_view->createSpiceFrameVisualizer(body, frameName, axis); });
}

void ScriptingApi::hideVelocityVector(const QString& bodyName)
{
    // The tag is fixed, so a body has at most one velocity arrow under it.
    removeVisualizer(findBody(bodyName), QStringLiteral("Velocity direction"));
}

void ScriptingApi::showVelocityVector(const QString& bodyName)
{
    Entity* body = findBody(bodyName);
    attachVisualizer(body, QStringLiteral("Velocity direction"), m_view->createVelocityArrowVisualizer(body));
}

void ScriptingApi::hideDirectionVector(const QString& from, const QString& target)
{
    Entity* fromBody = findBody(from);
    if (fromBody && findBody(target)) {
        removeVisualizer(fromBody, target + QStringLiteral(" direction"));
    }
}

void ScriptingApi::showDirectionVector(const QString& from, const QString& target)
{
    Entity* fromBody = findBody(from);
    Entity* targetBody = findBody(target);
    if (fromBody && targetBody) {
        // The target's name is part of the tag, as in "Mars direction", so one body can carry
        // arrows to several targets, and showing the same target again replaces its arrow.
        attachVisualizer(fromBody, target + QStringLiteral(" direction"),
            m_view->createBodyDirectionVisualizer(fromBody, targetBody));
    }
}

void ScriptingApi::loadCatalogFile(const QString& fileName)
{
    m_mainWindow->loadCatalogFile(fileName);
}

void ScriptingApi::unloadLastCatalog()
{
    m_mainWindow->unloadLastCatalog();
}

void ScriptingApi::displayNote(const QString& message, double duration)
{
    if (std::isfinite(duration)) {
        m_view->displayNote(message, duration);
    }
}

void ScriptingApi::hideToolBar()
{
    // The flag means hidden, so true removes the tool bar and showToolBar passes false.
    m_mainWindow->setHideToolBar(true);
}

void ScriptingApi::showToolBar()
{
    m_mainWindow->setHideToolBar(false);
}

void ScriptingApi::minimizeWindow()
{
    m_mainWindow->minimize();
}

void ScriptingApi::showFullScreen()
{
    m_mainWindow->setFullScreen(true);
}

void ScriptingApi::showNormalWindow()
{
    m_mainWindow->setFullScreen(false);
}

void ScriptingApi::setWindowResolution(const QString& resolution)
{
    // The name is not checked here, unlike in setVideoRecordingResolution; the main window has to
    // deal with one it does not know.
    m_mainWindow->resizeToResolution(resolution);
}

void ScriptingApi::quit()
{
    m_mainWindow->quit();
}
