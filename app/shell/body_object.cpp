/*
 * Lets the user interface query and change a body through a counted pointer that may be empty or
 * may outlive the body's place in the scene. Access passes through body(), which gives null for an
 * empty handle or a removed body; the names and the removed flag read the pointer directly, so
 * they still work after removal. Visualizers and the grid layer are found by string tag on the
 * body or its globe and are not cached here. The time queries rest on presenceAt, and the two-body
 * measurements share the guard in partnerAt before they subtract states.
 */
#include "app/shell/body_object.h"

#include "app/shell/vector_visualizer_object.h"
#include "app/shell/visualizer_object.h"
#include "app/view/body_names.h"
#include "tavril/geometry/planet_grid_layer.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/visualizer.h"
#include "tavril/visualizers/vector_visualizer.h"

#include <QQmlEngine>

using tavril::CountedPtr;
using tavril::Entity;

namespace {

// Reading, adding and removing the grid share this key; if they differed, the longLatGrid property
// would no longer follow its setter.
const char kLongLatGridLayer[] = "long lat grid";

const char* const kIcrfTags[3] = { "ICRF: X", "ICRF: Y", "ICRF: Z" };
const char* const kIntermediateTags[3] = { "Intermediate: X", "Intermediate: Y", "Intermediate: Z" };
const char* const kBodyFixedTags[3] = { "Body Fixed: X", "Body Fixed: Y", "Body Fixed: Z" };

// The cast also turns a null geometry into null, so callers need one check for no body, no
// geometry and geometry of another kind.
tavril::WorldGeometry* globeOf(const Entity* body)
{
    return body ? dynamic_cast<tavril::WorldGeometry*>(body->geometry()) : nullptr;
}

} // namespace

BodyObject::BodyObject(Entity* body, QObject* parent)
    : QObject(parent)
    , m_body(body)
{
}

// Defined here, where Entity is a complete type, because destroying m_body releases a count on it
// and the header only forward-declares it.
BodyObject::~BodyObject() = default;

Entity* BodyObject::body() const
{
    return m_body && !m_body->isRemoved() ? m_body.get() : nullptr;
}

Entity* BodyObject::bodyOf(const QObject* handle)
{
    const auto* bodyObject = qobject_cast<const BodyObject*>(handle);
    return bodyObject ? bodyObject->body() : nullptr;
}

QString BodyObject::name() const
{
    return m_body ? QString::fromStdString(m_body->name()) : QString();
}

QString BodyObject::displayName() const
{
    return m_body ? entityDisplayName(*m_body) : QString();
}

bool BodyObject::isRemoved() const
{
    // Tests m_body itself, since body() would already hide a removed body; an empty handle answers
    // false.
    return m_body && m_body->isRemoved();
}

bool BodyObject::isEllipsoid() const
{
    // The local variable hides the method of the same name even in its own initializer, so this->
    // is needed.
    const Entity* body = this->body();
    const tavril::Geometry* geometry = body ? body->geometry() : nullptr;
    return geometry && geometry->isEllipsoidal();
}

bool BodyObject::hasAnyVisualizer(const char* const tags[3]) const
{
    const Entity* body = this->body();
    if (!body) {
        return false;
    }
    // One axis is enough: a frame with just its Y arrow left still reads as shown.
    for (int i = 0; i < 3; ++i) {
        if (body->visualizer(tags[i])) {
            return true;
        }
    }
    return false;
}

bool BodyObject::icrfFrame() const
{
    return hasAnyVisualizer(kIcrfTags);
}

bool BodyObject::intermediateFrame() const
{
    return hasAnyVisualizer(kIntermediateTags);
}

bool BodyObject::bodyFixedFrame() const
{
    return hasAnyVisualizer(kBodyFixedTags);
}

bool BodyObject::velocityArrow() const
{
    return hasVisualizer(QStringLiteral("Velocity direction"));
}

bool BodyObject::longLatGrid() const
{
    const tavril::WorldGeometry* globe = globeOf(body());
    return globe && globe->layer(kLongLatGridLayer);
}

void BodyObject::setLongLatGrid(bool visible)
{
    tavril::WorldGeometry* globe = globeOf(body());
    if (!globe) {
        return;
    }
    if (visible) {
        const auto grid = tavril::makeCounted<tavril::PlanetGridLayer>();
        grid->setVisible(true);
        globe->setLayer(kLongLatGridLayer, grid.get());
    } else {
        globe->removeLayer(kLongLatGridLayer);
    }
}

bool BodyObject::hasVisualizer(const QString& name) const
{
    const Entity* body = this->body();
    return body && body->visualizer(name.toStdString());
}

