#pragma once

#include <Eigen/Core>

#include <cstdint>
#include <vector>

namespace tavril {

// The outline of an instrument's field of view.
enum FrustumShape : std::int32_t {
    Circle = 0,
    Elliptical = 1,
    Rectangular = 2,
    Polygon = 3,
};

// Edge points of a frustum of fixed angles.
constexpr int SensorFrustumPointCount = 48;

// The SensorFrustumPointCount unit directions, in frustum axes (boresight +z),
// of the edge of a frustum of full angles horizontalFov (along x) and
// verticalFov (along y), radians. Elliptical: a cone through
// (tan(h/2) cos θ, tan(v/2) sin θ, 1), θ = 2πi/48. Every other shape: four
// edges of 12 points from the lower left corner, counter-clockwise seen from
// behind, with the corners at (±0.5 tan(h/2), ±0.5 tan(v/2), 1).
std::vector<Eigen::Vector3d> sensorFrustumDirections(int shape, double horizontalFov, double verticalFov);
// The same into `directions`, replacing what it held (no allocation once it has the room).
void sensorFrustumDirections(
    int shape, double horizontalFov, double verticalFov, std::vector<Eigen::Vector3d>& directions);

// The least number of boundary vectors an instrument's shape needs: 1 for a
// circle, 2 for an ellipse, 4 for a rectangle, 3 for a polygon or anything else.
int requiredFieldOfViewBounds(int shape);

// The outline of an instrument's field of view in its own frame: points of
// the plane one unit along the unit boresight, not normalised.
// Circle and ellipse: 4 × samplesPerEdge points of the rim
// boresight + A cos θ + B sin θ, with A = bounds[0] − boresight and, for an
// ellipse, B = bounds[1] − boresight; for a circle B is A turned a quarter
// about the boresight (0 when the rim lies on the boresight). Rectangle and
// polygon: samplesPerEdge points per edge from each bound towards the next.
// Empty when there are fewer bounds than the shape needs or samplesPerEdge
// is below 1.
std::vector<Eigen::Vector3d> fieldOfViewOutline(
    int shape, const Eigen::Vector3d& boresight, const std::vector<Eigen::Vector3d>& bounds, int samplesPerEdge);
// The same into `points`, replacing what it held (no allocation once it has the room).
void fieldOfViewOutline(int shape, const Eigen::Vector3d& boresight, const std::vector<Eigen::Vector3d>& bounds,
    int samplesPerEdge, std::vector<Eigen::Vector3d>& points);

// Spokes of an instrument's outline run to its vertices: every
// samplesPerEdge-th point of a rectangle or polygon outline from point 0.
// Rims of circles and ellipses have none (0).
int fieldOfViewSpokeStep(int shape, int samplesPerEdge);

} // namespace tavril
