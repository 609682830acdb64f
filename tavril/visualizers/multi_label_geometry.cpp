/*
 * Switches between geometries by time. Two parallel vectors hold start times and geometries, and
 * find turns a time into an index valid for both. Drawing and the drawsNothing tests go through
 * find, so they agree on the entry in effect, while the apparent size is taken over all entries.
 */
#include "tavril/visualizers/multi_label_geometry.h"

#include "tavril/scene/scene_revision.h"
#include "tavril/visualizers/start_time_lookup.h"

#include <algorithm>

namespace tavril {

namespace {

// Labels have no extent of their own; a small radius keeps them in a depth span.
constexpr float kLabelRadius = 0.1f;

} // namespace

MultiLabelGeometry::MultiLabelGeometry()
{
    setFixedApparentSize(true);
}

MultiLabelGeometry::~MultiLabelGeometry() = default;

void MultiLabelGeometry::render(RenderContext& rc, double t)
{
    if (Geometry* geometry = find(t)) {
        geometry->render(rc, t);
    }
}

float MultiLabelGeometry::boundingSphereRadius() const
{
    return kLabelRadius;
}

bool MultiLabelGeometry::isOpaque() const
{
    return false;
}

float MultiLabelGeometry::apparentSize() const
{
    float size = 0.0f;
    // No time is passed in, so the result has to cover whichever entry may be in effect.
    for (const auto& geometry : m_geometries) {
        if (geometry) {
            size = std::max(size, geometry->apparentSize());
        }
    }
    return size;
}

bool MultiLabelGeometry::drawsNothing(const RenderContext& rc, float distance, double t) const
{
    const Geometry* geometry = find(t);
    // An entry may hold a null geometry, which counts as drawing nothing, just like having no
    // entry.
    return !geometry || geometry->drawsNothing(rc, distance, t);
}

bool MultiLabelGeometry::drawsNothingWithin(
    float nearestDistance, float farthestDistance, float pixelSize, double t) const
{
    const Geometry* geometry = find(t);
    return !geometry || geometry->drawsNothingWithin(nearestDistance, farthestDistance, pixelSize, t);
}

void MultiLabelGeometry::addGeometry(double startTime, Geometry* geometry)
{
    // Both vectors must grow together, or find would pair a start time with the wrong geometry.
    m_startTimes.push_back(startTime);
    m_geometries.emplace_back(geometry);
    noteSceneChange();
}

Geometry* MultiLabelGeometry::find(double t) const
{
    const std::size_t entry = findStartTimeEntry(m_startTimes, t);
    return entry == NoEntry ? nullptr : m_geometries[entry].get();
}

} // namespace tavril
