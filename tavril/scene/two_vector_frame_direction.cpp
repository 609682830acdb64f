#include "tavril/scene/two_vector_frame_direction.h"

namespace tavril {

TwoVectorFrameDirection::~TwoVectorFrameDirection() = default;

} // namespace tavril
