/*
 * Backs the panel tests with a scene they can change by name, click in and query, most of it over
 * one view, one catalog and one built universe. Names go through the catalog to an entity, and the
 * entity or the view is then changed or asked. The click helpers first place the camera, then draw
 * a frame, then send a real mouse event, so the point clicked follows from the camera's known
 * position. Whatever addPoint and addProbeSensor create is remembered by name, and reset uses that
 * list to undo it between tests.
 */
#include "tests/panels/panel_test_scene.h"

#include "app/catalog/body_info.h"
#include "app/catalog/universe_catalog.h"
#include "app/observations/spice_sensor.h"
#include "app/shell/vector_visualizer_object.h"
#include "app/view/observer_action.h"
#include "app/view/universe_view.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/scene/body.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/universe.h"
#include "tavril/scene/visualizer.h"
#include "tavril/visualizers/direction_vector_visualizer.h"
#include "tavril/visualizers/fixed_vector_visualizer.h"
#include "tests/support/scene_builders.h"

#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The camera stands this far (km) along +z from Probe, looking down -z with
// +y up, so Probe's arrows lie across the middle of the view.
constexpr double kCameraDistance = 1000.0;
// clickArrow counts on this length as well: it aims at a fraction of it, so arrows of another
// length would be hit at another place along them, or missed.
constexpr double kArrowLength = 200.0; // km

tavril::Entity* findBody(UniverseCatalog* catalog, const QString& name)
{
    return catalog->find(name, UniverseCatalog::ExactMatch);
}

} // namespace

// The view and the catalog are kept as plain pointers and must outlive this object; the universe
// struct is copied into a member.
PanelTestScene::PanelTestScene(
    UniverseView* view, UniverseCatalog* catalog, const testsupport::PanelTestUniverse& universe)
    : m_view(view)
    , m_catalog(catalog)
    , m_universe(universe)
{
}

void PanelTestScene::reset()
{
    // Time moves only when a test sets it.
    m_view->settings()->setPauseState(true);
    if (!m_view->getSelectedVisualizerName().isEmpty()) {
        // A click on empty sky drops the selected arrow, as it does for the user.
        m_view->setSelectedBody(m_universe.probe.get());
        placeCamera();
        renderFrame();
        // Probe is at the middle of the view after placeCamera, so a point 5 pixels from the top
        // left corner is far from its arrows.
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    }
    // The cast settles the argument's type, which a bare nullptr would leave to overload
    // resolution.
    m_view->setSelectedBody(static_cast<tavril::Entity*>(nullptr));
    for (const QString& name : m_addedPoints) {
        // The view comes first because the entity is looked up by name in the catalog, and the
        // next line takes that name away.
        m_view->removeEntity(tavril::CountedPtr<tavril::Entity>(findBody(m_catalog, name)));
        m_catalog->removeBody(name);
    }
    m_addedPoints.clear();
    // Has to follow the loop above, since the predicate asks each child whether it has been
    // removed. Sensors from addProbeSensor are listed here as well as in the catalog.
    m_catalog->findInfoForBody(m_universe.probe.get())->removeChildren(&tavril::Entity::isRemoved);
    m_view->setSimulationTime(0.0);
    m_view->setCurrentAction(nullptr);
    for (const QString& name : m_catalog->names()) {
        tavril::Entity* body = findBody(m_catalog, name);
        body->setVisible(true);
        m_view->clearTrajectoryPlots(body);
        // The tags are copied out before anything is removed, because removing a visualizer while
        // iterating over the same container could invalidate the iterator.
        std::vector<std::string> tags;
        if (body->visualizers()) {
            for (const auto& entry : *body->visualizers()) {
                tags.push_back(entry.first);
            }
        }
        for (const std::string& tag : tags) {
            body->removeVisualizer(tag);
        }
        auto* asBody = dynamic_cast<tavril::Body*>(body);
        if (auto* globe = asBody ? dynamic_cast<tavril::WorldGeometry*>(asBody->geometry()) : nullptr) {
            globe->removeLayer("long lat grid");
        }
    }
    // A body taken out of the scene took the sensors' looks at it along.
    for (SpiceSensor* sensor : { m_universe.cameraSensor(), m_universe.spectrometerSensor() }) {
        sensor->setSource(m_universe.probe.get());
        sensor->setTarget(m_universe.mars.get());
    }
    m_view->frameDialog()->hide();
    m_view->vectorPropertiesDialog()->hide();
    placeCamera();
}

void PanelTestScene::placeCamera()
{
    // The centre is set before the position, which is meant as an offset from Probe.
    m_view->setBodyToObserverCenter(m_universe.probe.get());
    m_view->setObserverPosition(Eigen::Vector3d(0.0, 0.0, kCameraDistance));
    m_view->setObserverOrientation(Eigen::Quaterniond::Identity());
}

