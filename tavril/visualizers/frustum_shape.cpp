/*
 * Computes the points that outline a field of view, either from two full angles or from an
 * instrument's boresight and boundary vectors. For both, the overload returning a vector just
 * calls the one filling a caller's vector, so repeated calls can reuse its storage. Instrument
 * outlines are checked against requiredFieldOfViewBounds before any bound is read, and
 * fieldOfViewSpokeStep relies on the order in which the outline's points are written.
 */
#include "tavril/visualizers/frustum_shape.h"

#include "common/constants.h"

#include <Eigen/Geometry>

#include <cmath>

namespace tavril {

namespace {

// Points per edge of a frustum of fixed angles drawn as a rectangle.
constexpr int kPointsPerRectangleEdge = SensorFrustumPointCount / 4;

} // namespace

std::vector<Eigen::Vector3d> sensorFrustumDirections(int shape, double horizontalFov, double verticalFov)
{
    std::vector<Eigen::Vector3d> directions;
    sensorFrustumDirections(shape, horizontalFov, verticalFov, directions);
    return directions;
}

void sensorFrustumDirections(
    int shape, double horizontalFov, double verticalFov, std::vector<Eigen::Vector3d>& directions)
{
    const double h = std::tan(horizontalFov / 2.0);
    const double v = std::tan(verticalFov / 2.0);
    directions.clear();
    directions.reserve(SensorFrustumPointCount);
    for (int i = 0; i < SensorFrustumPointCount; ++i) {
        double x = 0.0;
        double y = 0.0;
        if (shape == Elliptical) {
            const double theta = kTwoPi * i / SensorFrustumPointCount;
            x = h * std::cos(theta);
            y = v * std::sin(theta);
        } else {
            // Each edge starts at its corner and stops one step short of the next, so no corner is
            // written twice. With 12 points per edge, i = 11 is edge 0 at s = 11/12, and i = 12 is
            // edge 1 at s = 0, the lower right corner.
            const int edge = i / kPointsPerRectangleEdge;
            const double s = double(i % kPointsPerRectangleEdge) / kPointsPerRectangleEdge;
            switch (edge) {
            case 0:
                x = (s - 0.5) * h;
                y = -0.5 * v;
                break;
            case 1:
                x = 0.5 * h;
                y = (s - 0.5) * v;
                break;
            case 2:
                x = (0.5 - s) * h;
                y = 0.5 * v;
                break;
            default:
                x = -0.5 * h;
                y = (0.5 - s) * v;
                break;
            }
        }
        directions.push_back(Eigen::Vector3d(x, y, 1.0).normalized());
    }
}

int requiredFieldOfViewBounds(int shape)
{
    switch (shape) {
    case Circle:
        return 1;
    case Elliptical:
        return 2;
    case Rectangular:
        return 4;
    default:
        return 3;
    }
}

std::vector<Eigen::Vector3d> fieldOfViewOutline(
    int shape, const Eigen::Vector3d& boresight, const std::vector<Eigen::Vector3d>& bounds, int samplesPerEdge)
{
    std::vector<Eigen::Vector3d> points;
    fieldOfViewOutline(shape, boresight, bounds, samplesPerEdge, points);
    return points;
}

void fieldOfViewOutline(int shape, const Eigen::Vector3d& boresight, const std::vector<Eigen::Vector3d>& bounds,
    int samplesPerEdge, std::vector<Eigen::Vector3d>& points)
{
    // This comes before bounds is read, so points must not be the same vector as bounds.
    points.clear();
    // Keeps bounds[0] and bounds[1] in range below, and stops a negative sample count from
    // becoming a huge size in reserve.
    if (samplesPerEdge < 1 || bounds.size() < std::size_t(requiredFieldOfViewBounds(shape))) {
        return;
    }
    if (shape == Circle || shape == Elliptical) {
        const Eigen::Vector3d a = bounds[0] - boresight;
        Eigen::Vector3d b;
        if (shape == Elliptical) {
            b = bounds[1] - boresight;
        } else {
            // A rim on the boresight has no direction to turn.
            const Eigen::Vector3d across = boresight.cross(bounds[0]);
            // The cross product has the right direction but not the rim's radius, so it is
            // rescaled to the length of a. With boresight (0, 0, 1) and bounds[0] (0.1, 0, 1), a
            // is (0.1, 0, 0) and b becomes (0, 0.1, 0).
            const double length = across.norm();
            b = length > 0.0 ? Eigen::Vector3d(across * (a.norm() / length)) : Eigen::Vector3d::Zero();
        }
        const int count = 4 * samplesPerEdge;
        points.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i) {
            const double theta = kTwoPi * i / count;
            points.push_back(boresight + a * std::cos(theta) + b * std::sin(theta));
        }
        return;
    }
    const std::size_t n = bounds.size();
    points.reserve(n * std::size_t(samplesPerEdge));
    for (std::size_t i = 0; i < n; ++i) {
        const Eigen::Vector3d& from = bounds[i];
        // The modulo closes the outline: the last bound's edge runs back to bounds[0].
        const Eigen::Vector3d& to = bounds[(i + 1) % n];
        for (int j = 0; j < samplesPerEdge; ++j) {
            points.push_back(from + (to - from) * (double(j) / samplesPerEdge));
        }
    }
}

int fieldOfViewSpokeStep(int shape, int samplesPerEdge)
{
    // With 8 samples per edge, a rectangle's outline has its vertices at points 0, 8, 16 and 24,
    // hence a step of 8.
    return shape == Rectangular || shape == Polygon ? samplesPerEdge : 0;
}

} // namespace tavril
