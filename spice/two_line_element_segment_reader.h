#pragma once

#include "spice/spk_segment_reader.h"

#include "norad/norad_propagator.h"

#include <vector>

namespace spice {

// SPK type 10: two-line element sets propagated by SGP4 or SDP4 (WGS-72),
// each with the Earth's nutation angles at its epoch and their rates. The
// propagated state, in the true equator and mean equinox of date, is turned
// into J2000 by the packet's nutation (extrapolated to the epoch asked for by
// its rates), the 1980 mean obliquity and the 1976 precession. Between two
// packet epochs the states propagated from both are blended with type 5's
// weight; before the first and after the last the nearest set is used alone.
//
// The segment is a generic segment whose 17 final words locate its parts:
// the 8 constants at 0 (J2, J3, J4, √GM in earth radii³ per minute², the
// atmosphere's high and low altitude bounds and the Earth's radius in km,
// distance units per earth radius), N packets of 14 words each after one
// extra word from 8 on, then N epochs and their directory of every 100th.
// Other layouts are refused, naming the word that differs.
class TwoLineElementSegmentReader : public SpkSegmentReader {
public:
    // Null after signalling an error when the layout or the constants are not sound.
    static std::unique_ptr<TwoLineElementSegmentReader> open(const DafArray& array);

    bool state(double et, double state[6]) override;

private:
    explicit TwoLineElementSegmentReader(const DafArray& array)
        : m_array(array)
    {
    }

    struct PacketNutation {
        double obliquity;
        double longitude;
        double obliquityRate;
        double longitudeRate;
    };

    // The state propagated from packet `index`, in J2000; false after signalling an error.
    bool propagate(std::size_t index, double et, double state[6]);

    DafArray m_array;
    std::vector<double> m_epochs;
    std::vector<PacketNutation> m_nutations;
    std::vector<NoradPropagator> m_propagators;
};

} // namespace spice
