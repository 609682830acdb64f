#pragma once

#include <Eigen/Core>

#include <string>
#include <vector>

namespace spice {

// The toolkit's built-in inertial frames, codes 1 to 21, with the definitions
// its documentation publishes: J2000 is the root; B1950 follows from it by the
// IAU 1976 precession; FK4 and the older DE frames by equinox offsets from
// B1950; GALACTIC from FK4; the ecliptic frames by the mean obliquity of their
// epoch; MARSIAU by the Mars pole; DE-140, DE-142 and DE-143 by given matrices.
class InertialFrames {
public:
    static const InertialFrames& instance();

    // The code of a frame name (case and surrounding blanks ignored); 0 when it is not one of these.
    int codeForName(const std::string& name) const;
    // The name of a code; empty when the code is not one of these.
    std::string nameForCode(int code) const;
    bool isInertial(int code) const { return code >= 1 && code <= static_cast<int>(m_frames.size()); }

    // R with v_frame = R v_J2000, for one of these codes.
    const Eigen::Matrix3d& rotationFromJ2000(int code) const;
    // R with v_to = R v_from.
    Eigen::Matrix3d rotation(int from, int to) const;

private:
    InertialFrames();

    struct Frame {
        const char* name;
        Eigen::Matrix3d fromJ2000;
    };
    std::vector<Frame> m_frames;
};

} // namespace spice