void BodyObject::removeVisualizer(const QString& name)
{
    if (Entity* body = this->body()) {
        body->removeVisualizer(name.toStdString());
    }
}

void BodyObject::setVisualizer(const QString& name, VisualizerObject* visualizer)
{
    Entity* body = this->body();
    if (!body) {
        return;
    }
    tavril::Visualizer* held = visualizer ? visualizer->visualizer() : nullptr;
    if (held) {
        body->setVisualizer(name.toStdString(), CountedPtr<tavril::Visualizer>(held));
    } else {
        body->removeVisualizer(name.toStdString());
    }
}

VectorVisualizerObject* BodyObject::arrow(const QString& name) const
{
    const Entity* body = this->body();
    auto* arrow = body ? dynamic_cast<tavril::VectorVisualizer*>(body->visualizer(name.toStdString())) : nullptr;
    if (!arrow) {
        return nullptr;
    }
    // Each call allocates a separate handle; JavaScript ownership lets the QML garbage collector
    // delete it once no script refers to it.
    auto* handle = new VectorVisualizerObject(arrow);
    QQmlEngine::setObjectOwnership(handle, QQmlEngine::JavaScriptOwnership);
    return handle;
}

BodyPresence BodyObject::presenceAt(double t) const
{
    const Entity* body = this->body();
    return body ? bodyPresenceAt(*body, t) : BodyPresence::NotExisting;
}

bool BodyObject::existsAt(double t) const
{
    // A body that exists but has no position still counts as existing, which is why this compares
    // against NotExisting and not Present.
    return presenceAt(t) != BodyPresence::NotExisting;
}

bool BodyObject::hasPositionAt(double t) const
{
    return presenceAt(t) == BodyPresence::Present;
}

QString BodyObject::absenceAt(double t) const
{
    const BodyPresence presence = presenceAt(t);
    if (presence == BodyPresence::Present) {
        return QString();
    }
    const Entity* body = this->body();
    // With body() null, presence is NotExisting and the text comes from that value alone;
    // displayName() still names a removed body.
    return displayName() + QLatin1Char(' ') + (body ? bodyAbsenceText(*body, t) : bodyAbsenceText(presence));
}

QString BodyObject::holdAt(double t) const
{
    if (!hasPositionAt(t)) {
        return QString();
    }
    // Dereferencing m_body relies on the check above: presenceAt reports Present only when body()
    // is not null.
    const QString hold = bodyHoldText(*m_body, t);
    return hold.isEmpty() ? QString() : displayName() + QLatin1Char(' ') + hold;
}

// A non-null result also guarantees that this handle's m_body can be dereferenced, which the three
// measurements rely on. It checks existence, not position, so missing data reach the arithmetic.
const Entity* BodyObject::partnerAt(const BodyObject* other, double t) const
{
    if (!other || !existsAt(t) || !other->existsAt(t)) {
        return nullptr;
    }
    return other->body();
}

double BodyObject::distanceTo(BodyObject* other, double t) const
{
    const Entity* otherBody = partnerAt(other, t);
    if (!otherBody) {
        return 0.0;
    }
    return (m_body->position(t) - otherBody->position(t)).norm();
}

double BodyObject::altitudeAbove(BodyObject* other, double t) const
{
    const Entity* otherBody = partnerAt(other, t);
    if (!otherBody) {
        return 0.0;
    }
    const tavril::Geometry* geometry = otherBody->geometry();
    if (!geometry || !geometry->isEllipsoidal()) {
        return 0.0;
    }
    // The ellipsoid's axes are the body's own: the offset goes into them.
    const Eigen::Vector3d offset = m_body->position(t) - otherBody->position(t);
    // The conjugate of a unit quaternion is its inverse, so it takes inertial axes to body axes.
    // With the other body turned 90 degrees about z, an inertial offset of (7000, 0, 0) becomes
    // (0, -7000, 0).
    const Eigen::Vector3d inBodyAxes = otherBody->orientation(t).conjugate() * offset;
    return geometry->ellipsoid().distance(inBodyAxes);
}

double BodyObject::relativeSpeed(BodyObject* other, double t) const
{
    const Entity* otherBody = partnerAt(other, t);
    if (!otherBody) {
        return 0.0;
    }
    // The norm is taken after subtracting, so direction counts: velocities (7, 0, 0) and (4, 4, 0)
    // differ by (3, -4, 0), giving 5 km/s, not the difference of the two speeds.
    return (m_body->state(t).velocity - otherBody->state(t).velocity).norm();
}
