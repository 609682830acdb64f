#pragma once

#include "norad/tle_elements.h"

// Greenwich mean sidereal time in radians (0 … 2π) at a UT1 Julian date, by
// the IAU 1982 expression.
double greenwichMeanSiderealTime(double julianDate);

// The elements that the deep-space terms change, at one time; angles in
// radians, time unit the minute.
struct DeepSpaceMeanElements {
    double meanAnomaly = 0.0;
    double argumentOfPerigee = 0.0;
    double ascendingNode = 0.0;
    double eccentricity = 0.0;
    double inclination = 0.0;
    double meanMotion = 0.0;
};

// The lunar and solar perturbations of SDP4 with the geopotential resonances
// of 24-hour (synchronous) and 12-hour (half-day, e ≥ 0.5) orbits, after
// Spacetrack Report No. 3. The resonance terms are integrated numerically;
// the integrator's last point is kept, so applySecular changes this object.
class DeepSpacePerturbations {
public:
    enum class Resonance { None, Synchronous, HalfDay };

    // Coefficients of one third body's long-period terms in e, i, L, g + h
    // and h.
    struct PeriodicTerms {
        double e2 = 0.0, e3 = 0.0;
        double i2 = 0.0, i3 = 0.0;
        double l2 = 0.0, l3 = 0.0, l4 = 0.0;
        double gh2 = 0.0, gh3 = 0.0, gh4 = 0.0;
        double h2 = 0.0, h3 = 0.0;
    };

    // meanMotion and semiMajorAxis are the recovered (Brouwer) values in
    // rad/min and earth radii; the rates are the secular rates in rad/min of
    // the mean anomaly, the argument of perigee and the node from the zonal
    // harmonics.
    DeepSpacePerturbations(const TleElements& elements, double meanMotion, double semiMajorAxis, double meanAnomalyRate,
        double perigeeRate, double nodeRate);

    Resonance resonance() const { return m_resonance; }

    // Secular lunar-solar rates and, for resonant orbits, the integrated mean
    // motion and mean anomaly, t minutes after the epoch. Expects the
    // elements with the zonal secular motion applied and the epoch mean
    // motion, eccentricity and inclination.
    void applySecular(double t, DeepSpaceMeanElements& elements);

    // Long-period lunar-solar terms at t minutes after the epoch.
    void applyPeriodic(double t, DeepSpaceMeanElements& elements) const;

private:
    void initializeResonance(const TleElements& elements, double meanAnomalyRate, double nodeRate);
    void integrateResonance(double t);
    // Rates of the resonant mean motion (first and second derivative) and of
    // the resonant mean longitude at the integrator's current point.
    void resonanceRates(double& meanMotionRate, double& meanMotionSecondRate, double& longitudeRate) const;

    double m_epochInclination;
    double m_epochEccentricity;
    double m_sinInclination;
    double m_cosInclination;
    double m_meanMotion;
    double m_inverseSemiMajorAxis;
    double m_epochArgumentOfPerigee;
    double m_zonalPerigeeRate;
    double m_siderealTime; // at the epoch, rad

    // Secular rates from the Sun and the Moon, rad/min (and per minute for e).
    double m_eccentricityRate = 0.0;
    double m_inclinationRate = 0.0;
    double m_lunarSolarMeanAnomalyRate = 0.0;
    double m_lunarSolarPerigeeRate = 0.0;
    double m_lunarSolarNodeRate = 0.0;

    PeriodicTerms m_solar;
    PeriodicTerms m_lunar;
    double m_solarMeanAnomaly; // at the epoch
    double m_lunarMeanAnomaly;

    Resonance m_resonance = Resonance::None;
    double m_del1 = 0.0, m_del2 = 0.0, m_del3 = 0.0; // synchronous terms
    double m_d2201 = 0.0, m_d2211 = 0.0, m_d3210 = 0.0, m_d3222 = 0.0, m_d4410 = 0.0, m_d4422 = 0.0;
    double m_d5220 = 0.0, m_d5232 = 0.0, m_d5421 = 0.0, m_d5433 = 0.0; // half-day terms
    double m_epochLongitude = 0.0; // resonant mean longitude at the epoch
    double m_longitudeRateOffset = 0.0; // rate of the longitude less the mean motion

    // The integrator's last point: time (min), mean longitude and mean motion.
    double m_integrationTime = 0.0;
    double m_integratedLongitude = 0.0;
    double m_integratedMeanMotion = 0.0;
};
