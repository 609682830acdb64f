#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/frame.h"

namespace tavril {

class TwoVectorFrameDirection;

// Axes built at each instant from two directions: the primary direction fixes
// one axis exactly, the secondary direction fixes a second axis as closely as
// orthogonality allows, and the third completes a right-handed set.
class TwoVectorFrame : public Frame {
public:
    // Axis codes; only these six are accepted.
    enum Axis {
        PositiveX = 0,
        PositiveY = 1,
        PositiveZ = 2,
        NegativeX = 3,
        NegativeY = 4,
        NegativeZ = 5,
    };

    // A frame with a missing direction, an axis code outside 0..5, or two
    // codes on the same axis is reported once here, stays invalid and has
    // the inertial orientation at every instant.
    TwoVectorFrame(const CountedPtr<TwoVectorFrameDirection>& primary, int primaryAxis,
        const CountedPtr<TwoVectorFrameDirection>& secondary, int secondaryAxis);
    ~TwoVectorFrame() override;

    // The identity while either direction vanishes or the two are parallel.
    Eigen::Quaterniond orientation(double t) const override;
    // Always zero, even while the axes turn.
    Eigen::Vector3d angularVelocity(double t) const override;
    // The bodies of the primary direction, then those of the secondary.
    void visitBodies(const EntityVisitor& visit) const override;
    CountedPtr<Frame> withBodiesReplaced(const EntityReplacement& replace) override;

    bool isValid() const { return m_valid; }
    TwoVectorFrameDirection* primary() const { return m_primary.get(); }
    TwoVectorFrameDirection* secondary() const { return m_secondary.get(); }
    int primaryAxis() const { return m_primaryAxis; }
    int secondaryAxis() const { return m_secondaryAxis; }

private:
    CountedPtr<TwoVectorFrameDirection> m_primary;
    CountedPtr<TwoVectorFrameDirection> m_secondary;
    int m_primaryAxis;
    int m_secondaryAxis;
    bool m_valid = false;
};

} // namespace tavril
