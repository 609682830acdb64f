#pragma once

#include <Eigen/Core>

#include <string>

namespace spice {

using StateTransform = Eigen::Matrix<double, 6, 6>;

// Where the ephemeris readers ask how states turn from one frame into
// another. The built-in inertial frames answer; a frame that moves (body-fixed,
// spacecraft and instrument frames) is refused with an error that names it.
class FrameTransforms {
public:
    static FrameTransforms& instance();

    // The code of a frame name; false, with no error signalled, when the name is not known.
    bool codeForName(const std::string& name, int& code) const;
    // A frame's name and code for messages, e.g. "ITRF93 (frame code 13000)".
    std::string describe(int code) const;

    // The transformation of states (position, velocity) from frame `from` into
    // frame `to` at `et`; false after signalling an error.
    bool stateTransform(int from, int to, double et, StateTransform& transform) const;

private:
    FrameTransforms() = default;
    std::string nameForCode(int code) const;
};

} // namespace spice
