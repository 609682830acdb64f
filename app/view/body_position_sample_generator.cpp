/*
 * Computes one body's state relative to another in a frame's axes, as samples for a plotted path.
 * The generator holds counted references to all three objects, so they live as long as it does.
 * The time span comes from the body alone; the centre and the frame are not asked for theirs.
 */
#include "app/view/body_position_sample_generator.h"

#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame.h"

using namespace tavril;

BodyPositionSampleGenerator::BodyPositionSampleGenerator(
    const CountedPtr<Entity>& body, const CountedPtr<Entity>& center, const CountedPtr<Frame>& frame)
    : m_body(body)
    , m_center(center)
    , m_frame(frame)
{
}

BodyPositionSampleGenerator::~BodyPositionSampleGenerator() = default;

bool BodyPositionSampleGenerator::refersTo(const EntityPredicate& test) const
{
    return passes(m_body.get(), test) || passes(m_center.get(), test) || m_frame->refersTo(test);
}

StateVector BodyPositionSampleGenerator::state(double t) const
{
    const StateVector body = m_body->state(t);
    const StateVector center = m_center->state(t);
    Eigen::Matrix<double, 6, 1> relative;
    relative << body.position - center.position, body.velocity - center.velocity;
    // Position and velocity are turned together as one 6-vector, because in rotating axes the
    // velocity gains a part that depends on the position. Turning each by the rotation alone would
    // lose it.
    const Eigen::Matrix<double, 6, 1> turned = m_frame->stateTransform(t) * relative;
    return StateVector(turned.head<3>(), turned.tail<3>());
}

double BodyPositionSampleGenerator::startTime() const
{
    return m_body->chronology()->beginning();
}

double BodyPositionSampleGenerator::endTime() const
{
    const Chronology* chronology = m_body->chronology();
    return chronology->beginning() + chronology->duration();
}
