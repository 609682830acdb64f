#include "app/view/universe_view.h"

#include "app/catalog/body_info.h"
#include "app/catalog/universe_catalog.h"
#include "app/shell/body_object.h"
#include "app/shell/vector_visualizer_object.h"
#include "app/view/gallery_overlay.h"
#include "app/view/marker_layer.h"
#include "app/view/observer_action.h"
#include "app/view/simulation_settings.h"
#include "common/constants.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/observer_controller.h"
#include "tavril/scene/pick_result.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/vector_visualizer.h"

#include <QGestureEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QQuickItem>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using tavril::CountedPtr;
using tavril::Entity;

namespace {

// A press and release that moved less than this many pixels is a click.
constexpr int kDragThreshold = 4;
// A release this soon after a double click (seconds of the events' own
// timestamps, when the user pressed, however late they are handled) is its tail.
constexpr double kDoubleClickGuard = 0.2;
// Below this field of view the overlay shows its reticle after a change.
constexpr double kReticleFovLimit = 20.0 * kRadiansPerDegree;
// Orbiting slows to a stop within this part of a globe's radius from its surface.
constexpr double kOrbitSlowdownBand = 0.1;
constexpr double kLimitingMagnitudeStep = 0.2;
constexpr float kSelectionMarkerSize = 20.0f;
constexpr double kSelectionMarkerLifetime = 0.5;

// -1 for "[" (fewer faint stars), +1 for "]", typed alone, else 0. Shift
// counts only through the character: where the layout needs it for a
// bracket the text is the bracket, elsewhere a brace. With Ctrl, Alt or Meta
// the keys are other commands' (Ctrl+[ and Ctrl+] step the date).
int limitingMagnitudeStep(const QKeyEvent& event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return 0;
    }
    const QString text = event.text();
    if (text == QLatin1String("[")) {
        return -1;
    }
    return text == QLatin1String("]") ? 1 : 0;
}

} // namespace

bool UniverseView::keysGoToPanels() const
{
    const QQuickItem* item = activeFocusItem();
    return item && !item->objectName().isEmpty();
}

void UniverseView::keyPressEvent(QKeyEvent* event)
{
    const bool toPanels = keysGoToPanels();
    // Every press replaces the bracket held: after Ctrl, a "]" whose press
    // went to its shortcut steps nothing when it is let go, Ctrl or not.
    m_magnitudeKey = !toPanels && limitingMagnitudeStep(*event) != 0 ? event->key() : 0;
    if (toPanels) {
        QQuickView::keyPressEvent(event);
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Left:
        m_rollLeftKey = true;
        break;
    case Qt::Key_Right:
        m_rollRightKey = true;
        break;
    case Qt::Key_Up:
        (shift ? m_zoomInKey : m_pitchUpKey) = true;
        break;
    case Qt::Key_Down:
        (shift ? m_zoomOutKey : m_pitchDownKey) = true;
        break;
    case Qt::Key_Escape:
        QQuickView::keyPressEvent(event);
        break;
    default:
        if (!shift) {
            QQuickView::keyPressEvent(event);
        }
        break;
    }
}

void UniverseView::keyReleaseEvent(QKeyEvent* event)
{
    if (keysGoToPanels()) {
        QQuickView::keyReleaseEvent(event);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Left:
        m_rollLeftKey = false;
        break;
    case Qt::Key_Right:
        m_rollRightKey = false;
        break;
    case Qt::Key_Up:
        // Shift may have been pressed or let go while the key was held: any
        // release stops both motions the key can start.
        m_pitchUpKey = false;
        m_zoomInKey = false;
        break;
    case Qt::Key_Down:
        m_pitchDownKey = false;
        m_zoomOutKey = false;
        break;
    case Qt::Key_Escape:
        if (m_currentAction) {
            setStatusMessage(tr("Motion canceled"));
            m_currentAction = nullptr;
        }
        if (isGalleryVisible()) {
            m_gallery->setVisible(false);
        }
        break;
    default:
        QQuickView::keyReleaseEvent(event);
        break;
    }

    // A bracket steps the stars as it is let go, alone, after the view saw it
    // pressed alone.
    const bool pressedAlone = m_magnitudeKey != 0 && event->key() == m_magnitudeKey;
    if (pressedAlone) {
        m_magnitudeKey = 0;
    }
    const int step = pressedAlone ? limitingMagnitudeStep(*event) : 0;
    if (step < 0) {
        m_settings->setLimitingMagnitude(std::max(
            m_settings->limitingMagnitude() - kLimitingMagnitudeStep, SimulationSettings::BrightestLimitingMagnitude));
    } else if (step > 0) {
        m_settings->setLimitingMagnitude(std::min(
            m_settings->limitingMagnitude() + kLimitingMagnitudeStep, SimulationSettings::FaintestLimitingMagnitude));
    } else if (event->key() == Qt::Key_W && (modifiers & Qt::AltModifier) && shift) {
        m_wireframe = !m_wireframe;
    }
}

