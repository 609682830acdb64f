#pragma once

#include "tavril/scene/state_vector.h"

#include <Eigen/Core>

// Mean longitude and the four equinoctial elements of an orbit:
// k = e·cos ϖ, h = e·sin ϖ, q = sin(i/2)·cos Ω, p = sin(i/2)·sin Ω.
struct EquinoctialElements {
    double lambda = 0.0; // rad
    double k = 0.0;
    double h = 0.0;
    double q = 0.0;
    double p = 0.0;
};

// Convergence of the eccentric longitude, rad.
constexpr double kEccentricLongitudeTolerance = 1e-14;

// Position and velocity on the orbit of semi-major axis a and mean motion n,
// dt after the elements' epoch, in the frame of the elements: position in the
// unit of a, velocity in that unit per time unit of n.
tavril::StateVector equinoctialElementsToState(double a, double n, const EquinoctialElements& elements, double dt,
    double tolerance = kEccentricLongitudeTolerance);

// A state in AU and AU/day turned by the rotation and given in km and km/s.
tavril::StateVector rotatedToKilometres(const tavril::StateVector& stateAu, const Eigen::Matrix3d& rotation);
