/*
 * Chains trajectories by walking the durations from the start time until the running end reaches
 * the requested time. create() is the only way in and refuses empty lists, which is why the other
 * methods can use the first and last segment unchecked. state() and heldTime() add up the same
 * ends in the same order and have to agree on the segment they choose.
 */
#include "app/ephemeris/composite_trajectory.h"

#include <algorithm>
#include <cmath>

CompositeTrajectory::CompositeTrajectory(double firstSegmentStart)
    : m_firstSegmentStart(firstSegmentStart)
{
}

tavril::CountedPtr<CompositeTrajectory> CompositeTrajectory::create(
    const std::vector<tavril::CountedPtr<tavril::Trajectory>>& segments, const std::vector<double>& durations,
    double startTime)
{
    if (segments.empty() || segments.size() != durations.size()
        || std::any_of(segments.begin(), segments.end(), [](const auto& segment) { return !segment; })) {
        return nullptr;
    }

    tavril::CountedPtr<CompositeTrajectory> composite(new CompositeTrajectory(startTime));
    bool allPeriodic = true;
    double periodSum = 0.0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const tavril::CountedPtr<tavril::Trajectory>& segment = segments[i];
        composite->m_segments.push_back(segment);
        composite->m_durations.push_back(durations[i]);
        composite->m_boundingRadius = std::max(composite->m_boundingRadius, segment->boundingSphereRadius());
        allPeriodic = allPeriodic && segment->isPeriodic();
        periodSum += segment->period();
    }
    if (allPeriodic) {
        // Periods of 10 and 20 give 15. If one segment is not periodic the length stays 0, which
        // isPeriodic() reads as not periodic.
        composite->m_periodLength = periodSum / double(segments.size());
    }
    return composite;
}

tavril::StateVector CompositeTrajectory::state(double t) const
{
    if (t <= m_firstSegmentStart) {
        return m_segments.front()->state(m_firstSegmentStart);
    }
    double end = m_firstSegmentStart;
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        end += m_durations[i];
        // With start 100 and durations 10 and 20, t = 110 still falls to the first segment and t =
        // 115 to the second. The segment receives t itself, not the time since its own start.
        if (end >= t) {
            return m_segments[i]->state(t);
        }
    }
    // Here end is the start plus all durations, so later times all get the same state.
    return m_segments.back()->state(end);
}

double CompositeTrajectory::heldTime(double t) const
{
    // The walk of state(), asking the segment in force instead.
    double end = m_firstSegmentStart;
    const tavril::Trajectory* segment = m_segments.front().get();
    if (t > m_firstSegmentStart) {
        for (std::size_t i = 0; i < m_segments.size(); ++i) {
            end += m_durations[i];
            if (end >= t) {
                return m_segments[i]->heldTime(t);
            }
        }
        segment = m_segments.back().get();
    } else if (!(t < m_firstSegmentStart)) {
        // At the start itself, or a NaN time.
        return segment->heldTime(t);
    }
    // Before the start, end is still the start time and segment the first one; after the walk they
    // are the final end and the last one. NaN from the segment means it evaluates end as given, so
    // end is the answer; otherwise the segment holds at a time of its own.
    const double held = segment->heldTime(end);
    return std::isnan(held) ? end : held;
}

double CompositeTrajectory::boundingSphereRadius() const
{
    return m_boundingRadius;
}

bool CompositeTrajectory::isPeriodic() const
{
    return m_periodLength > 0.0;
}

double CompositeTrajectory::period() const
{
    return m_periodLength;
}
