/*
 * Finds an angle unit's size in radians by a linear search of a fixed table, whose names must be
 * in capitals to match the upper-cased input.
 */
#include "spice/angle_units.h"

#include "common/constants.h"
#include "spice/text_utilities.h"

namespace spice {

namespace {

struct AngleUnit {
    const char* name;
    double radians;
};

// Multiplying by the factor gives radians: 6 HOURANGLE × π/12 = π/2.
const AngleUnit kAngleUnits[] = {
    { "RADIANS", 1.0 },
    { "DEGREES", kRadiansPerDegree },
    { "ARCMINUTES", kPi / (180.0 * 60.0) },
    { "ARCSECONDS", kPi / (180.0 * 3600.0) },
    { "HOURANGLE", kPi / 12.0 },
    { "MINUTEANGLE", kPi / (12.0 * 60.0) },
    { "SECONDANGLE", kPi / (12.0 * 3600.0) },
};

} // namespace

// Written out separately from the table, so the two must be changed together.
const char* const kAngleUnitNames
    = "RADIANS, DEGREES, ARCMINUTES, ARCSECONDS, HOURANGLE, MINUTEANGLE and SECONDANGLE";

bool radiansPerAngleUnit(const std::string& unit, double& radians)
{
    const std::string wanted = toUpper(trim(unit));
    for (const AngleUnit& candidate : kAngleUnits) {
        if (wanted == candidate.name) {
            radians = candidate.radians;
            return true;
        }
    }
    return false;
}

} // namespace spice