void UniverseView::mousePressEvent(QMouseEvent* event)
{
    QQuickView::mousePressEvent(event);
    m_lastMousePos = event->pos();
    m_mouseMotion = 0;
}

void UniverseView::mouseMoveEvent(QMouseEvent* event)
{
    m_mouseMoveProcessed = true;
    QQuickView::mouseMoveEvent(event);
    if (m_mouseMoveProcessed) {
        return;
    }
    if (isGalleryVisible()) {
        m_gallery->hover(Eigen::Vector4i(0, 0, width(), height()), event->x(), event->y());
        return;
    }

    const int dx = event->x() - m_lastMousePos.x();
    const int dy = event->y() - m_lastMousePos.y();
    m_mouseMotion += std::abs(dx) + std::abs(dy);
    const Qt::MouseButtons buttons = event->buttons();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool shift = modifiers & Qt::ShiftModifier;
    if ((buttons & Qt::LeftButton) && shift) {
        m_observer->changeDistance(std::pow(2.0, dy / 200.0));
    } else if ((buttons & Qt::RightButton) && shift) {
        setFOV(std::exp(dy / 1000.0) * m_fovY);
        // The overlay shows its reticle while the view is narrow.
        if (m_fovY < kReticleFovLimit) {
            m_fovChangeTime = m_realTime;
        }
    } else if ((buttons & Qt::RightButton) || ((buttons & Qt::LeftButton) && (modifiers & Qt::AltModifier))) {
        turnCamera(dx, dy);
    } else if (buttons & Qt::LeftButton) {
        orbitCamera(dx, dy);
    }
    m_lastMousePos = event->pos();
    update();
}

void UniverseView::turnCamera(double dx, double dy)
{
    // Slower turns in a narrow field of view, so that a pixel stays a pixel.
    const double k = m_fovY * kDegreesPerRadian / 25.0;
    m_controller->applyPitch(dy / 100.0 * k);
    m_controller->applyYaw(dx / 100.0 * k);
}

void UniverseView::orbitCamera(double dx, double dy)
{
    double a = dy / 100.0;
    double b = dx / 100.0;
    const Entity* center = m_observer->center();
    if (const auto* globe = dynamic_cast<const tavril::WorldGeometry*>(center ? center->geometry() : nullptr)) {
        const double radius = 0.5 * double(globe->ellipsoidAxes().maxCoeff());
        const double distance = m_observer->position().norm();
        const double slowdown = std::clamp((distance - radius) / (kOrbitSlowdownBand * radius), 0.0, 1.0);
        a *= slowdown;
        b *= slowdown;
    }
    m_controller->applyOrbitTorque(Eigen::Vector3d(-a, 0.0, 0.0));
    m_controller->applyOrbitTorque(Eigen::Vector3d(0.0, -b, 0.0));
}

void UniverseView::mouseReleaseEvent(QMouseEvent* event)
{
    m_mouseClickProcessed = true;
    QQuickView::mouseReleaseEvent(event);
    if (m_mouseClickProcessed) {
        return;
    }
    if (isGalleryVisible()) {
        if (m_gallery->click(Eigen::Vector4i(0, 0, width(), height()), event->x(), event->y())) {
            // Selected only when the go-to is taken: a refused command changes nothing.
            const QString name = QString::fromStdString(m_gallery->tileName(m_gallery->pressedIndex()));
            Entity* body = m_catalog ? m_catalog->find(name, UniverseCatalog::IgnoreCase) : nullptr;
            if (body && !refuseAbsentBody(body)) {
                setSelectedBody(body);
                gotoObject(body, m_settings->gotoObjectTime());
            }
        } else {
            m_gallery->setVisible(false);
        }
        return;
    }
    if (m_mouseMotion >= kDragThreshold) {
        return;
    }
    if (event->button() == Qt::LeftButton && event->timestamp() * 1e-3 - m_lastDoubleClickTime > kDoubleClickGuard) {
        selectClickedBody(event->pos());
    } else if (event->button() == Qt::RightButton) {
        requestContextMenu(event->pos());
    }
}

void UniverseView::selectClickedBody(const QPoint& position)
{
    m_controller->stop();
    if (m_selectedEntity) {
        tavril::VisualizerPickResult picked = pickAt(position);
        m_selectedVisualizer = picked.visualizer;
        m_selectedVisualizerName = picked.name;
        if (m_selectedVisualizer) {
            return;
        }
    }
    setSelectedBody(pickObject(position));
    if (!m_selectedEntity) {
        return;
    }
    Eigen::Vector4f color = Eigen::Vector4f::Ones();
    if (const BodyInfo* info
        = m_catalog ? m_catalog->findInfo(QString::fromStdString(m_selectedEntity->name())) : nullptr) {
        color.head<3>() = info->labelColor.head<3>();
    }
    m_markers->addMarker(m_selectedEntity, color, kSelectionMarkerSize, 0, m_realTime, kSelectionMarkerLifetime);
}

