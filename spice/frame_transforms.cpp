/*
 * Computes the rotation between two frames at an epoch, with its rate on request. transform grows
 * a chain of links from each of the two frames, in turns, until the newest frame of one occurs in
 * the other, and then joins the two rotations there. link supplies one step by passing the frame
 * to the code for its class. A missing link ends just its own chain and is signalled only when
 * neither chain can go on, while a link that failed with a signalled error stops the whole
 * computation.
 */
#include "spice/frame_transforms.h"

#include "spice/ck_pointing.h"
#include "spice/dynamic_frames.h"
#include "spice/error_subsystem.h"
#include "spice/fixed_offset_frames.h"
#include "spice/frame_table.h"
#include "spice/inertial_frames.h"
#include "spice/pck_orientation.h"
#include "spice/time_picture.h"

#include <algorithm>

namespace spice {

namespace {

constexpr int kJ2000 = 1;

// The frames met going from a start frame towards J2000, each with the
// rotation from the start frame into it. Fixed storage: the chain is capped.
struct Chain {
    explicit Chain(int start)
    {
        // The start frame is entry 0 with the identity, so `length` is at least 1 and last() has a
        // frame to return.
        frames[0] = start;
        fromStart[0] = FrameRotation::identity();
    }

    int last() const { return frames[length - 1]; }
    int indexOf(int frame) const
    {
        const int* found = std::find(frames, frames + length, frame);
        return found == frames + length ? -1 : static_cast<int>(found - frames);
    }

