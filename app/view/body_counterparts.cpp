/*
 * Carries frames, arrows and view ellipses over to the bodies that replace old ones. Each body an
 * object refers to is looked up through the counterpart, and one without a replacement makes the
 * whole result null. An arrow toward a body is rebuilt as a copy, whereas frame axes and view
 * ellipses are changed in place and returned themselves. Lookups come before changes, so a null
 * result leaves the decoration as it was.
 */
#include "app/view/body_counterparts.h"

#include "tavril/scene/entity.h"
#include "tavril/visualizers/direction_vector_visualizer.h"
#include "tavril/visualizers/frame_visualizer.h"
#include "tavril/visualizers/view_ellipse_visualizer.h"

using tavril::CountedPtr;
using tavril::Entity;
using tavril::Frame;
using tavril::makeCounted;

CountedPtr<Frame> frameForCounterparts(Frame* frame, const BodyCounterpart& counterpart)
{
    return frame ? frame->withBodiesReplaced(counterpart) : nullptr;
}

std::vector<Entity*> frameBodies(const Frame* frame)
{
    std::vector<Entity*> bodies;
    if (frame) {
        // The collected pointers are plain ones, so the list keeps no body alive. A body visited
        // twice is listed twice.
        frame->visitBodies([&bodies](Entity& body) { bodies.push_back(&body); });
    }
    return bodies;
}

CountedPtr<tavril::Visualizer> decorationForCounterparts(
    tavril::Visualizer& decoration, const BodyCounterpart& counterpart)
{
    // The specific kinds are tested before the general VectorVisualizer, whose branch returns its
    // arrow unchanged. An arrow that matched both would keep its old target if the general test
    // came first.
    if (auto* direction = dynamic_cast<tavril::DirectionVectorVisualizer*>(&decoration)) {
        const CountedPtr<Entity> target = tavril::replacementOf(direction->target(), counterpart);
        if (!target) {
            return nullptr;
        }
        // The new target goes in through the constructor and the settings are carried over one by
        // one, so a setting added to this kind of arrow has to be copied here too.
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
            // This changes the visualizer passed in, so whoever still holds it for the old body
            // sees the new frame as well.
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
        const CountedPtr<Entity> body = tavril::replacementOf(geometry->body(), counterpart);
        const CountedPtr<Entity> viewpoint = tavril::replacementOf(geometry->viewpoint(), counterpart);
        // Both bodies are checked before either is set; otherwise a missing viewpoint would leave
        // the ellipse with a new body and an old viewpoint.
        if (!body || !viewpoint) {
            return nullptr;
        }
        geometry->setBody(body);
        geometry->setViewpoint(viewpoint);
        return CountedPtr<tavril::Visualizer>(ellipse);
    }
    return nullptr;
}
