#pragma once

#include "tavril/render/spectrum.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/visualizer.h"
#include "tavril/visualizers/vector_geometry.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <string>

namespace tavril {

class Entity;

// The rotation taking the direction of from onto the direction of to: the
// identity when they are parallel, a half turn about an axis perpendicular to
// both when they are opposite. A zero or non-finite vector gives the identity.
Eigen::Quaterniond rotationFromTo(const Eigen::Vector3d& from, const Eigen::Vector3d& to);

// An arrow from the entity's position along a direction that each kind
// computes anew for every frame. The arrow is a VectorGeometry one size long,
// white unless a kind says otherwise.
class VectorVisualizer : public Visualizer {
public:
    explicit VectorVisualizer(double size);
    ~VectorVisualizer() override;

    // Takes +x onto direction(parent, t); not finite when that direction is
    // not (a body it points to has no position), and the arrow is not drawn.
    Eigen::Quaterniond orientation(const Entity* parent, double t) const override;
    // Unit vector in inertial axes; reversed for an anti-vector.
    virtual Eigen::Vector3d direction(const Entity* parent, double t) const = 0;

    // Points every kind the opposite way.
    bool isAntiVector() const { return m_antiVector; }
    void setAntiVector(bool antiVector) { m_antiVector = antiVector; }

    VectorGeometry* vectorGeometry() const { return m_vectorGeometry; }
    const Spectrum& color() const { return m_vectorGeometry->color(); }
    void setColor(const Spectrum& color) { m_vectorGeometry->setColor(color); }
    float opacity() const { return m_vectorGeometry->opacity(); }
    void setOpacity(float opacity) { m_vectorGeometry->setOpacity(opacity); }
    double scale() const { return m_vectorGeometry->scale(); }
    void setScale(double scale) { m_vectorGeometry->setScale(scale); }
    const std::string& label() const { return m_vectorGeometry->label(); }
    void setLabel(const std::string& label) { m_vectorGeometry->setLabel(label); }
    bool isLabelEnabled() const { return m_vectorGeometry->isLabelEnabled(); }
    void setLabelEnabled(bool enabled) { m_vectorGeometry->setLabelEnabled(enabled); }
    // Takes the other arrow's scale, visibility, colour and opacity.
    void takeLookOf(const VectorVisualizer& other);

    // The unit axis an axis name ("X", "Y", "Z") stands for; +x for any other name.
    static Eigen::Vector3d axisVector(const std::string& axisName);
    // Red, green and blue for "X", "Y" and "Z"; white for any other name.
    static Spectrum axisColor(const std::string& axisName);

protected:
    // The vector, or its opposite for an anti-vector.
    Eigen::Vector3d oriented(const Eigen::Vector3d& vector) const { return m_antiVector ? -vector : vector; }

private:
    explicit VectorVisualizer(const CountedPtr<VectorGeometry>& geometry, double size);

    VectorGeometry* m_vectorGeometry;
    bool m_antiVector = false;
};

} // namespace tavril
