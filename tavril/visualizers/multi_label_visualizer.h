#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/visualizer.h"
#include "tavril/visualizers/label_visualizer.h"
#include "tavril/visualizers/multi_label_geometry.h"

#include <vector>

namespace tavril {

// One of several labels chosen by time (a spacecraft's label per arc, say),
// drawn and picked as the label in effect.
class MultiLabelVisualizer : public Visualizer {
public:
    MultiLabelVisualizer();
    ~MultiLabelVisualizer() override;

    // Start in TDB seconds; labels are expected in increasing start time.
    void addLabel(double startTime, const CountedPtr<LabelVisualizer>& label);
    // The label in effect at t: the one whose interval holds t, otherwise the
    // last; null when there are none.
    LabelVisualizer* find(double t) const;

    bool handleRayPick(const PickContext& context, const Eigen::Vector3d& position, double t) const override;

    MultiLabelGeometry* multiLabelGeometry() const { return static_cast<MultiLabelGeometry*>(geometry()); }
    const std::vector<double>& startTimes() const { return m_startTimes; }

private:
    std::vector<double> m_startTimes;
    std::vector<CountedPtr<LabelVisualizer>> m_labels;
};

} // namespace tavril
