#pragma once

namespace spice {

// Propagates a state (km, km/s) by `dt` seconds along the conic it defines
// about a centre of gravitational parameter `gm` (km^3/s^2), by the universal
// variable form of Kepler's equation, which holds for every kind of conic.
// False when gm is not positive or the state is at the centre.
bool propagateTwoBody(double gm, const double initial[6], double dt, double state[6]);

} // namespace spice
