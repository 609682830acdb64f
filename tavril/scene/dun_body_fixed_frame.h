#pragma once

#include "tavril/scene/body_fixed_frame.h"

namespace tavril {

// A body's axes turned by half a turn about its z axis, for catalogs written
// for that older convention of body-fixed longitudes. The spin is the body's.
class DunBodyFixedFrame : public BodyFixedFrame {
public:
    explicit DunBodyFixedFrame(const CountedPtr<Entity>& body);

    std::string className() const override;
    Eigen::Quaterniond orientation(double t) const override;
    CountedPtr<Frame> withBodiesReplaced(const EntityReplacement& replace) override;
};

} // namespace tavril
