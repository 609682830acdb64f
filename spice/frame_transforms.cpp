#include "spice/frame_transforms.h"

#include "spice/error_subsystem.h"
#include "spice/inertial_frames.h"
#include "spice/kernel_pool.h"
#include "spice/text_utilities.h"

#include <cmath>

namespace spice {

namespace {

// The documented code of the built-in high-precision Earth-fixed frame.
constexpr int kItrf93 = 13000;

} // namespace

FrameTransforms& FrameTransforms::instance()
{
    static FrameTransforms* const transforms = new FrameTransforms;
    return *transforms;
}

bool FrameTransforms::codeForName(const std::string& name, int& code) const
{
    const std::string wanted = toUpper(trim(name));
    code = InertialFrames::instance().codeForName(wanted);
    if (code != 0) {
        return true;
    }
    if (wanted == "ITRF93") {
        code = kItrf93;
        return true;
    }
    // Frames that frame kernels define: FRAME_<name> = code.
    const PoolValues* values = KernelPool::instance().find("FRAME_" + wanted);
    if (values != nullptr && values->numeric && values->numbers.size() == 1
        && std::fabs(values->numbers[0]) < 2147483647.0 && std::floor(values->numbers[0]) == values->numbers[0]) {
        code = static_cast<int>(values->numbers[0]);
        return true;
    }
    return false;
}

std::string FrameTransforms::nameForCode(int code) const
{
    const std::string inertial = InertialFrames::instance().nameForCode(code);
    if (!inertial.empty()) {
        return inertial;
    }
    const PoolValues* values = KernelPool::instance().find("FRAME_" + std::to_string(code) + "_NAME");
    if (values != nullptr && !values->numeric && values->strings.size() == 1) {
        return trim(values->strings[0]);
    }
    return code == kItrf93 ? "ITRF93" : std::string();
}

std::string FrameTransforms::describe(int code) const
{
    const std::string name = nameForCode(code);
    return name.empty() ? "the frame with code " + std::to_string(code)
                        : name + " (frame code " + std::to_string(code) + ")";
}

bool FrameTransforms::stateTransform(int from, int to, double /*et*/, StateTransform& transform) const
{
    const InertialFrames& inertial = InertialFrames::instance();
    for (int code : { from, to }) {
        if (!inertial.isInertial(code)) {
            signalError("SPICE(NOTSUPPORTED)",
                "States cannot be transformed between " + describe(from) + " and " + describe(to) + ": "
                    + describe(code)
                    + " is not one of the built-in inertial frames, and frames that move (body-fixed, spacecraft "
                      "and instrument frames) are not supported yet.");
            return false;
        }
    }
    const Eigen::Matrix3d rotation = inertial.rotation(from, to);
    transform.setZero();
    transform.topLeftCorner<3, 3>() = rotation;
    transform.bottomRightCorner<3, 3>() = rotation;
    return true;
}

} // namespace spice
