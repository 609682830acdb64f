/*
 * Maps the data type number of an SPK segment to the class that evaluates it, and to a readable
 * name for messages. openSpkSegmentReader switches on the number, hands the array to the matching
 * open function and returns its result unchanged. The name table serves the message for types
 * without a reader, so it may list types that the switch does not handle.
 */
#include "spice/spk_segment_reader.h"

#include "spice/chebyshev_segment_reader.h"
#include "spice/chebyshev_velocity_segment_reader.h"
#include "spice/equinoctial_segment_reader.h"
#include "spice/error_subsystem.h"
#include "spice/interpolated_state_segment_reader.h"
#include "spice/modified_difference_segment_reader.h"
#include "spice/piecewise_sliding_window_segment_reader.h"
#include "spice/sliding_window_segment_reader.h"
#include "spice/two_line_element_segment_reader.h"
#include "spice/two_body_segment_reader.h"

namespace spice {

namespace {

struct TypeName {
    int type;
    const char* name;
};

// The SPK data types the toolkit's documentation describes.
const TypeName kTypeNames[] = {
    { 1, "modified difference arrays" },
    { 2, "Chebyshev polynomials for position" },
    { 3, "Chebyshev polynomials for position and velocity" },
    { 5, "discrete states with two-body propagation" },
    { 8, "Lagrange interpolation of equally spaced states" },
    { 9, "Lagrange interpolation of unequally spaced states" },
    { 10, "Space Command two-line elements" },
    { 12, "Hermite interpolation of equally spaced states" },
    { 13, "Hermite interpolation of unequally spaced states" },
    { 14, "Chebyshev polynomials over unequal intervals" },
    { 15, "precessing conic propagation" },
    { 17, "equinoctial elements" },
    { 18, "ESOC/DDID Hermite or Lagrange interpolation" },
    { 19, "ESOC/DDID piecewise interpolation" },
    { 20, "Chebyshev polynomials for velocity" },
    { 21, "extended modified difference arrays" },
};

} // namespace

// Returns a string literal, so the caller must not free it and it stays valid for the whole run.
// An unlisted number gets a phrase rather than null, so the result can go straight into a message.
const char* spkTypeName(int type)
{
    for (const TypeName& entry : kTypeNames) {
        if (entry.type == type) {
            return entry.name;
        }
    }
    return "not a documented SPK data type";
}

std::unique_ptr<SpkSegmentReader> openSpkSegmentReader(int type, const DafArray& array)
{
    // Classes that serve two or more types get the number along with the array; the others take
    // the array alone.
    switch (type) {
    case 1:
    case 21:
        return ModifiedDifferenceSegmentReader::open(type, array);
    case 2:
    case 3:
        return ChebyshevSegmentReader::open(type, array);
    case 5:
        return TwoBodySegmentReader::open(array);
    case 8:
    case 9:
    case 12:
    case 13:
        return InterpolatedStateSegmentReader::open(type, array);
    case 10:
        return TwoLineElementSegmentReader::open(array);
    case 17:
        return EquinoctialSegmentReader::open(array);
    case 18:
        return SlidingWindowSegmentReader::open(array);
    case 19:
        return PiecewiseSlidingWindowSegmentReader::open(array);
    case 20:
        return ChebyshevVelocitySegmentReader::open(array);
    default:
        // Types 14 and 15 arrive here with their names from the table, type 4 with the fallback
        // phrase. The list in the message is written by hand, so a new case above needs its number
        // added here too.
        signalError("SPICE(SPKTYPENOTSUPP)",
            "The " + array.description() + " holds data of SPK type " + std::to_string(type) + " (" + spkTypeName(type)
                + "), which this program does not read; it reads types 1, 2, 3, 5, 8, 9, 10, 12, 13, 17, 18, 19, 20 and 21.");
        return nullptr;
    }
}

} // namespace spice