void UniverseView::requestContextMenu(const QPoint& position)
{
    if (m_selectedEntity) {
        const tavril::VisualizerPickResult picked = pickAt(position);
        if (auto* vector = dynamic_cast<tavril::VectorVisualizer*>(picked.visualizer.get())) {
            // A handle made with nobody to free it would keep the arrow alive for good.
            if (isSignalConnected(QMetaMethod::fromSignal(&UniverseView::vectorMenuTriggered))) {
                emit vectorMenuTriggered(position.x(), position.y(), handOverToQml(new VectorVisualizerObject(vector)),
                    QString::fromStdString(picked.name));
            }
        }
        if (picked.visualizer) {
            return;
        }
    }
    Entity* body = pickObject(position);
    if (body && isSignalConnected(QMetaMethod::fromSignal(&UniverseView::contextMenuTriggered))) {
        emit contextMenuTriggered(position.x(), position.y(), handOverToQml(new BodyObject(body)));
    }
}

void UniverseView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QQuickView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_lastDoubleClickTime = event->timestamp() * 1e-3;
    if (Entity* body = pickObject(event->pos())) {
        setSelectedBody(body);
        gotoObject(body, m_settings->gotoObjectTime());
    }
}

void UniverseView::wheelEvent(QWheelEvent* event)
{
    QQuickView::wheelEvent(event);
    const QPoint delta = event->angleDelta();
    if (event->isAccepted() || std::abs(delta.x()) > std::abs(delta.y())) {
        return;
    }
    // Eighths of a degree, 120 to a notch; turning the wheel away moves in.
    m_controller->dolly(std::pow(1.03, delta.y() / 120.0 / -50.0));
    update();
}

bool UniverseView::event(QEvent* event)
{
    if (event->type() == QEvent::Gesture) {
        return gestureEvent(static_cast<QGestureEvent*>(event));
    }
    if (event->type() == QEvent::ShortcutOverride && keysGoToPanels()) {
        // Every key is the panel field's while it has the keys: a field takes
        // only some combinations for itself, and the others (Ctrl+L, Ctrl+G)
        // would run the main window's commands while the user types.
        QQuickView::event(event);
        event->accept();
        return true;
    }
    return QQuickView::event(event);
}

void UniverseView::setMouseClickEventProcessed(bool accepted)
{
    m_mouseClickProcessed = accepted;
}

void UniverseView::setMouseMoveEventProcessed(bool accepted)
{
    m_mouseMoveProcessed = accepted;
}

Eigen::Vector2d UniverseView::scenePixel(const QPoint& position) const
{
    const qreal ratio = devicePixelRatio();
    return Eigen::Vector2d(position.x() * ratio, (height() - position.y()) * ratio);
}

std::optional<UniverseView::StereoEye> UniverseView::pickEye(const Eigen::Vector2d& pixel) const
{
    const Eigen::Vector4i viewport = sceneViewport();
    if (m_settings->stereoMode() != SimulationSettings::SideBySide) {
        // Only the direction of the pick ray depends on near and far.
        return StereoEye { m_observer->absolutePosition(m_simulationTime),
            tavril::ViewProjection::createPerspective(
                float(m_fovY), float(viewport[2]) / float(std::max(viewport[3], 1)), 1.0f, 100.0f),
            viewport };
    }
    for (const StereoEye& eye : stereoEyes(viewport)) {
        if (pixel.x() >= eye.viewport[0] && pixel.x() < eye.viewport[0] + eye.viewport[2]) {
            return eye;
        }
    }
    return std::nullopt;
}

Entity* UniverseView::pickObject(const QPoint& position) const
{
    const Eigen::Vector2d pixel = scenePixel(position);
    const std::optional<StereoEye> eye = pickEye(pixel);
    tavril::PickResult result;
    const bool hit = eye
        && m_universe->pickObjectAtPixel(m_simulationTime, pixel, eye->position,
            m_observer->absoluteOrientation(m_simulationTime), eye->projection, eye->viewport, &result);
    return hit ? result.hitEntity.get() : nullptr;
}

tavril::VisualizerPickResult UniverseView::pickAt(const QPoint& position) const
{
    tavril::VisualizerPickResult result;
    const Eigen::Vector2d pixel = scenePixel(position);
    const std::optional<StereoEye> eye = m_selectedEntity ? pickEye(pixel) : std::nullopt;
    if (eye) {
        tavril::pickObjectAtPixel(m_simulationTime, pixel, eye->position,
            m_observer->absoluteOrientation(m_simulationTime), eye->projection, eye->viewport, &result,
            m_selectedEntity.get());
    }
    return result;
}
