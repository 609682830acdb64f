#include "app/view/body_counterparts.h"

#include "app/ephemeris/spice_frame.h"
#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/constant_frame_direction.h"
#include "tavril/scene/dun_body_fixed_frame.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/intermediate_frame.h"
#include "tavril/scene/relative_position_vector.h"
#include "tavril/scene/relative_velocity_frame.h"
#include "tavril/scene/relative_velocity_vector.h"
#include "tavril/scene/two_body_rotating_frame.h"
#include "tavril/scene/two_vector_frame.h"
#include "tavril/visualizers/direction_vector_visualizer.h"
#include "tavril/visualizers/frame_visualizer.h"
#include "tavril/visualizers/view_ellipse_visualizer.h"

using tavril::CountedPtr;
using tavril::Entity;
using tavril::Frame;
using tavril::makeCounted;

namespace {

// The counterpart held, or null for a missing body or one without a counterpart.
CountedPtr<Entity> heldCounterpart(const Entity* body, const BodyCounterpart& counterpart)
{
    return CountedPtr<Entity>(body ? counterpart(body) : nullptr);
}

CountedPtr<tavril::TwoVectorFrameDirection> directionForCounterparts(
    tavril::TwoVectorFrameDirection* direction, const BodyCounterpart& counterpart)
{
    if (auto* position = dynamic_cast<tavril::RelativePositionVector*>(direction)) {
        const CountedPtr<Entity> observer = heldCounterpart(position->observer(), counterpart);
        const CountedPtr<Entity> target = heldCounterpart(position->target(), counterpart);
        return observer && target ? makeCounted<tavril::RelativePositionVector>(observer, target) : nullptr;
    }
    if (auto* velocity = dynamic_cast<tavril::RelativeVelocityVector*>(direction)) {
        const CountedPtr<Entity> observer = heldCounterpart(velocity->observer(), counterpart);
        const CountedPtr<Entity> target = heldCounterpart(velocity->target(), counterpart);
        return observer && target ? makeCounted<tavril::RelativeVelocityVector>(observer, target) : nullptr;
    }
    if (auto* constant = dynamic_cast<tavril::ConstantFrameDirection*>(direction)) {
        const CountedPtr<Frame> frame = frameForCounterparts(constant->frame(), counterpart);
        return frame ? makeCounted<tavril::ConstantFrameDirection>(frame, constant->vector()) : nullptr;
    }
    return nullptr;
}

} // namespace

CountedPtr<Frame> frameForCounterparts(Frame* frame, const BodyCounterpart& counterpart)
{
    if (dynamic_cast<tavril::InertialFrame*>(frame) || dynamic_cast<SpiceFrame*>(frame)) {
        return CountedPtr<Frame>(frame);
    }
    // The derived kind first: it is a body-fixed frame too.
    if (auto* dun = dynamic_cast<tavril::DunBodyFixedFrame*>(frame)) {
        const CountedPtr<Entity> body = heldCounterpart(dun->body(), counterpart);
        return body ? makeCounted<tavril::DunBodyFixedFrame>(body) : nullptr;
    }
    if (auto* bodyFixed = dynamic_cast<tavril::BodyFixedFrame*>(frame)) {
        const CountedPtr<Entity> body = heldCounterpart(bodyFixed->body(), counterpart);
        return body ? makeCounted<tavril::BodyFixedFrame>(body) : nullptr;
    }
    if (auto* intermediate = dynamic_cast<tavril::IntermediateFrame*>(frame)) {
        const CountedPtr<Entity> body = heldCounterpart(intermediate->body(), counterpart);
        return body ? makeCounted<tavril::IntermediateFrame>(body) : nullptr;
    }
    if (auto* velocity = dynamic_cast<tavril::RelativeVelocityFrame*>(frame)) {
        const CountedPtr<Entity> body = heldCounterpart(velocity->body(), counterpart);
        return body ? makeCounted<tavril::RelativeVelocityFrame>(body) : nullptr;
    }
    if (auto* rotating = dynamic_cast<tavril::TwoBodyRotatingFrame*>(frame)) {
        const CountedPtr<Entity> primary = heldCounterpart(rotating->primary(), counterpart);
        const CountedPtr<Entity> secondary = heldCounterpart(rotating->secondary(), counterpart);
        return primary && secondary ? makeCounted<tavril::TwoBodyRotatingFrame>(primary, secondary) : nullptr;
    }
    if (auto* twoVector = dynamic_cast<tavril::TwoVectorFrame*>(frame)) {
        const auto primary = directionForCounterparts(twoVector->primary(), counterpart);
        const auto secondary = directionForCounterparts(twoVector->secondary(), counterpart);
        return primary && secondary ? makeCounted<tavril::TwoVectorFrame>(
                   primary, twoVector->primaryAxis(), secondary, twoVector->secondaryAxis())
                                    : nullptr;
    }
    return nullptr;
}

std::vector<Entity*> frameBodies(const Frame* frame)
{
    std::vector<Entity*> bodies;
    if (frame) {
        frame->visitBodies([&bodies](Entity& body) { bodies.push_back(&body); });
    }
    return bodies;
}

CountedPtr<tavril::Visualizer> decorationForCounterparts(
    tavril::Visualizer& decoration, const BodyCounterpart& counterpart)
{
    if (auto* direction = dynamic_cast<tavril::DirectionVectorVisualizer*>(&decoration)) {
        const CountedPtr<Entity> target = heldCounterpart(direction->target(), counterpart);
        if (!target) {
            return nullptr;
        }
        auto copy = makeCounted<tavril::DirectionVectorVisualizer>(direction->vectorGeometry()->size(), target);
        copy->takeLookOf(*direction);
        copy->setLabel(direction->label());
        copy->setLabelEnabled(direction->isLabelEnabled());
        copy->setAntiVector(direction->isAntiVector());
        copy->setDepthAdjustment(direction->depthAdjustment());
        return copy;
    }
    if (auto* axis = dynamic_cast<tavril::FrameVisualizer*>(&decoration)) {
        // An axis whose frame was never set turns with no body.
        if (axis->frame()) {
            const CountedPtr<Frame> frame = frameForCounterparts(axis->frame(), counterpart);
            if (!frame) {
                return nullptr;
            }
            axis->setFrame(frame);
        }
        return CountedPtr<tavril::Visualizer>(axis);
    }
    // The other arrows point by the body that holds them alone.
    if (auto* arrow = dynamic_cast<tavril::VectorVisualizer*>(&decoration)) {
        return CountedPtr<tavril::Visualizer>(arrow);
    }
    if (auto* ellipse = dynamic_cast<tavril::ViewEllipseVisualizer*>(&decoration)) {
        tavril::ViewEllipseGeometry* geometry = ellipse->viewEllipse();
        const CountedPtr<Entity> body = heldCounterpart(geometry->body(), counterpart);
        const CountedPtr<Entity> viewpoint = heldCounterpart(geometry->viewpoint(), counterpart);
        if (!body || !viewpoint) {
            return nullptr;
        }
        geometry->setBody(body);
        geometry->setViewpoint(viewpoint);
        return CountedPtr<tavril::Visualizer>(ellipse);
    }
    return nullptr;
}
