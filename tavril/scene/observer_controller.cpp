#include "tavril/scene/observer_controller.h"

#include "tavril/scene/entity.h"
#include "tavril/scene/geometry.h"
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

// The largest semi-axis of the entity's globe; 0 when it has none.
double globeRadius(const Entity& entity)
{
    const Geometry* geometry = entity.geometry();
    if (!geometry || geometry->className() != kGlobeClassName) {
        return 0.0;
    }
    return geometry->ellipsoid().semiAxes().maxCoeff();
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
