#pragma once

#include "tavril/scene/frame.h"

namespace tavril {

// A frame at a constant orientation to the ICRF axes.
class InertialFrame : public Frame {
public:
    explicit InertialFrame(const Eigen::Quaterniond& orientation);

    std::string className() const override;
    Eigen::Quaterniond orientation(double t) const override;
    Eigen::Vector3d angularVelocity(double t) const override;
    // Itself: it follows no body.
    CountedPtr<Frame> withBodiesReplaced(const EntityReplacement& replace) override;

    // The constant orientation, read without a time.
    const Eigen::Quaterniond& orientation() const { return m_orientation; }

    // The standard frames live for the whole run; each holds a permanent reference.
    static InertialFrame* icrf();
    static InertialFrame* equatorJ2000();
    static InertialFrame* eclipticJ2000();
    static InertialFrame* equatorB1950();
    static InertialFrame* galactic();

private:
    Eigen::Quaterniond m_orientation;
};

} // namespace tavril
