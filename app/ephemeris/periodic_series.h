#pragma once

#include <complex>

// One term A·f(φ + ν·x) of a series, f being cos or sin as the series says.
struct PeriodicTerm {
    double amplitude;
    double phase; // rad
    double frequency; // rad/day
};

struct PeriodicSeries {
    const PeriodicTerm* terms;
    int count;
};

// Σ A·cos(ν·x + φ + shift), Σ A·sin(…) and Σ A·e^(i(…)) over the series,
// summed from the last (smallest) term to the first.
double sumCosines(const PeriodicSeries& series, double x, double shift = 0.0);
double sumSines(const PeriodicSeries& series, double x, double shift = 0.0);
std::complex<double> sumExponentials(const PeriodicSeries& series, double x, double shift = 0.0);