// Null also when the tag holds a visualizer that is not a vector, since the cast then fails.
QObject* PanelTestScene::arrow(const QString& bodyName, const QString& tag) const
{
    tavril::Entity* body = findBody(m_catalog, bodyName);
    auto* vector = body ? dynamic_cast<tavril::VectorVisualizer*>(body->visualizer(tag.toStdString())) : nullptr;
    if (!vector) {
        return nullptr;
    }
    auto* handle = new VectorVisualizerObject(vector);
    // The handle has no parent to delete it, so it is left to the engine's garbage collector.
    QQmlEngine::setObjectOwnership(handle, QQmlEngine::JavaScriptOwnership);
    return handle;
}

// An unknown body name changes nothing and reports nothing.
void PanelTestScene::addFixedArrow(const QString& bodyName, const QString& tag, double x, double y, double z, bool anti)
{
    tavril::Entity* body = findBody(m_catalog, bodyName);
    if (!body) {
        return;
    }
    auto arrow = tavril::makeCounted<tavril::FixedVectorVisualizer>(kArrowLength, Eigen::Vector3d(x, y, z));
    arrow->setAntiVector(anti);
    body->setVisualizer(tag.toStdString(), arrow);
}

void PanelTestScene::addPoint(const QString& name, const QString& centerName)
{
    tavril::Entity* center = findBody(m_catalog, centerName);
    if (!center) {
        return;
    }
    const auto point = testsupport::makeFixedEntity(
        name.toStdString(), Eigen::Vector3d(1000.0, 0.0, 0.0), tavril::CountedPtr<tavril::Entity>(center));
    m_catalog->addBody(name, point.get(), nullptr);
    m_view->replaceEntity(point, nullptr);
    // Without this entry reset would leave the point in both the view and the catalog.
    m_addedPoints.append(name);
}

// The name joins the same list as the points, so one loop in reset clears both kinds.
void PanelTestScene::addProbeSensor(const QString& name)
{
    const auto sensor = testsupport::makeSensorBody(
        name.toStdString(), tavril::Spectrum(1.0f, 1.0f, 0.0f), m_universe.probe, m_universe.mars);
    m_catalog->addBody(name, sensor.get(), nullptr);
    m_view->replaceEntity(sensor, nullptr);
    m_catalog->findInfoForBody(m_universe.probe.get())->addChild(sensor.get(), BodyClass::Sensor);
    m_addedPoints.append(name);
}

void PanelTestScene::addDirectionArrow(const QString& bodyName, const QString& tag, const QString& targetName)
{
    tavril::Entity* body = findBody(m_catalog, bodyName);
    tavril::Entity* target = findBody(m_catalog, targetName);
    if (body && target) {
        body->setVisualizer(tag.toStdString(),
            tavril::makeCounted<tavril::DirectionVectorVisualizer>(
                kArrowLength, tavril::CountedPtr<tavril::Entity>(target)));
    }
}

bool PanelTestScene::bodyVisible(const QString& bodyName) const
{
    tavril::Entity* body = findBody(m_catalog, bodyName);
    return body && body->isVisible();
}

void PanelTestScene::takeOutOfScene(const QString& bodyName)
{
    if (tavril::Entity* body = findBody(m_catalog, bodyName)) {
        m_view->removeEntity(tavril::CountedPtr<tavril::Entity>(body));
        // Runs after the removal, as it deals with bodies already taken out.
        m_view->forgetRemovedBodies();
    }
}

void PanelTestScene::bringBackIntoScene(const QString& bodyName)
{
    if (tavril::Entity* body = findBody(m_catalog, bodyName)) {
        m_view->universe()->addEntity(tavril::CountedPtr<tavril::Entity>(body));
    }
}

QStringList PanelTestScene::visualizerTags(const QString& bodyName) const
{
    QStringList tags;
    tavril::Entity* body = findBody(m_catalog, bodyName);
    if (body && body->visualizers()) {
        for (const auto& entry : *body->visualizers()) {
            tags.append(QString::fromStdString(entry.first));
        }
    }
    return tags;
}

bool PanelTestScene::visualizerVisible(const QString& bodyName, const QString& tag) const
{
    tavril::Entity* body = findBody(m_catalog, bodyName);
    tavril::Visualizer* visualizer = body ? body->visualizer(tag.toStdString()) : nullptr;
    return visualizer && visualizer->isVisible();
}

// False covers both a missing arrow and a click that left something else selected.
bool PanelTestScene::selectArrow(const QString& tag)
{
    return clickArrow(tag, Qt::LeftButton) && m_view->getSelectedVisualizerName() == tag;
}

// True says only that the click was sent, not that a menu was asked for.
bool PanelTestScene::rightClickArrow(const QString& tag)
{
    return clickArrow(tag, Qt::RightButton);
}

