#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/trajectory.h"

#include <vector>

// Trajectories in force one after the other from a start time, each for its
// duration. Before the start and after the end the composite stands at its
// first and last states. A time on the end of a segment belongs to it.
class CompositeTrajectory : public tavril::Trajectory {
public:
    // Null when the lists differ in length, are empty, or hold a null segment.
    static tavril::CountedPtr<CompositeTrajectory> create(
        const std::vector<tavril::CountedPtr<tavril::Trajectory>>& segments, const std::vector<double>& durations,
        double startTime);

    tavril::StateVector state(double t) const override;
    // Outside the segments the time of the end whose state it stands at,
    // unless that segment holds there itself; inside, the segment's own.
    double heldTime(double t) const override;
    // The largest radius of the segments.
    double boundingSphereRadius() const override;
    // Periodic, with the mean of the segment periods, when every segment is.
    bool isPeriodic() const override;
    double period() const override;

private:
    explicit CompositeTrajectory(double firstSegmentStart);

    double m_firstSegmentStart;
    std::vector<double> m_durations;
    std::vector<tavril::CountedPtr<tavril::Trajectory>> m_segments;
    double m_periodLength = 0.0;
    double m_boundingRadius = 0.0;
};
