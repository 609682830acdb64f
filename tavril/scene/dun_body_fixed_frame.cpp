#include "tavril/scene/dun_body_fixed_frame.h"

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

} // namespace tavril
