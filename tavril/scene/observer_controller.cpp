#include "tavril/scene/observer_controller.h"

#include "tavril/scene/arc.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/observer.h"

#include <Eigen/Geometry>

#include <cmath>

namespace tavril {

namespace {

// Slower turns and dollies than these are the tail of the damping and stop.
constexpr double kMinimumRate = 1e-6;
constexpr double kMinimumDollyChange = 1e-6;

// Globes are recognised by their class name, so this layer needs no globe header.
const char* const kGlobeClassName = "WorldGeometry";

// A camera lifted out of a globe stops this far above its surface, as a part
// of the globe's largest semi-axis: clear of the surface's depth range.
constexpr double kSurfaceClearance = 1e-4;

// The semi-axes of the entity's globe; zero when it has none.
Eigen::Vector3d globeSemiAxes(const Entity& entity)
{
    const Geometry* geometry = entity.geometry();
    if (!geometry || geometry->className() != kGlobeClassName) {
        return Eigen::Vector3d::Zero();
    }
    return geometry->ellipsoid().semiAxes();
}

// The largest semi-axis of the entity's globe; 0 when it has none.
double globeRadius(const Entity& entity)
{
    return globeSemiAxes(entity).maxCoeff();
}

// The point, in the body axes of a globe with the given semi-axes, where a
// camera at bodyFixed belongs: itself when outside the globe, else the point
// clearance above the surface on the line from the centre through it.
Eigen::Vector3d outsideGlobe(const Eigen::Vector3d& bodyFixed, const Eigen::Vector3d& semiAxes)
{
    const double scale = bodyFixed.cwiseQuotient(semiAxes).norm();
    if (!(scale < 1.0)) {
        return bodyFixed;
    }
    // A camera at the very centre has no line out; it leaves along the pole.
    const Eigen::Vector3d direction
        = scale > 0.0 ? Eigen::Vector3d(bodyFixed.normalized()) : Eigen::Vector3d::UnitZ();
    const double surface = 1.0 / direction.cwiseQuotient(semiAxes).norm();
    return direction * (surface + kSurfaceClearance * semiAxes.maxCoeff());
}

// The rotation by |velocity| × dt about velocity; false below the minimum rate.
bool rotationOver(const Eigen::Vector3d& velocity, double dt, Eigen::Quaterniond& rotation)
{
    const double rate = velocity.norm();
    if (!(rate > kMinimumRate)) {
        return false;
    }
    rotation = Eigen::Quaterniond(Eigen::AngleAxisd(rate * dt, velocity / rate));
    return true;
}

} // namespace

Entity* centerUpChain(const Entity& body, double t)
{
    const Arc* arc = body.chronology()->nearestArc(t);
    return arc && arc->center() != &body ? arc->center() : nullptr;
}

Entity* nearestBodyWithPosition(Entity* body, double t)
{
    for (int depth = 0; body && depth < kMaxEntityChainDepth; ++depth) {
        if (body->position(t).allFinite()) {
            return body;
        }
        body = centerUpChain(*body, t);
    }
    return nullptr;
}

ObserverController::ObserverController() = default;

ObserverController::~ObserverController() = default;

std::string ObserverController::className() const
{
    return "ObserverController";
}

void ObserverController::setObserver(const CountedPtr<Observer>& observer)
{
    m_observer = observer;
}

void ObserverController::applyOrbitTorque(const Eigen::Vector3d& velocity)
{
    m_orbitVelocity += velocity;
}

void ObserverController::applyPitch(double rate)
{
    m_rotationVelocity.x() += rate;
}

void ObserverController::applyYaw(double rate)
{
    m_rotationVelocity.y() += rate;
}

void ObserverController::applyRoll(double rate)
{
    m_rotationVelocity.z() += rate;
}

void ObserverController::dolly(double factor)
{
    // A factor of 0 or below would send the camera through the centre, or to
    // NaN once raised to a fractional power.
    if (!(factor > 0.0) || !std::isfinite(factor)) {
        return;
    }
    m_dollyFactor *= factor;
}

void ObserverController::stop()
{
    m_orbitVelocity.setZero();
    m_rotationVelocity.setZero();
    m_dollyFactor = 1.0;
}

void ObserverController::tick(double dt)
{
    if (!m_observer) {
        return;
    }
    if (!(dt > 0.0)) {
        dt = 0.0;
    }

    const double decay = std::exp(-dt * m_damping);
    m_orbitVelocity *= decay;
    m_rotationVelocity *= decay;
    m_dollyFactor = std::pow(m_dollyFactor, decay);

    Eigen::Quaterniond rotation;
    if (rotationOver(m_orbitVelocity, dt, rotation)) {
        m_observer->orbit(rotation);
    }
    if (rotationOver(m_rotationVelocity, dt, rotation)) {
        m_observer->rotate(rotation);
    }
    if (std::abs(m_dollyFactor - 1.0) > kMinimumDollyChange) {
        changeDistance(std::pow(m_dollyFactor, dt * 1000.0));
    }
}

bool ObserverController::keepOutsideGlobes(double t)
{
    if (!m_observer) {
        return false;
    }
    bool moved = false;
    const Entity* body = m_observer->center();
    for (int depth = 0; body && depth < kMaxEntityChainDepth; ++depth) {
        const Eigen::Vector3d semiAxes = globeSemiAxes(*body);
        if ((semiAxes.array() > 0.0).all()) {
            const Eigen::Quaterniond orientation = body->orientation(t);
            const Eigen::Vector3d globeCenter = body->position(t);
            const Eigen::Vector3d bodyFixed
                = orientation.conjugate() * (m_observer->absolutePosition(t) - globeCenter);
            // A globe with no position, or a camera with none, has no inside to leave.
            const Eigen::Vector3d lifted = outsideGlobe(bodyFixed, semiAxes);
            if (bodyFixed.allFinite() && lifted != bodyFixed) {
                const Entity* center = m_observer->center();
                const Eigen::Vector3d absolute = globeCenter + orientation * lifted;
                m_observer->setPosition(m_observer->positionFrame()->orientation(t).conjugate()
                    * (absolute - center->position(t)));
                moved = true;
            }
        }
        const Arc* arc = body->chronology()->activeArc(t);
        body = arc ? arc->center() : nullptr;
    }
    if (moved) {
        m_orbitVelocity.setZero();
        m_dollyFactor = 1.0;
    }
    return moved;
}

bool ObserverController::keepFinite(double t, ObserverPlacement* lost)
{
    if (!m_observer) {
        return false;
    }
    const double soundTime = m_observer->soundTime();
    if (m_observer->checkSoundAt(t)) {
        return false;
    }
    const ObserverPlacement before = m_observer->placement();
    if (lost) {
        *lost = before;
    }
    // The axes the camera last stood in; the identity when they are not known.
    Eigen::Quaterniond positionAxes = Eigen::Quaterniond::Identity();
    Eigen::Quaterniond pointingAxes = Eigen::Quaterniond::Identity();
    if (std::isfinite(soundTime)) {
        const Eigen::Quaterniond position = before.positionFrame->orientation(soundTime);
        const Eigen::Quaterniond pointing = before.pointingFrame->orientation(soundTime);
        if (hasAxes(position) && hasAxes(pointing)) {
            positionAxes = position;
            pointingAxes = pointing;
        }
    }
    const CountedPtr<Frame> inertial(InertialFrame::icrf());
    ObserverPlacement held { before.center, inertial, inertial, positionAxes * before.position,
        pointingAxes * before.orientation };
    // A lost frame about a centre that has a position: the camera keeps its
    // place relative to the centre, in the frame's last axes.
    if (!m_observer->setPlacement(held, t) && before.center) {
        // A lost centre: the camera goes on with the first body that centre
        // moves about (through the arcs in effect at t) that has a position,
        // at the offset from it that it had at the sound time, so it shows
        // what it showed and never falls behind; or about none.
        const Entity* lostCenter = before.center.get();
        Entity* body = nearestBodyWithPosition(centerUpChain(*lostCenter, t), t);
        held.center = CountedPtr<Entity>(body);
        // Where that offset is not known (no sound time, or the body had no
        // position then), its offset from the lost centre becomes one from
        // that body.
        if (std::isfinite(soundTime)) {
            const Eigen::Vector3d bodyThen = body ? body->position(soundTime) : Eigen::Vector3d::Zero();
            const Eigen::Vector3d offset = lostCenter->position(soundTime) + held.position - bodyThen;
            if (offset.allFinite()) {
                held.position = offset;
            }
        }
        m_observer->setPlacement(held, t);
    }
    stop();
    return true;
}

bool ObserverController::followNearestCenter(Entity* lost, double t)
{
    if (!m_observer || !lost) {
        return false;
    }
    Entity* nearest = nearestBodyWithPosition(lost, t);
    if (!nearest || nearest == m_observer->center() || !m_observer->absolutePosition(t).allFinite()) {
        return false;
    }
    return m_observer->updateCenter(CountedPtr<Entity>(nearest), t);
}

void ObserverController::changeDistance(double factor)
{
    const Entity* center = m_observer->center();
    if (!center) {
        return;
    }

    // Above a globe the height over its largest semi-axis scales instead of
    // the distance, so the camera never dives through the surface. Inside that
    // sphere the height rule would flip the camera through the centre.
    const double radius = globeRadius(*center);
    const Eigen::Vector3d position = m_observer->position();
    const double distance = position.norm();
    if (radius > 0.0 && distance >= radius) {
        m_observer->setPosition(position / distance * (radius + (distance - radius) * factor));
    } else {
        m_observer->changeDistance(factor);
    }
}

} // namespace tavril
