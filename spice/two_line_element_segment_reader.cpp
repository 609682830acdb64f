/*
 * Evaluates two-line element sets at an ephemeris time and returns J2000 states. open does the
 * checking up front, from meta data and layout through constants and epochs to the packets, and
 * later stages rely on offsets that earlier ones have established. It fills three vectors with one
 * entry per packet, so a single index serves the epoch, the nutation and the propagator. state
 * then selects one packet or two neighbours, propagate turns each into a J2000 state, and a pair
 * of such states is blended.
 */
#include "spice/two_line_element_segment_reader.h"

#include "common/constants.h"
#include "spice/earth_precession_nutation.h"
#include "spice/neighbour_blend.h"
#include "spice/rotations.h"
#include "spice/text_utilities.h"

#include <algorithm>
#include <cmath>

namespace spice {

namespace {

constexpr std::int64_t kMetaWords = 17;
constexpr std::int64_t kConstantCount = 8;
// Nine element words, the epoch, and four words of nutation angles and rates.
constexpr std::int64_t kPacketWords = 14;
constexpr double kSecondsPerCentury = 36525.0 * kSecondsPerDay;

// The meta data's words, from 0, as the generic segment places them.
enum Meta {
    // These values index both the meta array in open and kMetaNames, so the three must keep the
    // same order and length; kMetaSize, at 16, is the last of the 17 words.
    kConstantBase,
    kConstantWords,
    kEpochDirectoryBase,
    kEpochDirectoryWords,
    kEpochDirectoryKind,
    kEpochBase,
    kEpochCount,
    kPacketDirectoryBase,
    kPacketDirectoryWords,
    kPacketDirectoryKind,
    kPacketBase,
    kPacketCount,
    kReservedBase,
    kReservedWords,
    kPacketSize,
    kPacketOffset,
    kMetaSize,
};

const char* const kMetaNames[] = { "constants' base", "constant count", "epoch directory's base",
    "epoch directory's size", "epoch directory's kind", "epochs' base", "epoch count", "packet directory's base",
    "packet directory's size", "packet directory's kind", "packets' base", "packet count", "reserved area's base",
    "reserved area's size", "packet size", "words before each packet", "meta data size" };

// The constants SGP4 and SDP4 propagate with (WGS-72, as the element sets are made), in the segment's order once
// its words 5 to 7 are read as the kernels hold them: high bound, low bound, radius.
struct Constant {
    const char* name;
    double value;
};
// open compares this table with the segment entry by entry, so its order is part of the check.
const Constant kWgs72[kConstantCount] = {
    { "J2", 1.082616e-3 },
    { "J3", -2.53881e-6 },
    { "J4", -1.65597e-6 },
    { "square root of GM (earth radii^1.5 per minute)", 0.0743669161 },
    { "atmosphere's high altitude bound (km)", 120.0 },
    { "atmosphere's low altitude bound (km)", 78.0 },
    { "Earth's equatorial radius (km)", 6378.135 },
    { "distance units per earth radius", 1.0 },
};
// Relative to the expected value: the radius may differ by about 6.4e-6 km, J2 by about 1.1e-12.
constexpr double kConstantTolerance = 1e-9;

} // namespace

std::unique_ptr<TwoLineElementSegmentReader> TwoLineElementSegmentReader::open(const DafArray& array)
{
    std::unique_ptr<TwoLineElementSegmentReader> reader(new TwoLineElementSegmentReader(array));
    // Must come before the read below, whose start would be negative for a shorter array.
    if (array.size() < kMetaWords) {
        array.invalid("it has " + std::to_string(array.size()) + " words, fewer than the "
            + std::to_string(kMetaWords) + " of a generic segment's meta data");
        return nullptr;
    }
    double metaWords[kMetaWords];
    if (!array.read(array.size() - kMetaWords, kMetaWords, metaWords)) {
        return nullptr;
    }
    std::int64_t meta[kMetaWords];
    for (std::int64_t i = 0; i < kMetaWords; ++i) {
        const double word = metaWords[i];
        // The negated range test also catches NaN. Limiting the word to a whole number within the
        // array's size makes the cast below exact.
        if (!(word >= 0.0 && word <= static_cast<double>(array.size())) || std::floor(word) != word) {
            array.invalid(std::string("the ") + kMetaNames[i] + " in its meta data is " + formatDouble(word)
                + ", not a whole number from 0 to its size");
            return nullptr;
        }
        meta[i] = static_cast<std::int64_t>(word);
    }
    const std::int64_t count = meta[kPacketCount];
    // Distance between the starts of successive packets: 14 words, or 15 when one word precedes
    // each packet.
    const std::int64_t stride = kPacketWords + meta[kPacketOffset];
    struct Expected {
        Meta item;
        std::int64_t value;
    };
    // Each part follows the one before it; the meta data ends the segment.
    const Expected expected[] = {
        { kMetaSize, kMetaWords },
        { kConstantBase, 0 },
        { kConstantWords, kConstantCount },
        { kPacketBase, kConstantCount },
        { kPacketSize, kPacketWords },
        { kPacketDirectoryWords, 0 },
        { kEpochBase, kConstantCount + count * stride },
        { kEpochCount, count },
        { kEpochDirectoryBase, kConstantCount + count * (stride + 1) },
        { kEpochDirectoryWords, count > 0 ? (count - 1) / 100 : 0 },
        { kReservedWords, 0 },
    };
    // The count and the words before each packet are free within limits, so they are tested by
    // range here; the table above is derived from them.
    if (count < 1 || meta[kPacketOffset] > 1) {
        array.invalid("its meta data give " + std::to_string(count) + " packets with "
            + std::to_string(meta[kPacketOffset])
            + " words before each; two-line element segments have at least one packet and at most one such word");
        return nullptr;
    }
    // The two directory kinds and the bases of the packet directory and the reserved area are not
    // compared; nothing below reads them.
    for (const Expected& e : expected) {
        if (meta[e.item] != e.value) {
            array.invalid(std::string("the ") + kMetaNames[e.item] + " in its meta data is "
                + std::to_string(meta[e.item]) + " where the two-line element layout has " + std::to_string(e.value));
            return nullptr;
        }
    }
    // The parts must fill the array exactly. For 250 packets with one word before each, the epochs
    // start at 8 + 250 * 15 = 3758, the directory at 4008 with 249 / 100 = 2 entries, and the
    // total is 4008 + 2 + 17 = 4027 words.
    const std::int64_t used = meta[kEpochDirectoryBase] + meta[kEpochDirectoryWords] + kMetaWords;
    if (used != array.size()) {
        array.invalid("its parts take " + std::to_string(used) + " words, but it has " + std::to_string(array.size()));
        return nullptr;
    }

    double constants[kConstantCount];
    if (!array.read(0, kConstantCount, constants)) {
        return nullptr;
    }
    for (int i = 0; i < kConstantCount; ++i) {
        const double wanted = kWgs72[i].value;
        // Written as a negated test so that a NaN constant is refused too.
        if (!(std::fabs(constants[i] - wanted) <= kConstantTolerance * std::fabs(wanted))) {
            array.invalid(std::string("its ") + kWgs72[i].name + " (constant " + std::to_string(i + 1) + ") is "
                + formatDouble(constants[i]) + ", where this program propagates with the WGS-72 value "
                + formatDouble(wanted));
            return nullptr;
        }
    }

    reader->m_epochs.resize(static_cast<std::size_t>(count));
    if (!array.read(meta[kEpochBase], count, reader->m_epochs.data())) {
        return nullptr;
    }
    // The directory holds every 100th epoch.
    for (std::int64_t k = 0; k < meta[kEpochDirectoryWords]; ++k) {
        double entry = 0.0;
        if (!array.read(meta[kEpochDirectoryBase] + k, 1, &entry)) {
            return nullptr;
        }
        // Entry 0 must equal the epoch at index 99, and so on. The comparison is exact because the
        // entry repeats a stored epoch. state searches the full epoch list, so the directory
        // serves only as a consistency check.
        if (entry != reader->m_epochs[static_cast<std::size_t>(100 * (k + 1) - 1)]) {
            array.invalid("its epoch directory's entry " + std::to_string(k + 1) + " is " + formatDouble(entry)
                + ", not epoch " + std::to_string(100 * (k + 1)));
            return nullptr;
        }
    }
    reader->m_nutations.reserve(static_cast<std::size_t>(count));
    reader->m_propagators.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        double p[kPacketWords];
        // Skips the optional word in front of the packet, which is not used.
        if (!array.read(kConstantCount + i * stride + meta[kPacketOffset], kPacketWords, p)) {
            return nullptr;
        }
        const double epoch = reader->m_epochs[static_cast<std::size_t>(i)];
        const std::string packet = "packet " + std::to_string(i + 1);
        // Tested before the range checks because an infinite mean motion would pass the test for
        // being positive.
        bool finite = std::isfinite(epoch);
        for (double word : p) {
            finite = finite && std::isfinite(word);
        }
        if (!finite) {
            array.invalid(packet + " or its epoch holds a value that is not finite");
            return nullptr;
        }
        // Strictly increasing epochs are what the binary search in state needs, and they keep the
        // interval between two blended neighbours from being zero.
        if (p[9] != epoch || (i > 0 && !(epoch > reader->m_epochs[static_cast<std::size_t>(i - 1)]))) {
            array.invalid(packet + "'s epoch " + formatDouble(p[9]) + " is not its listed epoch "
                + formatDouble(epoch) + ", or the epochs do not increase");
            return nullptr;
        }
        TleElements elements;
        elements.meanMotionDot = p[0];
        elements.meanMotionDotDot = p[1];
        elements.bstar = p[2];
        elements.inclination = p[3];
        elements.ascendingNode = p[4];
        elements.eccentricity = p[5];
        elements.argumentOfPerigee = p[6];
        elements.meanAnomaly = p[7];
        elements.meanMotion = p[8];
        // The epoch is kept in TDB; its Julian date serves the deep-space terms' sidereal time as it is.
        elements.epoch = kJ2000JulianDate + epoch / kSecondsPerDay;
        // An eccentricity below 1 limits the sets to closed orbits, and the inclination runs from
        // 0 to pi. Both are written so that a value outside its range stops the whole segment from
        // opening.
        if (!(elements.meanMotion > 0.0) || !(elements.eccentricity >= 0.0 && elements.eccentricity < 1.0)
            || !(elements.inclination >= 0.0 && elements.inclination <= kPi)) {
            array.invalid(packet + " gives a mean motion of " + formatDouble(elements.meanMotion)
                + " rad/min, an eccentricity of " + formatDouble(elements.eccentricity) + " and an inclination of "
                + formatDouble(elements.inclination) + " rad, not those of an orbit");
            return nullptr;
        }
        // The braces fill PacketNutation by position, so its member order has to follow words 10
        // to 13. This push and the next must stay paired, or the vectors stop matching m_epochs.
        reader->m_nutations.push_back({ p[10], p[11], p[12], p[13] });
        reader->m_propagators.emplace_back(elements);
    }
    return reader;
}

