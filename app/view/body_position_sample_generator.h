#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/visualizers/trajectory_geometry.h"

namespace tavril {
class Entity;
class Frame;
} // namespace tavril

// The states of a body relative to another entity, in the axes of a frame:
// the path of a body as the camera's centre sees it.
class BodyPositionSampleGenerator : public tavril::TrajectoryPlotGenerator {
public:
    // None of the three may be null.
    BodyPositionSampleGenerator(const tavril::CountedPtr<tavril::Entity>& body,
        const tavril::CountedPtr<tavril::Entity>& center, const tavril::CountedPtr<tavril::Frame>& frame);
    ~BodyPositionSampleGenerator() override;

    // Position (km) and velocity (km/s) of the body minus those of the
    // centre at TDB time t, turned into the frame's axes (the frame's
    // rotation included in the velocity).
    tavril::StateVector state(double t) const override;
    // The span of the body's chronology.
    double startTime() const override;
    double endTime() const override;
    // The body, the centre, or a body the frame follows.
    bool refersTo(const tavril::EntityPredicate& test) const override;

private:
    tavril::CountedPtr<tavril::Entity> m_body;
    tavril::CountedPtr<tavril::Entity> m_center;
    tavril::CountedPtr<tavril::Frame> m_frame;
};
