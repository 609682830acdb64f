#pragma once

#include "common/constants.h"

#include <functional>
#include <vector>

namespace testsupport {

// The words of SPK segments of the types no shared kernel holds, to be
// written with DafWriter.

// Type 18: packets (12 words each for subtype 0, 6 for subtype 1), epochs,
// the directory of every 100th epoch, subtype, window size and count.
std::vector<double> type18Words(
    int subtype, int window, const std::vector<double>& epochs, const std::vector<double>& packets);

// Type 19: the mini-segments (type 18 layouts), the interval boundaries with
// their directory, the mini-segments' pointers, the boundary flag and N.
std::vector<double> type19Words(
    const std::vector<std::vector<double>>& miniSegments, const std::vector<double>& boundaries, int flag);

// The words of a type 1 segment (difference lines of 15 terms) as type 21
// with `terms` terms a line, the added steps and differences zero: the same motion.
std::vector<double> type21FromType1(const std::vector<double>& type1, int terms);

// Chebyshev coefficients of f over [middle - radius, middle + radius], by
// interpolation at the degree + 1 Chebyshev nodes.
std::vector<double> chebyshevFit(const std::function<double(double)>& f, double middle, double radius, int degree);

// Type 20 records covering `count` intervals of `intervalDays` from the Julian
// date `initialDay` + `initialFraction`.
struct ChebyshevCoverage {
    double initialDay = 2451544.0;
    double initialFraction = 0.25;
    double intervalDays = 0.02;
    int count = 30;
    double start() const { return (initialDay - kJ2000JulianDate + initialFraction) * kSecondsPerDay; }
    double length() const { return intervalDays * kSecondsPerDay; }
    double stop() const { return start() + count * length(); }
};

// Type 20 words (also binary PCK type 20, angles in place of coordinates):
// per record and axis the velocity coefficients in distanceScale km per
// timeScale s, then the midpoint position in distanceScale km. The motion
// gives position(axis, et) and velocity(axis, et).
template <class Motion>
std::vector<double> type20Words(
    const Motion& motion, const ChebyshevCoverage& coverage, int degree, double distanceScale, double timeScale)
{
    std::vector<double> words;
    for (int r = 0; r < coverage.count; ++r) {
        const double radius = 0.5 * coverage.length();
        const double middle = coverage.start() + (r + 0.5) * coverage.length();
        for (int axis = 0; axis < 3; ++axis) {
            const std::vector<double> velocity
                = chebyshevFit([&](double et) { return motion.velocity(axis, et) * timeScale / distanceScale; }, middle,
                    radius, degree);
            words.insert(words.end(), velocity.begin(), velocity.end());
            words.push_back(motion.position(axis, middle) / distanceScale);
        }
    }
    words.insert(words.end(),
        { distanceScale, timeScale, coverage.initialDay, coverage.initialFraction, coverage.intervalDays,
            double(3 * (degree + 2)), double(coverage.count) });
    return words;
}

} // namespace testsupport