bool TwoLineElementSegmentReader::state(double et, double state[6])
{
    const std::size_t count = m_epochs.size();
    const std::size_t later = static_cast<std::size_t>(std::lower_bound(m_epochs.begin(), m_epochs.end(), et) - m_epochs.begin());
    // Outside the listed epochs the nearest packet is used alone, however far away et lies.
    if (later == 0 || later == count) {
        return propagate(later == 0 ? 0 : count - 1, et, state);
    }
    // At a listed epoch its own packet decides the state, so a failure of the packet before it
    // cannot affect the result.
    if (m_epochs[later] == et) {
        return propagate(later, et, state);
    }
    double first[6];
    double second[6];
    // With epochs 600 and 1200 and et 900, the first set is propagated 5 minutes forward and the
    // second 5 minutes back. Both must succeed; there is no fallback to one neighbour.
    if (!propagate(later - 1, et, first) || !propagate(later, et, second)) {
        return false;
    }
    // Both states are already in J2000 axes here, so they can be combined component by component.
    blendNeighbours(m_epochs[later - 1], m_epochs[later], et, first, second, state);
    return true;
}

bool TwoLineElementSegmentReader::propagate(std::size_t index, double et, double state[6])
{
    const double epoch = m_epochs[index];
    // The propagator takes minutes from the element set's epoch, negative before it, whereas et
    // and the epochs are in seconds.
    const tavril::StateVector teme = m_propagators[index].propagate((et - epoch) / 60.0);
    // isZero(0.0) matches only an exactly zero position, which is treated as no state, like a
    // component that is not finite.
    if (teme.position.isZero(0.0) || !teme.position.allFinite() || !teme.velocity.allFinite()) {
        return m_array.invalid("the element set of packet " + std::to_string(index + 1)
            + " gives no state at the ephemeris epoch " + formatDouble(et) + " (the orbit has decayed or is unbound)");
    }
    // TEME to the true equator and equinox of date by the equation of the equinoxes, then by the
    // packet's nutation to the mean equator and equinox of date, then by the precession to J2000.
    const PacketNutation& packet = m_nutations[index];
    // Precession and mean obliquity are taken at et itself, in Julian centuries past J2000, while
    // the nutation is extrapolated linearly from the packet's epoch.
    const double t = et / kSecondsPerCentury;
    const double elapsed = et - epoch;
    Nutation nutation;
    nutation.longitude = packet.longitude + packet.longitudeRate * elapsed;
    nutation.obliquity = packet.obliquity + packet.obliquityRate * elapsed;
    const double obliquity = meanObliquity1980(t);
    // The product acts from right to left, so the equation of the equinoxes comes first and
    // precession last. The transposes invert the precession and nutation rotations, which are
    // built in the direction from J2000 to date.
    const Eigen::Matrix3d toJ2000 = precessionMatrix(precessionAngles1976(0.0, t)).transpose()
        * nutationMatrix(obliquity, 0.0, nutation).transpose()
        * axisRotation(2, -nutation.longitude * std::cos(obliquity));
    const Eigen::Vector3d position = toJ2000 * teme.position;
    // Velocity gets the same rotation as position, with the axes taken as fixed at et.
    const Eigen::Vector3d velocity = toJ2000 * teme.velocity;
    for (int i = 0; i < 3; ++i) {
        state[i] = position[i];
        state[i + 3] = velocity[i];
    }
    return true;
}

} // namespace spice
