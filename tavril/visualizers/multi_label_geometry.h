#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/geometry.h"

#include <vector>

namespace tavril {

// Labels that change with time: geometries (in practice label geometries)
// with start times, the one in effect drawing at a fixed size on screen.
// Never picked.
class MultiLabelGeometry : public Geometry {
public:
    MultiLabelGeometry();
    ~MultiLabelGeometry() override;

    void render(RenderContext& rc, double t) override;
    float boundingSphereRadius() const override;
    bool isOpaque() const override;
    // The largest apparent size of the geometries; 0 when empty.
    float apparentSize() const override;
    // As the geometry in effect at t says; true when there is none.
    bool drawsNothing(const RenderContext& rc, float distance, double t) const override;
    bool drawsNothingWithin(float nearestDistance, float farthestDistance, float pixelSize, double t) const override;

    // Start in TDB seconds; entries are expected in increasing start time.
    void addGeometry(double startTime, Geometry* geometry);
    // The geometry in effect at t; null when there is none.
    Geometry* find(double t) const;

private:
    std::vector<double> m_startTimes;
    std::vector<CountedPtr<Geometry>> m_geometries;
};

} // namespace tavril
