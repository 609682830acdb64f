#pragma once

#include <Eigen/Core>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace spice {

struct FrameInfo;

// Fixed-offset (TK) frames: the frame they are fixed in (TKFRAME_<frame>_RELATIVE)
// and the constant rotation from them into it, given in frame kernels as a
// MATRIX (column by column), as ANGLES about AXES in UNITS, or as a
// QUATERNION. <frame> is the frame's code or its name. Definitions are read
// once per state of the kernel pool.
class FixedOffsetFrames {
public:
    static FixedOffsetFrames& instance();

    // The relative frame's code and M with v_relative = M v_frame; false,
    // with the toolkit's short message and the reason (nothing signalled),
    // when the definition is missing or not sound.
    bool offset(const FrameInfo& frame, int& relative, Eigen::Matrix3d& rotation, std::string& shortMessage,
        std::string& problem);

private:
    FixedOffsetFrames() = default;

    struct Definition {
        bool sound = false;
        int relative = 0;
        Eigen::Matrix3d rotation = Eigen::Matrix3d::Identity();
        std::string shortMessage;
        std::string problem;
    };
    static Definition read(const FrameInfo& frame);

    std::unordered_map<int, Definition> m_definitions;
    std::uint64_t m_poolGeneration = ~std::uint64_t(0);
};

} // namespace spice
