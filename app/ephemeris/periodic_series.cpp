/*
 * Evaluates all three sums with one loop that accumulates cosine and sine parts together; the
 * real-valued functions each keep one part of the complex result.
 */
#include "app/ephemeris/periodic_series.h"

#include <cmath>

std::complex<double> sumExponentials(const PeriodicSeries& series, double x, double shift)
{
    double real = 0.0;
    double imaginary = 0.0;
    // Adding small terms while the sum is still small loses less to rounding; an empty series
    // gives 0.
    for (int i = series.count - 1; i >= 0; --i) {
        const PeriodicTerm& term = series.terms[i];
        const double angle = term.frequency * x + term.phase + shift;
        real += term.amplitude * std::cos(angle);
        imaginary += term.amplitude * std::sin(angle);
    }
    return { real, imaginary };
}

double sumCosines(const PeriodicSeries& series, double x, double shift)
{
    return sumExponentials(series, x, shift).real();
}

double sumSines(const PeriodicSeries& series, double x, double shift)
{
    return sumExponentials(series, x, shift).imag();
}
