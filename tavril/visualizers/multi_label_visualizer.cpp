/*
 * Keeps label visualizers for picking and mirrors their geometries into a MultiLabelGeometry for
 * drawing. Both sides use the same start times and lookup, so the label picked is the one drawn.
 */
#include "tavril/visualizers/multi_label_visualizer.h"

#include "tavril/visualizers/start_time_lookup.h"

namespace tavril {

MultiLabelVisualizer::MultiLabelVisualizer()
    : Visualizer(makeCounted<MultiLabelGeometry>())
{
}

MultiLabelVisualizer::~MultiLabelVisualizer() = default;

void MultiLabelVisualizer::addLabel(double startTime, const CountedPtr<LabelVisualizer>& label)
{
    m_startTimes.push_back(startTime);
    m_labels.push_back(label);
    // A null label still adds an entry, which keeps indices equal on both sides.
    multiLabelGeometry()->addGeometry(startTime, label ? label->labelGeometry() : nullptr);
}

LabelVisualizer* MultiLabelVisualizer::find(double t) const
{
    const std::size_t entry = findStartTimeEntry(m_startTimes, t);
    return entry == NoEntry ? nullptr : m_labels[entry].get();
}

bool MultiLabelVisualizer::handleRayPick(const PickContext& context, const Eigen::Vector3d& position, double t) const
{
    const LabelVisualizer* label = find(t);
    return label && label->rayPick(context, position, t);
}

} // namespace tavril
