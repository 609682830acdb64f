#pragma once

#include "spice/spk_segment_reader.h"

#include <array>

namespace spice {

// SPK type 17: one set of equinoctial elements with secular rates of the
// longitude of periapsis, the mean longitude and the node, relative to the
// equator of the centre whose pole is given in the segment's frame. The array
// holds the epoch, a, h, k, the mean longitude, p, q, the three rates and the
// pole's right ascension and declination.
class EquinoctialSegmentReader : public SpkSegmentReader {
public:
    static constexpr int kElementCount = 12;

    // Null after signalling an error when the elements do not describe an ellipse.
    static std::unique_ptr<EquinoctialSegmentReader> open(const DafArray& array);

    bool state(double et, double state[6]) override;

private:
    EquinoctialSegmentReader() = default;

    std::array<double, kElementCount> m_elements {};
};

// The state (km, km/s) of equinoctial elements at `et`; the velocity is the
// exact time derivative of the position, precession included.
void equinoctialState(const double elements[12], double et, double state[6]);

} // namespace spice
