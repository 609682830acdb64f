#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/frame.h"

namespace tavril {

class Entity;

// A body's axes turned by half a turn about its z axis, for catalogs written
// for that older convention of body-fixed longitudes.
class DunBodyFixedFrame : public Frame {
public:
    explicit DunBodyFixedFrame(const CountedPtr<Entity>& body);
    ~DunBodyFixedFrame() override;

    Eigen::Quaterniond orientation(double t) const override;
    Eigen::Vector3d angularVelocity(double t) const override;

    Entity* body() const { return m_body.get(); }

private:
    CountedPtr<Entity> m_body;
};

} // namespace tavril
