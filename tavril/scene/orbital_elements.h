#pragma once

#include "tavril/scene/state_vector.h"

#include <Eigen/Geometry>

#include <string>

namespace tavril {

// Classical elements of a two-body orbit. The semi-major axis is not stored:
// it is periapsisDistance / (1 − eccentricity).
struct OrbitalElements {
    double periapsisDistance = 0.0; // km
    double eccentricity = 0.0;
    double inclination = 0.0; // rad
    double ascendingNode = 0.0; // rad
    double argumentOfPeriapsis = 0.0; // rad
    double meanAnomaly = 0.0; // rad, at the epoch
    double meanMotion = 0.0; // rad/s
    double epoch = 0.0; // TDB seconds since J2000.0
};

// Whether 0 ≤ e < 1: a closed orbit, the only kind two-body motion here
// follows. False for NaN.
inline bool isClosedOrbitEccentricity(double eccentricity)
{
    return eccentricity >= 0.0 && eccentricity < 1.0;
}

// Why two-body motion cannot follow the elements: empty when every field is
// finite and isClosedOrbitEccentricity holds, otherwise the first problem
// found, such as "eccentricity 1.2 is outside [0, 1)".
std::string unsupportedElementsReason(const OrbitalElements& elements);

// Why the states of elements that unsupportedElementsReason accepts would
// overflow at some time from startTime to endTime (TDB seconds): empty when
// the mean anomaly stays finite and the distance and speed stay far enough
// below the largest double to be turned into any frame, otherwise which of
// them overflows. Refused elements give no reason here: a trajectory keeps
// them at its centre.
std::string spanOverflowReason(const OrbitalElements& elements, double startTime, double endTime);

// Eccentric anomaly E of E − e·sin E = M for 0 ≤ e < 1, iterated until a step
// no longer changes E (within a capped number of steps), so to rounding. M is
// used as given, not reduced to [0, 2π).
double solveKeplerEquation(double eccentricity, double meanAnomaly);

// Hyperbolic anomaly H of e·sinh H − H = M for e > 1, to rounding; M is
// used as given.
double solveHyperbolicKeplerEquation(double eccentricity, double meanAnomaly);

// Rz(node) · Rx(inclination) · Rz(argument of periapsis): turns orbital-plane
// coordinates (x towards periapsis, z along the orbit normal) into the frame
// of the elements.
Eigen::Quaterniond orbitOrientation(double inclination, double ascendingNode, double argumentOfPeriapsis);

// State at t on the closed orbit given by the elements; not finite for
// elements that unsupportedElementsReason refuses.
StateVector stateFromOrbitalElements(const OrbitalElements& elements, double t);

// As above, with the orbit orientation already computed from the elements.
StateVector stateFromOrbitalElements(const OrbitalElements& elements, const Eigen::Quaterniond& orientation, double t);

// The position of that state alone, without the work of its velocity; equal
// to the state's position to the bit.
Eigen::Vector3d positionFromOrbitalElements(
    const OrbitalElements& elements, const Eigen::Quaterniond& orientation, double t);

// Osculating elements of a state (km, km/s) about a body of gravitational
// parameter gm (km³/s²); epoch is stored as given. A circular orbit gets its
// periapsis at the ascending node, an equatorial orbit its node on the x axis
// side given by the angular momentum, so both give finite elements. An
// unbound state gives e ≥ 1 and a mean motion that is not finite: elements
// that unsupportedElementsReason refuses.
OrbitalElements orbitalElementsFromState(const StateVector& state, double gm, double epoch);

} // namespace tavril
