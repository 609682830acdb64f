#include "tavril/scene/orbital_elements.h"

#include "common/constants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace tavril {

namespace {

// Below this eccentricity the direction of periapsis is rounding noise.
constexpr double kCircularEccentricity = 1e-12;

// Fixed-point iteration contracts by e per step, so an error of e^k is left
// after k steps (1e5 km for a main-belt orbit at e = 0.29 after five): it
// runs until a step no longer changes E, below e = 0.3 at most about 35 steps.
constexpr int kMinimumFixedPointSteps = 5;
constexpr int kMaximumFixedPointSteps = 64;
// Laguerre–Conway converges for e near 1 where fixed-point iteration stalls;
// it runs until a step no longer changes E. Eight steps reach rounding unless
// e is within about 1e-4 of 1 and E near 0, where E − e·sin E is nearly E³/6
// and each step gains little.
constexpr int kLaguerreConwaySteps = 8;
constexpr int kMaximumLaguerreConwaySteps = 64;
// Newton's method on the hyperbolic equation, started above the root, goes
// down to it monotonically; the slowest case (e just above 1, M near 0) first
// shrinks the anomaly by a third per step through the cubic part.
constexpr int kMaximumHyperbolicSteps = 200;

// Above this eccentricity the anomaly comes from the distance and the radial
// velocity: through the true anomaly it would divide by 1 + e·cos ν, which
// vanishes towards apoapsis of a nearly radial or parabolic orbit.
constexpr double kNearlyParabolicEccentricity = 0.9;

// Distances and speeds of a state stay below this: turning them into the
// reference frame and adding the centre's may multiply a component by a few.
constexpr double kLargestStateMagnitude = std::numeric_limits<double>::max() / 16.0;

double clampedAcos(double x)
{
    return std::acos(std::clamp(x, -1.0, 1.0));
}

} // namespace

std::string unsupportedElementsReason(const OrbitalElements& elements)
{
    const std::pair<const char*, double> fields[] = {
        { "periapsis distance", elements.periapsisDistance },
        { "eccentricity", elements.eccentricity },
        { "inclination", elements.inclination },
        { "ascending node", elements.ascendingNode },
        { "argument of periapsis", elements.argumentOfPeriapsis },
        { "mean anomaly", elements.meanAnomaly },
        { "mean motion", elements.meanMotion },
        { "epoch", elements.epoch },
    };
    for (const auto& field : fields) {
        if (!std::isfinite(field.second)) {
            return std::string(field.first) + " is not finite";
        }
    }
    if (!isClosedOrbitEccentricity(elements.eccentricity)) {
        char text[80];
        std::snprintf(text, sizeof text, "eccentricity %.15g is outside [0, 1)", elements.eccentricity);
        return text;
    }
    return std::string();
}

std::string spanOverflowReason(const OrbitalElements& elements, double startTime, double endTime)
{
    if (!unsupportedElementsReason(elements).empty()) {
        return std::string();
    }
    const double e = elements.eccentricity;
    const double n = std::abs(elements.meanMotion);
    const double longestTime = std::max(std::abs(startTime - elements.epoch), std::abs(endTime - elements.epoch));
    // A motionless orbit keeps its anomaly whatever the span.
    const double anomaly = std::abs(elements.meanAnomaly) + (n == 0.0 ? 0.0 : n * longestTime);
    if (!std::isfinite(anomaly)) {
        return "the period is too short for the time from the epoch";
    }
    const double a = elements.periapsisDistance / (1.0 - e);
    if (!(std::abs(a) * (1.0 + e) < kLargestStateMagnitude)) {
        return "the apoapsis is too far";
    }
    // dE/dt = n / (1 − e·cos E) is largest at periapsis, and each velocity
    // component is at most a·dE/dt.
    if (!(std::abs(a) * (n / (1.0 - e)) < kLargestStateMagnitude)) {
        return "the speed at periapsis is too high";
    }
    return std::string();
}

