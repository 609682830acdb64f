/*
 * Turns a direction in inertial axes into the rotation that lays the +x arrow of a VectorGeometry
 * along it, and passes the arrow's look on to that geometry. A derived class supplies direction;
 * orientation asks it for the given time and hands the answer to rotationFromTo. A direction that
 * is not finite has to be caught before that call, because rotationFromTo answers such input with
 * the identity, which would show an arrow along inertial +x.
 */
#include "tavril/visualizers/vector_visualizer.h"

#include <cmath>
#include <limits>

namespace tavril {

namespace {

// Proportions of the arrow, one unit long.
constexpr float ShaftLength = 0.9f;
constexpr float ShaftRadius = 0.01f;
constexpr float HeadLength = 0.1f;
constexpr float HeadRadius = 0.02f;

} // namespace

Eigen::Quaterniond rotationFromTo(const Eigen::Vector3d& from, const Eigen::Vector3d& to)
{
    const double fromLength = from.norm();
    const double toLength = to.norm();
    // The negated comparisons also catch NaN, which fails every ordering, so neither division
    // below can be by zero or NaN.
    if (!(fromLength > 0.0) || !(toLength > 0.0) || !std::isfinite(fromLength) || !std::isfinite(toLength)) {
        return Eigen::Quaterniond::Identity();
    }
    // Eigen picks a perpendicular axis itself when the vectors are opposite.
    return Eigen::Quaterniond::FromTwoVectors(from / fromLength, to / toLength);
}

VectorVisualizer::VectorVisualizer(double size)
    : VectorVisualizer(makeCounted<VectorGeometry>(ShaftLength, ShaftRadius, HeadLength, HeadRadius), size)
{
}

// The public constructor delegates here so that one new geometry reaches both the base and the
// typed raw pointer, which takes no reference of its own.
VectorVisualizer::VectorVisualizer(const CountedPtr<VectorGeometry>& geometry, double size)
    : Visualizer(geometry)
    , m_vectorGeometry(geometry.get())
{
    m_vectorGeometry->setSize(size);
    m_vectorGeometry->setColor(Spectrum::White());
}

VectorVisualizer::~VectorVisualizer() = default;

Eigen::Quaterniond VectorVisualizer::orientation(const Entity* parent, double t) const
{
    const Eigen::Vector3d toward = direction(parent, t);
    // Toward a body that has no position now there is no direction to show.
    if (!toward.allFinite()) {
        return Eigen::Quaterniond(Eigen::Vector4d::Constant(std::numeric_limits<double>::quiet_NaN()));
    }
    return rotationFromTo(Eigen::Vector3d::UnitX(), toward);
}

void VectorVisualizer::takeLookOf(const VectorVisualizer& other)
{
    // The label, the size and the anti-vector flag stay as they are.
    setScale(other.scale());
    setVisible(other.isVisible());
    setColor(other.color());
    setOpacity(other.opacity());
}

Eigen::Vector3d VectorVisualizer::axisVector(const std::string& axisName)
{
    if (axisName == "Y") {
        return Eigen::Vector3d::UnitY();
    }
    if (axisName == "Z") {
        return Eigen::Vector3d::UnitZ();
    }
    return Eigen::Vector3d::UnitX();
}

Spectrum VectorVisualizer::axisColor(const std::string& axisName)
{
    if (axisName == "X") {
        return Spectrum(1.0f, 0.0f, 0.0f);
    }
    if (axisName == "Y") {
        return Spectrum(0.0f, 1.0f, 0.0f);
    }
    if (axisName == "Z") {
        return Spectrum(0.0f, 0.0f, 1.0f);
    }
    return Spectrum::White();
}

} // namespace tavril
