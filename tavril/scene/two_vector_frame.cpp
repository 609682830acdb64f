/*
 * Builds a right-handed set of axes from two directions, each assigned to a signed axis. The
 * constructor checks the pairing once and records the outcome, which orientation consults before
 * using the directions. The primary direction is matched exactly, while the secondary only fixes
 * the plane.
 */
#include "tavril/scene/two_vector_frame.h"

#include "tavril/scene/debug_log.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/two_vector_frame_direction.h"

namespace tavril {

namespace {

bool isAxisCode(int code)
{
    return code >= TwoVectorFrame::PositiveX && code <= TwoVectorFrame::NegativeZ;
}

bool isNegativeAxis(int code)
{
    return code >= TwoVectorFrame::NegativeX;
}

} // namespace

TwoVectorFrame::TwoVectorFrame(const CountedPtr<TwoVectorFrameDirection>& primary, int primaryAxis,
    const CountedPtr<TwoVectorFrameDirection>& secondary, int secondaryAxis)
    : m_primary(primary)
    , m_secondary(secondary)
    , m_primaryAxis(primaryAxis)
    , m_secondaryAxis(secondaryAxis)
{
    if (!m_primary || !m_secondary) {
        debugLog("Invalid two vector frame: null direction");
    } else if (!isAxisCode(primaryAxis) || !isAxisCode(secondaryAxis)) {
        debugLog("Invalid two vector frame: axis codes must be 0 to 5 (primary %d, secondary %d)", primaryAxis,
            secondaryAxis);
    } else if (primaryAxis % 3 == secondaryAxis % 3) {
        // The remainder drops the sign: codes 0 and 3 are both the x axis and cannot be paired.
        debugLog("Invalid two vector frame: primary and secondary axes aren't orthogonal");
    } else {
        // Set on this branch alone, so orientation can use both directions and both axis codes
        // without checking them again.
        m_valid = true;
    }
}

TwoVectorFrame::~TwoVectorFrame() = default;

void TwoVectorFrame::visitBodies(const EntityVisitor& visit) const
{
    if (m_primary) {
        m_primary->visitBodies(visit);
    }
    if (m_secondary) {
        m_secondary->visitBodies(visit);
    }
}

CountedPtr<Frame> TwoVectorFrame::withBodiesReplaced(const EntityReplacement& replace)
{
    const auto primary = m_primary ? m_primary->withBodiesReplaced(replace) : nullptr;
    const auto secondary = m_secondary ? m_secondary->withBodiesReplaced(replace) : nullptr;
    // The constructor runs its checks again on the new directions; the axis codes carry over
    // unchanged.
    return primary && secondary ? makeCounted<TwoVectorFrame>(primary, m_primaryAxis, secondary, m_secondaryAxis)
                                : nullptr;
}

Eigen::Quaterniond TwoVectorFrame::orientation(double t) const
{
    if (!m_valid) {
        return Eigen::Quaterniond::Identity();
    }
    Eigen::Vector3d p = m_primary->direction(t);
    Eigen::Vector3d q = m_secondary->direction(t);
    // Parallel directions span no plane, so their cross product could not give a third axis.
    if (isNegligible(p) || isNegligible(q) || areNearlyParallel(p, q)) {
        return Eigen::Quaterniond::Identity();
    }
    p = unitDirection(p);
    q = unitDirection(q);
    // A direction assigned to a negative axis is flipped, so that p and q stand for the positive
    // axes from here on.
    if (isNegativeAxis(m_primaryAxis)) {
        p = -p;
    }
    if (isNegativeAxis(m_secondaryAxis)) {
        q = -q;
    }
    const Eigen::Vector3d n = p.cross(q).normalized();

    const int i = m_primaryAxis % 3;
    const int j = m_secondaryAxis % 3;
    // The indices 0, 1 and 2 add up to 3, so the remaining axis is what is left: i = 0 and j = 2
    // give k = 1, whose column is −n because 2 does not follow 0 cyclically.
    const int k = 3 - i - j;
    Eigen::Matrix3d axes;
    axes.col(i) = p;
    // This is q without its part along p, rescaled to unit length, so the columns stay orthogonal
    // when the two directions are not.
    axes.col(j) = n.cross(p);
    // n completes (i, j, k) when the two axes are in cyclic order, −n otherwise.
    axes.col(k) = j == (i + 1) % 3 ? n : Eigen::Vector3d(-n);
    return Eigen::Quaterniond(axes);
}

Eigen::Vector3d TwoVectorFrame::angularVelocity(double /*t*/) const
{
    return Eigen::Vector3d::Zero();
}

} // namespace tavril