// Projects a point on the arrow to a pixel by hand. With an arrow along +x, a 90 degree vertical
// field of view and an 800 by 400 view, aim is (150, 0, 0), depth 1000 and aspect 2, so nx is
// 0.075 and the click lands at (430, 200).
bool PanelTestScene::clickArrow(const QString& tag, Qt::MouseButton button)
{
    auto* arrow = dynamic_cast<tavril::VectorVisualizer*>(m_universe.probe->visualizer(tag.toStdString()));
    if (!arrow) {
        return false;
    }
    // Selected anew, Probe would drop its selected arrow.
    if (m_view->selectedEntity() != m_universe.probe.get()) {
        m_view->setSelectedBody(m_universe.probe.get());
    }
    placeCamera();
    renderFrame();
    // Three quarters along the arrow, seen from the camera.
    const Eigen::Vector3d aim = arrow->direction(m_universe.probe.get(), m_view->simulationTime()).normalized()
        * (0.75 * kArrowLength);
    const double tanHalfFov = std::tan(m_view->fovY() / 2.0);
    // An arrow toward the camera shortens the depth and one away lengthens it: 850 for +z, 1150
    // for -z. It stays positive because aim is 150 km long.
    const double depth = kCameraDistance - aim.z();
    const double aspect = double(m_view->width()) / m_view->height();
    const double nx = aim.x() / depth / (aspect * tanHalfFov);
    const double ny = aim.y() / depth / tanHalfFov;
    // nx and ny run from -1 to 1 across the view. The sign of ny is flipped because pixel rows
    // count downward.
    const QPoint point(int(std::lround(m_view->width() / 2.0 * (1.0 + nx))),
        int(std::lround(m_view->height() / 2.0 * (1.0 - ny))));
    QTest::mouseClick(m_view, button, Qt::NoModifier, point);
    return true;
}

// With the body at the observer's centre, the middle of the view is the body's middle; the
// distance scales with the radius, so 500 km gives 2000 km.
bool PanelTestScene::rightClickBody(const QString& bodyName)
{
    auto* body = dynamic_cast<tavril::Body*>(findBody(m_catalog, bodyName));
    if (!body || !body->geometry()) {
        return false;
    }
    m_view->setBodyToObserverCenter(body);
    m_view->setObserverPosition(Eigen::Vector3d(0.0, 0.0, 4.0 * body->geometry()->boundingSphereRadius()));
    m_view->setObserverOrientation(Eigen::Quaterniond::Identity());
    renderFrame();
    QTest::mouseClick(m_view, Qt::RightButton, Qt::NoModifier, QPoint(m_view->width() / 2, m_view->height() / 2));
    return true;
}

void PanelTestScene::renderFrame()
{
    // The spy is connected before the update is requested, so the swap can't be missed. Waiting
    // runs the event loop, so other pending events are handled too, and it ends after 60 seconds
    // at the latest.
    QSignalSpy swapped(m_view, &QQuickWindow::frameSwapped);
    m_view->update();
    swapped.wait(60000);
}

QString PanelTestScene::observerCenterName() const
{
    tavril::Entity* center = m_view->observer()->center();
    return center ? QString::fromStdString(center->name()) : QString();
}

int PanelTestScene::observerFrameMode() const
{
    return m_view->observerFrameMode();
}

bool PanelTestScene::cameraActionRunning() const
{
    return m_view->currentAction() != nullptr;
}

bool PanelTestScene::frameDialogVisible() const
{
    return m_view->frameDialog()->isVisible();
}

bool PanelTestScene::vectorDialogVisible() const
{
    return m_view->vectorPropertiesDialog()->isVisible();
}

// A sensor is the geometry of its body, hence the two casts: one to a body, one from its geometry.
SpiceSensor* PanelTestScene::sensorOf(const QString& bodyName) const
{
    auto* body = dynamic_cast<tavril::Body*>(findBody(m_catalog, bodyName));
    return body ? dynamic_cast<SpiceSensor*>(body->geometry()) : nullptr;
}

bool PanelTestScene::sensorOn(const QString& bodyName) const
{
    SpiceSensor* sensor = sensorOf(bodyName);
    return sensor && sensor->isSensorOn();
}

void PanelTestScene::addObservationWindow(const QString& bodyName, double start, double end)
{
    if (SpiceSensor* sensor = sensorOf(bodyName)) {
        sensor->addObservationWindow(start, end);
    }
}

QString PanelTestScene::screenshotPath(const QString& name) const
{
    // The directory macro must be a string literal, as it is joined to the rest at compile time;
    // the name "menu" gives a file panels-menu.png there.
    return QStringLiteral(ORRELIS_SCREENSHOT_DIR "/panels-%1.png").arg(name);
}
