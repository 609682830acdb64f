/*
 * Gives a direction the defaults: it follows no body, and refersTo answers by testing whatever
 * visitBodies reports.
 */
#include "tavril/scene/two_vector_frame_direction.h"

namespace tavril {

TwoVectorFrameDirection::~TwoVectorFrameDirection() = default;

void TwoVectorFrameDirection::visitBodies(const EntityVisitor&) const
{
}

bool TwoVectorFrameDirection::refersTo(const EntityPredicate& test) const
{
    return anyVisitedPasses([this](const EntityVisitor& visit) { visitBodies(visit); }, test);
}

} // namespace tavril
