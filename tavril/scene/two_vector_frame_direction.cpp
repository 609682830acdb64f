#include "tavril/scene/two_vector_frame_direction.h"

namespace tavril {

TwoVectorFrameDirection::~TwoVectorFrameDirection() = default;

bool TwoVectorFrameDirection::refersTo(const EntityPredicate&) const
{
    return false;
}

} // namespace tavril
