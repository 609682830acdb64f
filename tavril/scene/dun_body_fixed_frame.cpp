#include "tavril/scene/dun_body_fixed_frame.h"

#include "tavril/scene/entity.h"

namespace tavril {

DunBodyFixedFrame::DunBodyFixedFrame(const CountedPtr<Entity>& body)
    : BodyFixedFrame(body)
{
}

// The plain body-fixed frame's name would misname these axes; they keep the generic one.
std::string DunBodyFixedFrame::className() const
{
    return Frame::className();
}

Eigen::Quaterniond DunBodyFixedFrame::orientation(double t) const
{
    const Eigen::Quaterniond halfTurnAboutZ(0.0, 0.0, 0.0, 1.0);
    return BodyFixedFrame::orientation(t) * halfTurnAboutZ;
}

CountedPtr<Frame> DunBodyFixedFrame::withBodiesReplaced(const EntityReplacement& replace)
{
    const CountedPtr<Entity> replaced = replacementOf(body(), replace);
    return replaced ? makeCounted<DunBodyFixedFrame>(replaced) : nullptr;
}

} // namespace tavril
