#pragma once

#include <string>

namespace spice {

// The angle units frame kernels may name (case ignored): RADIANS, DEGREES,
// ARCMINUTES, ARCSECONDS, HOURANGLE, MINUTEANGLE and SECONDANGLE. False,
// changing nothing, for any other name.
bool radiansPerAngleUnit(const std::string& unit, double& radians);

// The list of those names for messages.
extern const char* const kAngleUnitNames;

} // namespace spice
