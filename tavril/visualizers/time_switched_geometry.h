#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/geometry.h"

#include <vector>

namespace tavril {

// A sequence of geometries with start times; the one in effect at the
// current time draws and is picked (a spacecraft whose shape changes between
// mission phases).
class TimeSwitchedGeometry : public Geometry {
public:
    TimeSwitchedGeometry();
    ~TimeSwitchedGeometry() override;

    void render(RenderContext& rc, double t) override;
    // The largest radius of the geometries added; 0 when empty.
    float boundingSphereRadius() const override;
    bool isOpaque() const override;
    bool handleRayPick(const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double t,
        double& distance) const override;
    // The largest demand of the geometries added: one draws at a time.
    double particleDemand() const override;
    // Any of the geometries added.
    bool refersTo(const EntityPredicate& test) const override;
    void forgetEntities(const EntityPredicate& test) override;

    // Start in TDB seconds; entries are expected in increasing start time. A
    // null geometry is kept (nothing is drawn while it is in effect); a
    // geometry's shadow flags are added to the composite's.
    void addGeometry(double startTime, Geometry* geometry);
    // The geometry in effect at t; null when there is none.
    Geometry* find(double t) const;

private:
    std::vector<double> m_startTimes;
    std::vector<CountedPtr<Geometry>> m_geometries;
    float m_maxRadius = 0.0f;
    bool m_opaque = true;
};

} // namespace tavril
