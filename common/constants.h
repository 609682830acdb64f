#pragma once

// Physical and time constants shared by the library, the SPICE subset, the
// application and the tools. Header only: it links nothing.

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;
inline constexpr double kHalfPi = 0.5 * kPi;

inline constexpr double kRadiansPerDegree = kPi / 180.0;
inline constexpr double kDegreesPerRadian = 180.0 / kPi;

inline constexpr double kSecondsPerDay = 86400.0;

// J2000.0 (2000 January 1, 12:00 TDB) as a Julian date.
inline constexpr double kJ2000JulianDate = 2451545.0;

// The astronomical unit in km as the program's ephemerides and unit
// conversions use it (the DE405 value).
inline constexpr double kKilometersPerAu = 149597870.691;
