#pragma once

#include "tavril/scene/frame.h"

namespace testsupport {

// A frame turning at a constant rate about a fixed inertial axis:
// orientation(t) = R(axis, rate·t) · initial.
class SpinningFrame : public tavril::Frame {
public:
    SpinningFrame(const Eigen::Quaterniond& initial, const Eigen::Vector3d& axis, double rate)
        : m_initial(initial)
        , m_axis(axis.normalized())
        , m_rate(rate)
    {
    }

    Eigen::Quaterniond orientation(double t) const override
    {
        return Eigen::Quaterniond(Eigen::AngleAxisd(m_rate * t, m_axis)) * m_initial;
    }

    Eigen::Vector3d angularVelocity(double /*t*/) const override { return m_axis * m_rate; }
    tavril::CountedPtr<tavril::Frame> withBodiesReplaced(const tavril::EntityReplacement& /*replace*/) override
    {
        return tavril::CountedPtr<tavril::Frame>(this);
    }

private:
    Eigen::Quaterniond m_initial;
    Eigen::Vector3d m_axis;
    double m_rate;
};

} // namespace testsupport
