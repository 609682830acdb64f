#pragma once

#include "app/ephemeris/periodic_series.h"

// Coefficient tables of the analytic satellite theories, generated from the
// published series by tools/satellite_tables/generate_satellite_tables.py.
// Times in the series are days from each theory's epoch.

// L1.2, Galilean satellites; x in days from JD 2433282.5.
struct L1Satellite {
    const char* name;
    double mu; // G·(Jupiter + satellite), AU³/day²
    double lambda0; // rad
    double meanMotion; // rad/day
    double chebyshev[9][5]; // rows T0 … T8; columns λ, k, h, q, p
    PeriodicSeries a; // AU, cosines
    PeriodicSeries lambda; // rad, sines
    PeriodicSeries z; // k + ih
    PeriodicSeries zeta; // q + ip
};

extern const double kL1EquatorNode;
extern const double kL1EquatorInclination;
extern const double kL1ChebyshevCentreYears;
extern const double kL1ChebyshevHalfSpanYears;
extern const L1Satellite kL1Satellites[4];

// GUST86, Uranian satellites; d in days from JD 2444239.5.
struct Gust86Argument {
    double rate; // rad/day
    double phase; // rad
};

// Multipliers of the fundamental arguments N1 … N5, E1 … E5, I1 … I5.
struct Gust86Term {
    double amplitude;
    signed char multipliers[15];
};

struct Gust86Series {
    const Gust86Term* terms;
    int count;
};

struct Gust86Satellite {
    const char* name;
    double mu; // G·(Uranus + satellite), AU³/day²
    double lambdaPhase; // rad
    double lambdaRate; // rad/day
    Gust86Series meanMotion; // rad/day, cosines
    Gust86Series lambda; // rad, sines
    Gust86Series z;
    Gust86Series zeta;
};

extern const Gust86Argument kGust86Arguments[15];
extern const Gust86Satellite kGust86Satellites[5];

// Phobos and Deimos; x in days from JD 2445053.5. Every series is in cosines
// except the imaginary parts h and p.
struct MarsSatSatellite {
    const char* name;
    double mu; // G·(Mars + satellite), AU³/day²
    double meanMotion; // rad/day
    double acceleration; // rad/day², quadratic term of the mean longitude
    double initial[6]; // a (AU), λ, k, h, q, p
    PeriodicSeries a;
    PeriodicSeries lambda;
    PeriodicSeries z;
    PeriodicSeries zeta;
};

extern const MarsSatSatellite kMarsSatSatellites[2];

// TASS 1.7, Saturnian satellites; x in days from JD 2444240.0.
// Each term's angle is shifted by Σ m_k·L_k over the long-period longitude
// series L_k of Mimas … Titan and Iapetus.
struct TASS17Group {
    signed char multipliers[7];
    PeriodicSeries series;
};

struct TASS17Groups {
    const TASS17Group* groups;
    int count;
};

struct TASS17Satellite {
    const char* name;
    double mu; // G·(Saturn + satellite), AU³/day²
    double meanMotion; // n₀, rad/day
    bool longPeriodSeries; // the first longitude group is the long-period series
    double initial[6]; // relative mean-motion offset, λ, k, h, q, p
    TASS17Groups meanMotionGroups;
    TASS17Groups lambdaGroups;
    TASS17Groups zGroups;
    TASS17Groups zetaGroups;
};

extern const TASS17Satellite kTASS17Satellites[8];
