#pragma once

#include "spice/daf_array.h"

#include <memory>

namespace spice {

// Evaluates the data of one SPK segment of one data type.
class SpkSegmentReader {
public:
    virtual ~SpkSegmentReader() = default;

    // Position (km) and velocity (km/s) at `et` relative to the segment's
    // centre in its frame; false after signalling an error.
    virtual bool state(double et, double state[6]) = 0;
};

// The documented name of an SPK data type, for messages.
const char* spkTypeName(int type);

// Checks the structure of a segment's array and makes the reader of its type;
// null after signalling an error (SPICE(SPKTYPENOTSUPP) for the types not read).
std::unique_ptr<SpkSegmentReader> openSpkSegmentReader(int type, const DafArray& array);

} // namespace spice
