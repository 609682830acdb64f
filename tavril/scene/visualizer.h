#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/geometry.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <string>

namespace tavril {

class Entity;
struct PickContext;

// A decoration an entity holds by tag, drawing its geometry (which may be
// null) at the entity's position.
class Visualizer : public Object {
public:
    // A plain visualizer drawing the geometry (which may be null).
    explicit Visualizer(const CountedPtr<Geometry>& geometry);
    ~Visualizer() override;

    virtual std::string className() const;
    // Turns the geometry into inertial axes; the identity unless a kind says otherwise.
    virtual Eigen::Quaterniond orientation(const Entity* parent, double t) const;
    // position is the pick origin relative to the entity; direction is a unit
    // vector. By default fixed-size geometry is hit when the ray passes within
    // half its apparent size of the entity's centre.
    virtual bool hitTest(const Eigen::Vector3d& position, const Eigen::Vector3d& direction, double pixelAngle) const;
    virtual bool handleRayPick(const PickContext& context, const Eigen::Vector3d& position, double t) const;
    // Whether it draws about an entity that passes the test, other than the
    // one holding it: toward it, about it or in axes that follow it. Asks the
    // geometry unless a kind knows more.
    virtual bool refersTo(const EntityPredicate& test) const;

    bool rayPick(const PickContext& context, const Eigen::Vector3d& position, double t) const;

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

    Geometry* geometry() const { return m_geometry.get(); }

    // 1 draws the visualizer moved toward the viewer by its body's bounding
    // radius, so that it is not hidden inside the body.
    int depthAdjustment() const { return m_depthAdjustment; }
    void setDepthAdjustment(int adjustment) { m_depthAdjustment = adjustment; }

private:
    bool m_visible = true;
    CountedPtr<Geometry> m_geometry;
    std::int32_t m_depthAdjustment = 0;
};

} // namespace tavril