double solveKeplerEquation(double e, double M)
{
    if (e < 0.3) {
        double E = M;
        for (int i = 0; i < kMaximumFixedPointSteps; ++i) {
            const double next = M + e * std::sin(E);
            const bool settled = std::abs(next - E) <= 1e-15 * (1.0 + std::abs(next));
            E = next;
            if (settled && i + 1 >= kMinimumFixedPointSteps) {
                break;
            }
        }
        return E;
    }

    // Laguerre–Conway iteration of order 5.
    double E = M + 0.85 * e * (std::sin(M) < 0.0 ? -1.0 : 1.0);
    for (int i = 0; i < kMaximumLaguerreConwaySteps; ++i) {
        const double f = E - e * std::sin(E) - M;
        const double f1 = 1.0 - e * std::cos(E);
        const double f2 = e * std::sin(E);
        const double g = std::sqrt(std::abs(16.0 * f1 * f1 - 20.0 * f * f2));
        const double step = 5.0 * f / (f1 + (f1 < 0.0 ? -g : g));
        E -= step;
        if (i + 1 >= kLaguerreConwaySteps && !(std::abs(step) > 1e-15 * (1.0 + std::abs(E)))) {
            break;
        }
    }
    return E;
}

double solveHyperbolicKeplerEquation(double e, double M)
{
    // Each start is an upper bound of the root for |M|: e·sinh H − H is at
    // least H³/6, at least (e − 1)·sinh H, and e^H ≤ 2(M + H)/e + 1.
    const double m = std::abs(M);
    const double cubic = std::cbrt(6.0 * m);
    double H = std::min({ cubic, std::asinh(m / (e - 1.0)), std::log(2.0 * (m + cubic) / e + 1.0) });
    for (int i = 0; i < kMaximumHyperbolicSteps; ++i) {
        const double step = (e * std::sinh(H) - H - m) / (e * std::cosh(H) - 1.0);
        H -= step;
        if (!(std::abs(step) > 1e-15 * H)) {
            break;
        }
    }
    return std::copysign(H, M);
}

Eigen::Quaterniond orbitOrientation(double inclination, double ascendingNode, double argumentOfPeriapsis)
{
    return Eigen::AngleAxisd(ascendingNode, Eigen::Vector3d::UnitZ())
        * Eigen::AngleAxisd(inclination, Eigen::Vector3d::UnitX())
        * Eigen::AngleAxisd(argumentOfPeriapsis, Eigen::Vector3d::UnitZ());
}

StateVector stateFromOrbitalElements(const OrbitalElements& elements, double t)
{
    return stateFromOrbitalElements(
        elements, orbitOrientation(elements.inclination, elements.ascendingNode, elements.argumentOfPeriapsis), t);
}

namespace {

// Position, and velocity when asked, in the orbital plane (x towards
// periapsis): one body of formulas, so that a position asked alone equals the
// state's.
Eigen::Vector3d planePosition(const OrbitalElements& elements, double t, Eigen::Vector3d* velocity)
{
    const double e = elements.eccentricity;
    const double M = elements.meanAnomaly + elements.meanMotion * (t - elements.epoch);
    const double a = elements.periapsisDistance / (1.0 - e);
    // (1 − e)(1 + e) rather than 1 − e²: 1 − e is exact near 1.
    const double oneMinusESquared = (1.0 - e) * (1.0 + e);

    if (e > 1.0) {
        const double H = solveHyperbolicKeplerEquation(e, M);
        const double coshH = std::cosh(H);
        const double sinhH = std::sinh(H);
        const double b = -a * std::sqrt(-oneMinusESquared);
        if (velocity) {
            const double Hdot = elements.meanMotion / (e * coshH - 1.0);
            *velocity = Eigen::Vector3d(a * sinhH * Hdot, b * coshH * Hdot, 0.0);
        }
        return Eigen::Vector3d(a * (coshH - e), b * sinhH, 0.0);
    }
    const double E = solveKeplerEquation(e, M);
    const double cosE = std::cos(E);
    const double sinE = std::sin(E);
    const double b = a * std::sqrt(oneMinusESquared);
    if (velocity) {
        const double Edot = elements.meanMotion / (1.0 - e * cosE);
        *velocity = Eigen::Vector3d(-a * sinE * Edot, b * cosE * Edot, 0.0);
    }
    return Eigen::Vector3d(a * (cosE - e), b * sinE, 0.0);
}

} // namespace

StateVector stateFromOrbitalElements(const OrbitalElements& elements, const Eigen::Quaterniond& orientation, double t)
{
    Eigen::Vector3d velocity;
    const Eigen::Vector3d position = planePosition(elements, t, &velocity);
    return StateVector(orientation * position, orientation * velocity);
}

