#pragma once

#include "tavril/scene/frame.h"

namespace testsupport {

// A frame at a constant orientation that is not one of the library's own
// frame kinds, for code that must work through the frame interface alone.
class ConstantFrame : public tavril::Frame {
public:
    explicit ConstantFrame(const Eigen::Quaterniond& orientation)
        : m_orientation(orientation)
    {
    }

    Eigen::Quaterniond orientation(double /*t*/) const override { return m_orientation; }
    Eigen::Vector3d angularVelocity(double /*t*/) const override { return Eigen::Vector3d::Zero(); }
    tavril::CountedPtr<tavril::Frame> withBodiesReplaced(const tavril::EntityReplacement& /*replace*/) override
    {
        return tavril::CountedPtr<tavril::Frame>(this);
    }

private:
    Eigen::Quaterniond m_orientation;
};

} // namespace testsupport
