#include "tavril/scene/orbital_elements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace tavril {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Below this eccentricity the direction of periapsis is rounding noise.
constexpr double kCircularEccentricity = 1e-12;

// Fixed-point iteration contracts by e per step. Five steps leave up to e⁶
// (1e5 km for a main-belt orbit at e = 0.29), so it goes on until a step no
// longer changes E; below e = 0.3 that takes at most about 35 steps.
constexpr int kMinimumFixedPointSteps = 5;
constexpr int kMaximumFixedPointSteps = 64;
// Laguerre–Conway converges for e near 1 where fixed-point iteration stalls.
constexpr int kLaguerreConwaySteps = 8;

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
    if (!(elements.eccentricity >= 0.0 && elements.eccentricity < 1.0)) {
        char text[80];
        std::snprintf(text, sizeof text, "eccentricity %.15g is outside [0, 1)", elements.eccentricity);
        return text;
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
    for (int i = 0; i < kLaguerreConwaySteps; ++i) {
        const double f = E - e * std::sin(E) - M;
        const double f1 = 1.0 - e * std::cos(E);
        const double f2 = e * std::sin(E);
        const double g = std::sqrt(std::abs(16.0 * f1 * f1 - 20.0 * f * f2));
        E -= 5.0 * f / (f1 + (f1 < 0.0 ? -g : g));
    }
    return E;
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

StateVector stateFromOrbitalElements(const OrbitalElements& elements, const Eigen::Quaterniond& orientation, double t)
{
    const double e = elements.eccentricity;
    const double M = elements.meanAnomaly + elements.meanMotion * (t - elements.epoch);
    const double E = solveKeplerEquation(e, M);
    const double a = elements.periapsisDistance / (1.0 - e);
    const double b = a * std::sqrt(1.0 - e * e);
    const double cosE = std::cos(E);
    const double sinE = std::sin(E);
    const double Edot = elements.meanMotion / (1.0 - e * cosE);

    const Eigen::Vector3d position(a * (cosE - e), b * sinE, 0.0);
    const Eigen::Vector3d velocity(-a * sinE * Edot, b * cosE * Edot, 0.0);
    return StateVector(orientation * position, orientation * velocity);
}

OrbitalElements orbitalElementsFromState(const StateVector& state, double gm, double epoch)
{
    const Eigen::Vector3d& r = state.position;
    const Eigen::Vector3d& v = state.velocity;
    const double rLength = r.norm();
    const double v2 = v.squaredNorm();

    const Eigen::Vector3d h = r.cross(v);
    const Eigen::Vector3d eVector = ((v2 - gm / rLength) * r - r.dot(v) * v) / gm;
    const double e = eVector.norm();
    const double a = gm / (-2.0 * (v2 / 2.0 - gm / rLength));

    OrbitalElements elements;
    elements.eccentricity = e;
    elements.periapsisDistance = e == 1.0 ? h.squaredNorm() / (2.0 * gm) : (1.0 - e) * a;
    elements.inclination = clampedAcos(h.z() / h.norm());
    elements.ascendingNode = std::atan2(h.y(), h.x()) + kPi / 2.0;

    // The unit node vector (0, 0, 1) × ĥ normalised, taken from the node angle so
    // that an equatorial orbit still has one.
    const Eigen::Vector3d nodeUnit(std::cos(elements.ascendingNode), std::sin(elements.ascendingNode), 0.0);
    const Eigen::Vector3d hUnit = h.normalized();
    const Eigen::Vector3d rUnit = r / rLength;

    // Periapsis direction; a circular orbit takes the ascending node.
    Eigen::Vector3d periapsisUnit = nodeUnit;
    if (e >= kCircularEccentricity) {
        periapsisUnit = eVector / e;
        // Signed angle from the node to periapsis about ĥ, in [0, 2π): the same as
        // acos(n̂·ê) reflected when e_z < 0, and still right for equatorial orbits.
        const double argument = std::atan2(nodeUnit.cross(periapsisUnit).dot(hUnit), nodeUnit.dot(periapsisUnit));
        elements.argumentOfPeriapsis = argument < 0.0 ? argument + 2.0 * kPi : argument;
    }

    const double cosNu = rUnit.dot(periapsisUnit);
    const double sinNu = rUnit.dot(hUnit.cross(periapsisUnit));
    const double denominator = 1.0 + e * cosNu;
    const double E = std::atan2(sinNu * std::sqrt(1.0 - e * e) / denominator, (cosNu + e) / denominator);
    elements.meanAnomaly = E - e * std::sin(E);
    elements.meanMotion = std::sqrt(gm / (a * a * a));
    elements.epoch = epoch;
    return elements;
}

} // namespace tavril
