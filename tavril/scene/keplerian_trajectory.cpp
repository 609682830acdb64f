#include "tavril/scene/keplerian_trajectory.h"

namespace tavril {

namespace {

constexpr double kPi = 3.14159265358979323846;

} // namespace

KeplerianTrajectory::KeplerianTrajectory(const OrbitalElements& elements)
    : m_elements(elements)
    , m_orbitOrientation(orbitOrientation(elements.inclination, elements.ascendingNode, elements.argumentOfPeriapsis))
{
}

std::string KeplerianTrajectory::className() const
{
    return "KeplerianTrajectory";
}

StateVector KeplerianTrajectory::state(double t) const
{
    return stateFromOrbitalElements(m_elements, m_orbitOrientation, t);
}

double KeplerianTrajectory::boundingSphereRadius() const
{
    return m_elements.periapsisDistance / (1.0 - m_elements.eccentricity);
}

bool KeplerianTrajectory::isPeriodic() const
{
    return m_elements.eccentricity < 1.0;
}

double KeplerianTrajectory::period() const
{
    return isPeriodic() ? 2.0 * kPi / m_elements.meanMotion : 0.0;
}

} // namespace tavril
