#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"
#include "tavril/scene/state_vector.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <map>
#include <memory>
#include <string>

namespace tavril {

class Chronology;
class Geometry;
class LightSource;
class Visualizer;

// A named object of the scene whose motion over time is its chronology of
// arcs. Positions are kilometres and velocities kilometres per second in the
// inertial (ICRF) axes; times are TDB seconds since J2000.0.
class Entity : public Object {
public:
    using VisualizerMap = std::map<std::string, CountedPtr<Visualizer>>;

    Entity();
    ~Entity() override;

    virtual std::string className() const;
    virtual Geometry* geometry() const;

    std::string name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

    // Never null.
    Chronology* chronology() const { return m_chronology.get(); }

    bool isVisible() const { return (m_flags & VisibleFlag) != 0; }
    void setVisible(bool visible);

    LightSource* lightSource() const { return m_lightSource.get(); }
    void setLightSource(const CountedPtr<LightSource>& lightSource);

    void setVisualizer(const std::string& tag, const CountedPtr<Visualizer>& visualizer);
    void removeVisualizer(const std::string& tag);
    Visualizer* visualizer(const std::string& tag) const;
    bool hasVisualizers() const;
    // In tag order; null until the first visualizer is stored.
    const VisualizerMap* visualizers() const { return m_visualizers.get(); }

    Eigen::Vector3d position(double t) const;
    StateVector state(double t) const;
    // Rotation from body axes to inertial axes.
    Eigen::Quaterniond orientation(double t) const;
    // Radians per second, inertial axes.
    Eigen::Vector3d angularVelocity(double t) const;

private:
    enum Flags : unsigned char {
        VisibleFlag = 0x01,
    };

    bool evaluationTooDeep() const;

    std::string m_name;
    CountedPtr<Chronology> m_chronology;
    unsigned char m_flags = VisibleFlag;
    CountedPtr<LightSource> m_lightSource;
    std::unique_ptr<VisualizerMap> m_visualizers;
    mutable bool m_loopReported = false;
};

} // namespace tavril
