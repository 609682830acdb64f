#pragma once

#include <Eigen/Core>

namespace spice {

// The IAU 1976 precession, 1980 nutation and 1980 mean obliquity of the
// Earth, as the toolkit's frames of date use them. Times are Julian centuries
// of TDB past J2000; the rates are per Julian century.

// The precession angles ζ, z, θ (radians) from the mean equator and equinox of
// the epoch `t0` to those of `t0 + t`, and their rates with respect to `t`.
struct PrecessionAngles {
    double zeta = 0.0;
    double z = 0.0;
    double theta = 0.0;
    double zetaRate = 0.0;
    double zRate = 0.0;
    double thetaRate = 0.0;
};
PrecessionAngles precessionAngles1976(double t0, double t);

// P with v_date = P v_epoch for those angles: [-z]_3 [θ]_2 [-ζ]_3; its rate when `rate` is given.
Eigen::Matrix3d precessionMatrix(const PrecessionAngles& angles, Eigen::Matrix3d* rate = nullptr);

// The nutation in longitude Δψ and in obliquity Δε (radians) at `t`, and their rates.
struct Nutation {
    double longitude = 0.0;
    double obliquity = 0.0;
    double longitudeRate = 0.0;
    double obliquityRate = 0.0;
};
Nutation nutation1980(double t);

// The mean obliquity of the ecliptic (radians) at `t`; its rate in `rate` when given.
double meanObliquity1980(double t, double* rate = nullptr);

// N with v_true = N v_mean for the mean obliquity ε and a nutation:
// [-(ε + Δε)]_1 [-Δψ]_3 [ε]_1; its rate when `rate` is given (εRate the mean obliquity's).
Eigen::Matrix3d nutationMatrix(double obliquity, double obliquityRate, const Nutation& nutation,
    Eigen::Matrix3d* rate = nullptr);

} // namespace spice
