#include "app/ephemeris/equinoctial_elements.h"

#include "common/constants.h"

#include <cmath>

namespace {

// Newton's method converges in a handful of steps for the eccentricities of
// these moons; the cap only stops non-finite or absurd elements.
constexpr int kMaxEccentricLongitudeIterations = 50;

} // namespace

tavril::StateVector equinoctialElementsToState(
    double a, double n, const EquinoctialElements& elements, double dt, double tolerance)
{
    const double k = elements.k;
    const double h = elements.h;
    const double q = elements.q;
    const double p = elements.p;

    // Eccentric longitude F from λ′ = F − k·sin F + h·cos F.
    const double meanLongitude = std::fmod(elements.lambda + n * dt, kTwoPi);
    double F = meanLongitude - k * std::sin(meanLongitude) + h * std::cos(meanLongitude);
    for (int i = 0; i < kMaxEccentricLongitudeIterations; ++i) {
        const double step
            = (k * std::sin(F) - h * std::cos(F) + meanLongitude - F) / (1.0 - k * std::cos(F) - h * std::sin(F));
        F += step;
        if (std::abs(step) <= tolerance) {
            break;
        }
    }

    const double cosF = std::cos(F);
    const double sinF = std::sin(F);
    const double beta = 1.0 / (1.0 + std::sqrt(1.0 - k * k - h * h));
    const double phi = beta * (h * cosF - k * sinF);
    const double X = a * (cosF - k - phi * h);
    const double Y = a * (sinF - h + phi * k);

    const double B = -k * cosF - h * sinF;
    const double speed = a * n / (1.0 + B);
    const double Xdot = speed * (-sinF - beta * h * B);
    const double Ydot = speed * (cosF + beta * k * B);

    // From the orbital plane to the reference plane of the elements.
    const double chi = std::sqrt(1.0 - p * p - q * q);
    Eigen::Matrix<double, 3, 2> toReference;
    toReference << 1.0 - 2.0 * p * p, 2.0 * p * q, 2.0 * p * q, 1.0 - 2.0 * q * q, -2.0 * chi * p, 2.0 * chi * q;

    return tavril::StateVector(toReference * Eigen::Vector2d(X, Y), toReference * Eigen::Vector2d(Xdot, Ydot));
}

tavril::StateVector rotatedToKilometres(const tavril::StateVector& stateAu, const Eigen::Matrix3d& rotation)
{
    return tavril::StateVector(rotation * stateAu.position * kKilometersPerAu,
        rotation * stateAu.velocity * (kKilometersPerAu / kSecondsPerDay));
}
