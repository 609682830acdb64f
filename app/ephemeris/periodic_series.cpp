#include "app/ephemeris/periodic_series.h"

#include <cmath>

double sumCosines(const PeriodicSeries& series, double x, double shift)
{
    double sum = 0.0;
    for (int i = series.count - 1; i >= 0; --i) {
        const PeriodicTerm& term = series.terms[i];
        sum += term.amplitude * std::cos(term.frequency * x + term.phase + shift);
    }
    return sum;
}

double sumSines(const PeriodicSeries& series, double x, double shift)
{
    double sum = 0.0;
    for (int i = series.count - 1; i >= 0; --i) {
        const PeriodicTerm& term = series.terms[i];
        sum += term.amplitude * std::sin(term.frequency * x + term.phase + shift);
    }
    return sum;
}

std::complex<double> sumExponentials(const PeriodicSeries& series, double x, double shift)
{
    double real = 0.0;
    double imaginary = 0.0;
    for (int i = series.count - 1; i >= 0; --i) {
        const PeriodicTerm& term = series.terms[i];
        const double angle = term.frequency * x + term.phase + shift;
        real += term.amplitude * std::cos(angle);
        imaginary += term.amplitude * std::sin(angle);
    }
    return { real, imaginary };
}
