#include "spice/two_body_propagation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace spice {

namespace {

// Bisection halves the bracket to rounding in fewer steps than this.
constexpr int kMaxIterations = 200;

// The Stumpff functions c2(z) = (1 - cos sqrt z)/z and c3(z) = (sqrt z - sin sqrt z)/sqrt z^3,
// by their series near 0 where the closed forms cancel.
void stumpff(double z, double& c2, double& c3)
{
    if (std::fabs(z) < 1e-2) {
        c2 = 0.0;
        c3 = 0.0;
        double term2 = 0.5;
        double term3 = 1.0 / 6.0;
        for (int k = 1; k <= 12; ++k) {
            c2 += term2;
            c3 += term3;
            term2 *= -z / ((2 * k + 1) * (2 * k + 2));
            term3 *= -z / ((2 * k + 2) * (2 * k + 3));
        }
    } else if (z > 0.0) {
        const double s = std::sqrt(z);
        c2 = (1.0 - std::cos(s)) / z;
        c3 = (s - std::sin(s)) / (s * z);
    } else {
        const double s = std::sqrt(-z);
        c2 = (std::cosh(s) - 1.0) / -z;
        c3 = (std::sinh(s) - s) / (s * -z);
    }
}

} // namespace

bool propagateTwoBody(double gm, const double initial[6], double dt, double state[6])
{
    const double* r0 = initial;
    const double* v0 = initial + 3;
    const double radius0 = std::sqrt(r0[0] * r0[0] + r0[1] * r0[1] + r0[2] * r0[2]);
    if (!(gm > 0.0) || !(radius0 > 0.0) || !std::isfinite(dt)) {
        return false;
    }
    const double speed2 = v0[0] * v0[0] + v0[1] * v0[1] + v0[2] * v0[2];
    const double rootGm = std::sqrt(gm);
    // Reciprocal of the semi-major axis, and r0 . v0 / sqrt(gm).
    const double alpha = 2.0 / radius0 - speed2 / gm;
    const double sigma0 = (r0[0] * v0[0] + r0[1] * v0[1] + r0[2] * v0[2]) / rootGm;

    // Kepler's equation in the universal anomaly x: sqrt(gm) t(x) = sigma0 x^2 c2
    // + (1 - alpha r0) x^3 c3 + r0 x, whose derivative r(x) is positive, so t(x) increases.
    auto timeAndRadius = [&](double x, double& t, double& r) {
        const double z = alpha * x * x;
        double c2 = 0.0;
        double c3 = 0.0;
        stumpff(z, c2, c3);
        t = (sigma0 * x * x * c2 + (1.0 - alpha * radius0) * x * x * x * c3 + radius0 * x) / rootGm;
        r = x * x * c2 + sigma0 * x * (1.0 - z * c3) + radius0 * (1.0 - z * c2);
    };

    // Bracket the root, doubling outwards from 0; a time that overflows lies past it.
    const double direction = dt >= 0.0 ? 1.0 : -1.0;
    double inner = 0.0;
    double outer = direction * std::max(rootGm * std::fabs(dt) / radius0, 1e-6);
    double t = 0.0;
    double r = radius0;
    for (int i = 0; i < kMaxIterations; ++i) {
        timeAndRadius(outer, t, r);
        if (!std::isfinite(t) || direction * (t - dt) >= 0.0) {
            break;
        }
        inner = outer;
        outer *= 2.0;
    }
    double low = std::min(inner, outer);
    double high = std::max(inner, outer);

    // Newton steps, replaced by bisection when a step leaves the bracket or does not at least halve the
    // previous one (where t grows exponentially, far out on a hyperbola, Newton alone creeps).
    double x = dt == 0.0 ? 0.0 : rootGm * dt / radius0;
    if (dt != 0.0 && !(x > low && x < high)) {
        x = 0.5 * (low + high);
    }
    double previousStep = high - low;
    for (int i = 0; i < kMaxIterations && dt != 0.0; ++i) {
        timeAndRadius(x, t, r);
        if (t == dt) {
            break;
        }
        if (std::isfinite(t) && t < dt) {
            low = x;
        } else {
            high = x;
        }
        double next = x + (dt - t) * rootGm / r;
        if (!(next > low && next < high) || std::fabs(next - x) > 0.5 * previousStep) {
            next = 0.5 * (low + high);
        }
        previousStep = std::fabs(next - x);
        const bool converged = previousStep <= 4.0 * std::numeric_limits<double>::epsilon() * std::fabs(x);
        x = next;
        if (converged || !(low < high)) {
            break;
        }
    }

    const double z = alpha * x * x;
    double c2 = 0.0;
    double c3 = 0.0;
    stumpff(z, c2, c3);
    const double radius = x * x * c2 + sigma0 * x * (1.0 - z * c3) + radius0 * (1.0 - z * c2);
    const double f = 1.0 - x * x * c2 / radius0;
    const double g = dt - x * x * x * c3 / rootGm;
    const double fDot = rootGm / (radius * radius0) * x * (z * c3 - 1.0);
    const double gDot = 1.0 - x * x * c2 / radius;
    for (int i = 0; i < 3; ++i) {
        state[i] = f * r0[i] + g * v0[i];
        state[i + 3] = fDot * r0[i] + gDot * v0[i];
    }
    return true;
}

} // namespace spice
