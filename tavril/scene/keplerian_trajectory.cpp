/*
 * Fixes the orbit's rotation and path bound once, in the constructor, then works out each state or
 * position from the elements, that rotation and the time. Refused elements clear a single flag,
 * which the state, position, radius and period calls test before they use the elements.
 */
#include "tavril/scene/keplerian_trajectory.h"

#include "common/constants.h"
#include "tavril/scene/debug_log.h"

namespace tavril {

KeplerianTrajectory::KeplerianTrajectory(const OrbitalElements& elements)
    : m_elements(elements)
    , m_orbitOrientation(orbitOrientation(elements.inclination, elements.ascendingNode, elements.argumentOfPeriapsis))
{
    const std::string reason = unsupportedElementsReason(elements);
    if (!reason.empty()) {
        debugLog("KeplerianTrajectory: %s; the orbit is not followed and the body stays at its centre.",
            reason.c_str());
        m_supported = false;
        // The rotation from the initialiser list was built from the refused elements and may not
        // be finite.
        m_orbitOrientation = Eigen::Quaterniond::Identity();
        m_pathBound.maximumDistance = 0.0;
        return;
    }
    const double e = elements.eccentricity;
    m_pathBound.minimumDistance = elements.periapsisDistance;
    // The semi-major axis times 1 + e: a periapsis distance of 7000 with e = 0.3 gives 10000, then
    // 13000.
    m_pathBound.maximumDistance = elements.periapsisDistance / (1.0 - e) * (1.0 + e);
    m_pathBound.planeNormal = m_orbitOrientation * Eigen::Vector3d::UnitZ();
}

std::string KeplerianTrajectory::className() const
{
    return "KeplerianTrajectory";
}

StateVector KeplerianTrajectory::state(double t) const
{
    return m_supported ? stateFromOrbitalElements(m_elements, m_orbitOrientation, t) : StateVector();
}

Eigen::Vector3d KeplerianTrajectory::position(double t) const
{
    return m_supported ? positionFromOrbitalElements(m_elements, m_orbitOrientation, t) : Eigen::Vector3d::Zero();
}

double KeplerianTrajectory::boundingSphereRadius() const
{
    return m_supported ? m_elements.periapsisDistance / (1.0 - m_elements.eccentricity) : 0.0;
}

PathBound KeplerianTrajectory::pathBound() const
{
    return m_pathBound;
}

bool KeplerianTrajectory::isPeriodic() const
{
    return m_supported;
}

double KeplerianTrajectory::period() const
{
    // The time for a full turn of 2π at the mean motion, so the mean motion is in radians.
    return isPeriodic() ? 2.0 * kPi / m_elements.meanMotion : 0.0;
}

} // namespace tavril