Eigen::Vector3d positionFromOrbitalElements(
    const OrbitalElements& elements, const Eigen::Quaterniond& orientation, double t)
{
    return orientation * planePosition(elements, t, nullptr);
}

OrbitalElements orbitalElementsFromState(const StateVector& state, double gm, double epoch)
{
    const Eigen::Vector3d& r = state.position;
    const Eigen::Vector3d& v = state.velocity;
    const double rLength = r.norm();
    const double v2 = v.squaredNorm();

    const Eigen::Vector3d h = r.cross(v);
    const Eigen::Vector3d eVector = ((v2 - gm / rLength) * r - r.dot(v) * v) / gm;
    const double eVectorLength = eVector.norm();
    const double a = gm / (-2.0 * (v2 / 2.0 - gm / rLength));

    double e = eVectorLength;
    const bool nearlyParabolic = e > kNearlyParabolicEccentricity;
    if (nearlyParabolic) {
        // |e_vec| carries rounding of order 1e-16, all of 1 − e on a nearly
        // radial orbit; 1 − e² = h²/(μa) keeps it (and e − 1 likewise).
        e = 1.0 - h.squaredNorm() / (gm * a) / (1.0 + e);
        // A radial bound or unbound state gets the nearest eccentricity on its
        // side of 1, so that a = q / (1 − e) survives in the elements.
        if (e == 1.0 && std::isfinite(a)) {
            e = std::nextafter(1.0, a > 0.0 ? 0.0 : 2.0);
        }
    }

    // A radial state has no angular momentum: any plane through the line
    // holds it, and the one through the z axis is taken where there is one.
    const Eigen::Vector3d normal = h.norm() > 0.0 ? h : r.unitOrthogonal();

    OrbitalElements elements;
    elements.eccentricity = e;
    elements.periapsisDistance = e == 1.0 ? h.squaredNorm() / (2.0 * gm) : (1.0 - e) * a;
    elements.inclination = clampedAcos(normal.z() / normal.norm());
    elements.ascendingNode = std::atan2(normal.y(), normal.x()) + kPi / 2.0;

    // The unit node vector (0, 0, 1) × ĥ normalised, taken from the node angle so
    // that an equatorial orbit still has one.
    const Eigen::Vector3d nodeUnit(std::cos(elements.ascendingNode), std::sin(elements.ascendingNode), 0.0);
    const Eigen::Vector3d hUnit = normal.normalized();
    const Eigen::Vector3d rUnit = r / rLength;

    // Periapsis direction; a circular orbit takes the ascending node.
    Eigen::Vector3d periapsisUnit = nodeUnit;
    if (eVectorLength >= kCircularEccentricity) {
        periapsisUnit = eVector / eVectorLength;
        // Signed angle from the node to periapsis about ĥ, in [0, 2π): the same as
        // acos(n̂·ê) reflected when e_z < 0, and still right for equatorial orbits.
        const double argument = std::atan2(nodeUnit.cross(periapsisUnit).dot(hUnit), nodeUnit.dot(periapsisUnit));
        elements.argumentOfPeriapsis = argument < 0.0 ? argument + 2.0 * kPi : argument;
    }

    if (!nearlyParabolic) {
        const double cosNu = rUnit.dot(periapsisUnit);
        const double sinNu = rUnit.dot(hUnit.cross(periapsisUnit));
        const double denominator = 1.0 + e * cosNu;
        const double E = std::atan2(sinNu * std::sqrt(1.0 - e * e) / denominator, (cosNu + e) / denominator);
        elements.meanAnomaly = E - e * std::sin(E);
    } else if (e < 1.0) {
        // r = a(1 − e·cos E) and r·v = e·sin E·√(μa).
        const double E = std::atan2(r.dot(v) / (e * std::sqrt(gm * a)), (1.0 - rLength / a) / e);
        elements.meanAnomaly = E - e * std::sin(E);
    } else {
        // r = a(1 − e·cosh H) and r·v = e·sinh H·√(−μa), with a < 0.
        const double H = std::asinh(r.dot(v) / (e * std::sqrt(-gm * a)));
        elements.meanAnomaly = e * std::sinh(H) - H;
    }
    elements.meanMotion = std::sqrt(gm / std::abs(a * a * a));
    elements.epoch = epoch;
    return elements;
}

} // namespace tavril
