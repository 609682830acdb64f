/*
 * Finds the state of one body relative to another by linking loaded SPK segments from centre to
 * centre. The target's chain is followed first, as far as the data go, with the summed state kept
 * at each body; the observer's chain is then followed until it meets one of those bodies, and the
 * two sums are subtracted. All sums are in J2000, and only the final difference is turned into the
 * requested frame. Errors are signalled where they arise and passed up as false.
 */
#include "spice/spk_ephemeris.h"

#include "spice/body_name_table.h"
#include "spice/error_subsystem.h"
#include "spice/frame_transforms.h"
#include "spice/spk_file.h"
#include "spice/text_utilities.h"
#include "spice/time_picture.h"

#include <algorithm>
#include <cmath>

namespace spice {

namespace {

constexpr int kJ2000 = 1;

// Falls back to "body" and the number both when the code has no name and when the lookup fails, so
// an error message can always be put together.
std::string describeBody(int code)
{
    std::string name;
    bool found = false;
    if (BodyNameTable::instance().nameForCode(code, name, found) && found) {
        return name + " (" + std::to_string(code) + ")";
    }
    return "body " + std::to_string(code);
}

// Where `body` stands among the first `count` of `bodies`, or -1.
int indexOf(const int* bodies, int count, int body)
{
    for (int i = 0; i < count; ++i) {
        if (bodies[i] == body) {
            return i;
        }
    }
    return -1;
}

} // namespace

SpkEphemeris& SpkEphemeris::instance()
{
    static SpkEphemeris* const ephemeris = new SpkEphemeris;
    return *ephemeris;
}

// The index files each segment under its target, so a search for a body yields the segments that
// give its state relative to some centre.
SpkEphemeris::SpkEphemeris()
    : m_segments([](const SpkSegment& segment) { return segment.descriptor().target; })
{
}

SpkSegment* SpkEphemeris::findSegment(int body, double et)
{
    // The list is in priority order, so the first segment that covers the time wins, and a lower
    // one is used only where those above it have no data.
    for (SpkSegment* segment : m_segments.segmentsFor(body)) {
        if (segment->covers(et)) {
            return segment;
        }
    }
    return nullptr;
}

bool SpkEphemeris::segmentState(SpkSegment& segment, double et, double state[6])
{
    if (!segment.state(et, state)) {
        return false;
    }
    const int frame = segment.descriptor().frame;
    if (frame == kJ2000) {
        return true;
    }
    FrameRotation toJ2000;
    if (!FrameTransforms::instance().transform(frame, kJ2000, et, true, toJ2000)) {
        return false;
    }
    transformState(toJ2000, state);
    return true;
}

bool SpkEphemeris::geometricState(int target, double et, int frame, int observer, double state[6])
{
    // The target's chain: each body with the target's state relative to it, in
    // J2000. Fixed storage: the chain is capped.
    using State = Eigen::Matrix<double, 6, 1>;
    // One more than the cap, because 100 links join 101 bodies.
    int targetBodies[kMaxChainLength + 1];
    State targetStates[kMaxChainLength + 1];
    int chainLength = 1;
    targetBodies[0] = target;
    targetStates[0].setZero();
    double segmentStateValues[6];
    // For target 301 with segments 301 to 3 and 3 to 0, the chain becomes 301, 3, 0 and ends
    // because nothing gives a state for 0. The observer plays no part yet, so a bad link beyond
    // the meeting point still makes the request fail.
    while (SpkSegment* segment = findSegment(targetBodies[chainLength - 1], et)) {
        // At 101 bodies both arrays are full, so this test has to come before the writes below.
        if (chainLength > kMaxChainLength) {
            return tooManyLevels(target, et, targetBodies, -1, chainLength);
        }
        const int center = segment->descriptor().center;
        // A centre already in the chain would be followed round and round. A segment whose centre
        // is its own target is caught here too, as a loop of one link.
        const int seen = indexOf(targetBodies, chainLength, center);
        if (seen >= 0) {
            return tooManyLevels(target, et, targetBodies, seen, chainLength - seen);
        }
        if (!segmentState(*segment, et, segmentStateValues)) {
            return false;
        }
        // The target relative to this body plus this body relative to its centre is the target
        // relative to that centre.
        targetStates[chainLength] = targetStates[chainLength - 1] + State(segmentStateValues);
        targetBodies[chainLength] = center;
        ++chainLength;
    }

    // Walk the observer's chain up to the first centre the target's chain passes through.
    int body = observer;
    int observerBodies[kMaxChainLength + 1];
    State observerState = State::Zero();
    // With the chain 301, 3, 0 and observer 399, the first pass finds no match, the segment 399 to
    // 3 is added, and the second pass matches 3. The answer is 301 relative to 3 minus 399
    // relative to 3. The test comes before any link is followed, so a body relative to itself
    // gives zeros.
    for (int links = 0;; ++links) {
        observerBodies[links] = body;
        for (int i = 0; i < chainLength; ++i) {
            if (targetBodies[i] != body) {
                continue;
            }
            const State result = targetStates[i] - observerState;
            std::copy(result.data(), result.data() + 6, state);
            if (frame != kJ2000) {
                FrameRotation fromJ2000;
                if (!FrameTransforms::instance().transform(kJ2000, frame, et, true, fromJ2000)) {
                    return false;
                }
                transformState(fromJ2000, state);
            }
            return true;
        }
        SpkSegment* segment = findSegment(body, et);
        // The observer's chain has ended without touching the target's, so no common centre
        // relates the two bodies at this time.
        if (segment == nullptr) {
            return insufficientData(target, observer, et);
        }
        // A further link would write past the end of observerBodies on the next pass.
        if (links >= kMaxChainLength) {
            return tooManyLevels(observer, et, observerBodies, -1, links + 1);
        }
        // For bodies A, B, C whose next centre is B, seen is 1 and links is 2, so the loop is
        // reported as 2 + 1 - 1 = 2 links long.
        const int seen = indexOf(observerBodies, links + 1, segment->descriptor().center);
        if (seen >= 0) {
            return tooManyLevels(observer, et, observerBodies, seen, links + 1 - seen);
        }
        if (!segmentState(*segment, et, segmentStateValues)) {
            return false;
        }
        observerState += State(segmentStateValues);
        body = segment->descriptor().center;
    }
}

// The result is false in every case, here and in tooManyLevels(), so a caller can signal and leave
// in one return statement.
bool SpkEphemeris::insufficientData(int target, int observer, double et) const
{
    signalError("SPICE(SPKINSUFFDATA)",
        "Insufficient ephemeris data has been loaded to compute the state of " + describeBody(target) + " relative to "
            + describeBody(observer) + " at the ephemeris epoch " + describeEpoch(et) + ".");
    return false;
}

bool SpkEphemeris::tooManyLevels(int body, double et, const int* bodies, int loopStart, int links) const
{
    const std::string chain = "The chain of centres from " + describeBody(body);
    const std::string epoch = " at the ephemeris epoch " + describeEpoch(et);
    if (loopStart < 0) {
        signalError("SPICE(TOOMANYLEVELS)",
            chain + " has more than " + std::to_string(kMaxChainLength) + " links" + epoch
                + ", the most the SPK subsystem follows.");
    } else {
        signalError("SPICE(TOOMANYLEVELS)",
            chain + " comes back to " + (loopStart == 0 ? std::string("itself") : describeBody(bodies[loopStart]))
                + " after " + std::to_string(links) + (links == 1 ? " link" : " links") + epoch
                + ": the loaded SPK data refer back to themselves.");
    }
    return false;
}

} // namespace spice