    // One entry more than the limit, because a chain of n links passes n + 1 frames. `length`
    // counts frames, not links.
    int frames[FrameTransforms::kMaxChainLength + 1];
    FrameRotation fromStart[FrameTransforms::kMaxChainLength + 1];
    int length = 1;
    // Set when the chain has reached J2000 as well as when it is broken; either way it gets no
    // more links.
    bool ended = false;
    // Ended short of J2000: a link is missing, the chain comes back to a frame
    // it has passed, or it is longer than followed; `missing` says which.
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

// `name` must not be null, since it is read straight away; writeTransform checks it before
// calling.
bool FrameTransforms::requireCode(const char* name, int& code) const
{
    if (FrameTable::instance().codeForName(name, code)) {
        return true;
    }
    signalError("SPICE(UNKNOWNFRAME)",
        "The reference frame '" + std::string(name)
            + "' is not known: it is neither a built-in frame nor one defined in a loaded frame kernel.");
    return false;
}

std::string FrameTransforms::describe(int code) const
{
    const std::string name = FrameTable::instance().nameForCode(code);
    return name.empty() ? "the frame with code " + std::to_string(code)
                        : name + " (frame code " + std::to_string(code) + ")";
}

LinkStatus FrameTransforms::link(int frame, double et, bool withRates, FrameLink& link, MissingLink& missing) const
{
    const FrameInfo* found = FrameTable::instance().lookUp(frame, missing);
    if (found == nullptr) {
        return LinkStatus::Missing;
    }
    const FrameInfo& info = *found;
    const InertialFrames& inertial = InertialFrames::instance();
    switch (info.frameClass) {
    case FrameTable::kInertial:
        if (inertial.isInertial(frame)) {
            link.parent = kJ2000;
            // rotationFromJ2000 turns J2000 vectors into this frame, but a link leads towards the
            // parent. The transpose of a rotation is its inverse, so it gives that direction.
            link.toParent = FrameRotation::fixed(inertial.rotationFromJ2000(frame).transpose());
            return LinkStatus::Linked;
        }
        // Another name for a built-in inertial frame.
        if (!inertial.isInertial(info.classId)) {
            missing = { "SPICE(BADFRAMESPEC)",
                describe(frame) + " is of the inertial class, but its class ID " + std::to_string(info.classId)
                    + " is not one of the built-in inertial frames." };
            return LinkStatus::Missing;
        }
        // The alias has the same axes as the frame its class ID names, hence the identity. The
        // next link, from that frame, does the turning to J2000.
        link.parent = info.classId;
        link.toParent = FrameRotation::identity();
        return LinkStatus::Linked;
    case FrameTable::kPck:
        return PckOrientation::instance().link(info.classId, et, withRates, link, missing);
    case FrameTable::kCk:
        return CkPointing::instance().link(info.classId, et, withRates, link, missing);
    case FrameTable::kFixedOffset: {
        Eigen::Matrix3d rotation;
        if (!FixedOffsetFrames::instance().offset(info, link.parent, rotation, missing.shortMessage, missing.reason)) {
            return LinkStatus::Missing;
        }
        link.toParent = FrameRotation::fixed(rotation);
        return LinkStatus::Linked;
    }
    default:
        return DynamicFrames::instance().link(info, et, withRates, link, missing);
    }
}

bool FrameTransforms::transform(int from, int to, double et, bool withRates, FrameRotation& result) const
{
    // Both chains grow a link at a time until one reaches a frame the other has passed.
    Chain chains[2] { Chain(from), Chain(to) };
    int turn = 0;
    for (;;) {
        // Testing the newest frames is enough, since the earlier ones were tested when they were
        // the newest. If `from` equals `to`, the chains meet at once at index 0 and the result is
        // the identity.
        const int meetsTo = chains[1].indexOf(chains[0].last());
        const int meetsFrom = chains[0].indexOf(chains[1].last());
        if (meetsTo >= 0 || meetsFrom >= 0) {
            // The meeting frame is the newest of one chain and may lie further back in the other.
            // With A to B on one side and C to B on the other, both indexes are 1.
            const int fromIndex = meetsTo >= 0 ? chains[0].length - 1 : meetsFrom;
            const int toIndex = meetsTo >= 0 ? meetsTo : chains[1].length - 1;
            const FrameRotation& fromToCommon = chains[0].fromStart[fromIndex];
            const FrameRotation& toToCommon = chains[1].fromStart[toIndex];
            // Either side may be the common frame itself, with nothing to turn.
            if (toIndex == 0) {
                result = fromToCommon;
            } else if (fromIndex == 0) {
                result = invert(toToCommon, withRates);
            } else {
                // With v_common = F v_from and v_common = T v_to, the result is the inverse of T
                // applied after F. compose takes the rotation applied last as its first argument.
                result = compose(invert(toToCommon, withRates), fromToCommon, withRates);
            }
            return true;
        }
        // If the chain whose turn it is has ended, the other one goes on in its place; null means
        // that both have ended without meeting.
        Chain* chain = !chains[turn].ended ? &chains[turn] : !chains[1 - turn].ended ? &chains[1 - turn] : nullptr;
        turn = 1 - turn;
        if (chain == nullptr) {
            // At least one chain is broken here, since two chains that both reached J2000 would
            // have met there. If both are broken, the reason from the `from` side is reported.
            const Chain& broken = chains[0].broken ? chains[0] : chains[1];
            signalError(broken.missing.shortMessage,
                "The transformation from " + describe(from) + " to " + describe(to) + " at the ephemeris epoch "
                    + describeEpoch(et) + " cannot be computed. " + broken.missing.reason);
            return false;
        }
        // This must be tested before asking for a link: link gives J2000 itself as its parent,
        // which would be taken for a loop below.
        if (chain->last() == kJ2000) {
            chain->ended = true;
            continue;
        }
        // A chain that cannot go on ends here; the other one may still reach a frame it has passed.
        if (chain->length > kMaxChainLength) {
            // With kMaxChainLength + 1 frames both arrays are full, so stopping here also keeps
            // the writes below within bounds.
            chain->ended = true;
            chain->broken = true;
            chain->missing = { "SPICE(TOOMANYLEVELS)",
                "The chain of frames from " + describe(chain->frames[0]) + " has more than "
                    + std::to_string(kMaxChainLength) + " links, the most the frame subsystem follows." };
            continue;
        }
        FrameLink next;
        const LinkStatus status = link(chain->last(), et, withRates, next, chain->missing);
        if (status == LinkStatus::Failed) {
            return false;
        }
        if (status == LinkStatus::Missing) {
            chain->ended = true;
            chain->broken = true;
            continue;
        }
        // Each link is fixed by its frame and the epoch, so a frame met again begins the same links again.
        const int seen = chain->indexOf(next.parent);
        // For A, B, C and then B again, `length` is 3 and `seen` is 1, so the message says that
        // the chain comes back to B after 2 links.
        if (seen >= 0) {
            chain->ended = true;
            chain->broken = true;
            const std::string loopStart = seen == 0 ? "itself" : describe(next.parent);
            chain->missing = { "SPICE(TOOMANYLEVELS)",
                "The chain of frames from " + describe(chain->frames[0]) + " comes back to " + loopStart + " after "
                    + std::to_string(chain->length - seen)
                    + (chain->length - seen == 1 ? " link" : " links")
                    + ": the loaded frame definitions refer back to themselves." };
            continue;
        }
        // Both entries are written before `length` is raised, so fromStart[length - 1] is still
        // the rotation into the frame this link starts from. The first link needs no compose, as
        // only the identity comes before it.
        chain->frames[chain->length] = next.parent;
        chain->fromStart[chain->length] = chain->length == 1
            ? next.toParent
            : compose(next.toParent, chain->fromStart[chain->length - 1], withRates);
        ++chain->length;
    }
}

} // namespace spice
