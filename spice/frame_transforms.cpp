#include "spice/frame_transforms.h"

#include "spice/ck_pointing.h"
#include "spice/error_subsystem.h"
#include "spice/fixed_offset_frames.h"
#include "spice/frame_table.h"
#include "spice/inertial_frames.h"
#include "spice/pck_orientation.h"
#include "spice/spk_ephemeris.h"

#include <algorithm>
#include <vector>

namespace spice {

namespace {

constexpr int kJ2000 = 1;

// The frames met going from a start frame towards J2000, each with the
// transformation from the start frame into it.
struct Chain {
    explicit Chain(int start)
        : frames { start }
        , fromStart { StateTransform::Identity() }
    {
    }

    int last() const { return frames.back(); }
    int indexOf(int frame) const
    {
        const auto found = std::find(frames.begin(), frames.end(), frame);
        return found == frames.end() ? -1 : static_cast<int>(found - frames.begin());
    }

    std::vector<int> frames;
    std::vector<StateTransform> fromStart;
    bool ended = false;
    bool broken = false;
    MissingLink missing;
};

} // namespace

FrameTransforms& FrameTransforms::instance()
{
    static FrameTransforms* const transforms = new FrameTransforms;
    return *transforms;
}

bool FrameTransforms::codeForName(const std::string& name, int& code) const
{
    return FrameTable::instance().codeForName(name, code);
}

bool FrameTransforms::requireCode(const std::string& name, int& code) const
{
    if (codeForName(name, code)) {
        return true;
    }
    signalError("SPICE(UNKNOWNFRAME)",
        "The reference frame '" + name
            + "' is not known: it is neither a built-in frame nor one defined in a loaded frame kernel.");
    return false;
}

std::string FrameTransforms::describe(int code) const
{
    const std::string name = FrameTable::instance().nameForCode(code);
    return name.empty() ? "the frame with code " + std::to_string(code)
                        : name + " (frame code " + std::to_string(code) + ")";
}

LinkStatus FrameTransforms::link(int frame, double et, FrameLink& link, MissingLink& missing) const
{
    FrameInfo info;
    if (!FrameTable::instance().info(frame, info, missing)) {
        return LinkStatus::Missing;
    }
    const InertialFrames& inertial = InertialFrames::instance();
    switch (info.frameClass) {
    case FrameTable::kInertial:
        if (inertial.isInertial(frame)) {
            const Eigen::Matrix3d toJ2000 = inertial.rotationFromJ2000(frame).transpose();
            link.parent = kJ2000;
            link.toParent = makeStateTransform(toJ2000, Eigen::Matrix3d::Zero());
            return LinkStatus::Linked;
        }
        // Another name for a built-in inertial frame.
        if (!inertial.isInertial(info.classId)) {
            missing = { "SPICE(BADFRAMESPEC)",
                describe(frame) + " is of the inertial class, but its class ID " + std::to_string(info.classId)
                    + " is not one of the built-in inertial frames." };
            return LinkStatus::Missing;
        }
        link.parent = info.classId;
        link.toParent.setIdentity();
        return LinkStatus::Linked;
    case FrameTable::kPck:
        return PckOrientation::instance().link(info.classId, et, link, missing);
    case FrameTable::kCk:
        return CkPointing::instance().link(info.classId, et, link, missing);
    case FrameTable::kFixedOffset: {
        Eigen::Matrix3d rotation;
        if (!FixedOffsetFrames::instance().offset(info, link.parent, rotation, missing.shortMessage, missing.reason)) {
            return LinkStatus::Missing;
        }
        link.toParent = makeStateTransform(rotation, Eigen::Matrix3d::Zero());
        return LinkStatus::Linked;
    }
    default:
        missing = { "SPICE(NOTSUPPORTED)",
            describe(frame) + " is a dynamic frame (class 5), a kind of frame this program does not compute." };
        return LinkStatus::Missing;
    }
}

bool FrameTransforms::stateTransform(int from, int to, double et, StateTransform& transform) const
{
    // Both chains grow a link at a time until one reaches a frame the other has passed.
    Chain chains[2] { Chain(from), Chain(to) };
    int turn = 0;
    for (;;) {
        const int meetsTo = chains[1].indexOf(chains[0].last());
        const int meetsFrom = chains[0].indexOf(chains[1].last());
        if (meetsTo >= 0 || meetsFrom >= 0) {
            const StateTransform& fromToCommon
                = meetsTo >= 0 ? chains[0].fromStart.back() : chains[0].fromStart[static_cast<std::size_t>(meetsFrom)];
            const StateTransform& toToCommon
                = meetsTo >= 0 ? chains[1].fromStart[static_cast<std::size_t>(meetsTo)] : chains[1].fromStart.back();
            transform = invertStateTransform(toToCommon) * fromToCommon;
            return true;
        }
        Chain* chain = !chains[turn].ended ? &chains[turn] : !chains[1 - turn].ended ? &chains[1 - turn] : nullptr;
        turn = 1 - turn;
        if (chain == nullptr) {
            const Chain& broken = chains[0].broken ? chains[0] : chains[1];
            signalError(broken.missing.shortMessage,
                "The transformation from " + describe(from) + " to " + describe(to) + " at the ephemeris epoch "
                    + describeEpoch(et) + " cannot be computed. " + broken.missing.reason);
            return false;
        }
        if (chain->last() == kJ2000) {
            chain->ended = true;
            continue;
        }
        if (static_cast<int>(chain->frames.size()) > kMaxChainLength) {
            signalError("SPICE(TOOMANYLEVELS)",
                "The chain of frames from " + describe(chain->frames.front()) + " has more than "
                    + std::to_string(kMaxChainLength) + " links at the ephemeris epoch " + describeEpoch(et)
                    + "; the loaded frame definitions must refer back to themselves.");
            return false;
        }
        FrameLink next;
        const LinkStatus status = link(chain->last(), et, next, chain->missing);
        if (status == LinkStatus::Failed) {
            return false;
        }
        if (status == LinkStatus::Missing) {
            chain->ended = true;
            chain->broken = true;
            continue;
        }
        chain->frames.push_back(next.parent);
        chain->fromStart.push_back(next.toParent * chain->fromStart.back());
    }
}

} // namespace spice
