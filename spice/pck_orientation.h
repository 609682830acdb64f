#pragma once

#include "spice/frame_link.h"
#include "spice/pck_file.h"
#include "spice/segment_index.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace spice {

// The orientation of body-fixed (PCK) frames: from the loaded binary PCK
// segments for the frame's class ID (the latest loaded first), or, where none
// covers the time, from the text PCK constants of the body: the right
// ascension and declination of its pole and its prime meridian as quadratic
// polynomials of time (BODY<id>_POLE_RA, _POLE_DEC, _PM) plus the sine and
// cosine series in the nutation-precession angles of its planetary system.
class PckOrientation {
public:
    static PckOrientation& instance();

    // The link from the body-fixed frame of class ID `classId` into its
    // reference frame at `et`, with its rate when `withRates`.
    LinkStatus link(int classId, double et, bool withRates, FrameLink& link, MissingLink& missing);

private:
    PckOrientation();

    struct Constants {
        bool complete = false;
        MissingLink missing;
        double rightAscension[3] = {};
        double declination[3] = {};
        double meridian[3] = {};
        std::vector<double> rightAscensionTerms;
        std::vector<double> declinationTerms;
        std::vector<double> meridianTerms;
        // Pairs of the nutation-precession angles' values (degrees) and rates (degrees per century).
        std::vector<double> angles;
        int reference = 1;
        // Seconds past J2000 of the epoch the polynomials count time from.
        double epoch = 0.0;
    };
    static Constants readConstants(int body);
    const Constants& constants(int body);

    SegmentIndex<PckSegment> m_segments;
    std::unordered_map<int, Constants> m_constants;
    std::uint64_t m_poolGeneration = ~std::uint64_t(0);
};

} // namespace spice
