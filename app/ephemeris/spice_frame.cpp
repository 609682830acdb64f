#include "app/ephemeris/spice_frame.h"

#include "app/ephemeris/spice_rotation_model.h"

#include "SpiceUsr.h"

#include <cmath>
#include <limits>

namespace {

const char* const kInertialFrame = "J2000";
// Frame classes of the kernel pool's FRAME_<code>_CLASS.
constexpr int kCkFrameClass = 3;
constexpr int kFixedOffsetFrameClass = 4;
// Fixed-offset frames may be defined relative to each other in a loop.
constexpr int kMaxFrameChain = 64;
// Frame names have at most 32 characters.
constexpr int kFrameNameLength = 33;

// A whole number of the kernel pool; false when the variable is absent, holds
// no number first, or not a whole one within an int.
bool poolInteger(const std::string& name, int* value)
{
    SpiceInt count = 0;
    SpiceDouble number = 0.0;
    SpiceBoolean found = SPICEFALSE;
    gdpool_c(name.c_str(), 0, 1, &count, &number, &found);
    if (failed_c()) {
        reset_c();
        return false;
    }
    if (!found || count < 1 || !(number == std::floor(number))
        || std::abs(number) > double(std::numeric_limits<int>::max())) {
        return false;
    }
    *value = int(number);
    return true;
}

bool poolText(const std::string& name, std::string* value)
{
    SpiceInt count = 0;
    char text[kFrameNameLength] = "";
    SpiceBoolean found = SPICEFALSE;
    gcpool_c(name.c_str(), 0, 1, sizeof text, &count, text, &found);
    if (failed_c()) {
        reset_c();
        return false;
    }
    if (!found || count < 1) {
        return false;
    }
    *value = text;
    return true;
}

// The code of a frame name; 0 for a name the toolkit does not know.
int frameCode(const std::string& name)
{
    SpiceInt code = 0;
    namfrm_c(name.c_str(), &code);
    if (failed_c()) {
        reset_c();
        return 0;
    }
    return int(code);
}

std::string nameOfFrame(int code)
{
    char name[kFrameNameLength] = "";
    frmnam_c(code, sizeof name, name);
    if (failed_c()) {
        reset_c();
        return std::string();
    }
    return name;
}

// A frame definition's item, kept by the frame's code or its name ("FRAME_<code>_CLASS", "FRAME_<name>_CLASS").
bool frameInteger(const char* prefix, int code, const std::string& name, const char* item, int* value)
{
    return poolInteger(prefix + std::to_string(code) + "_" + item, value)
        || (!name.empty() && poolInteger(prefix + name + "_" + item, value));
}

bool frameText(const char* prefix, int code, const std::string& name, const char* item, std::string* value)
{
    return poolText(prefix + std::to_string(code) + "_" + item, value)
        || (!name.empty() && poolText(prefix + name + "_" + item, value));
}

} // namespace

SpiceFrame::SpiceFrame(const std::string& frameName)
    : m_frameName(frameName)
{
}

Eigen::Quaterniond SpiceFrame::orientation(double t) const
{
    return SpiceRotationModel::orientationBetween(m_frameName, kInertialFrame, t);
}

Eigen::Vector3d SpiceFrame::angularVelocity(double t) const
{
    return SpiceRotationModel::angularVelocityBetween(m_frameName, kInertialFrame, t);
}

std::optional<UnloadedSpacecraftClock> unloadedSpacecraftClock(const std::string& frameName)
{
    int code = frameCode(frameName);
    for (int depth = 0; code != 0 && depth < kMaxFrameChain; ++depth) {
        const std::string name = nameOfFrame(code);
        int frameClass = 0;
        // Built-in frames are not in the pool, and none of them is a C-kernel frame.
        if (!frameInteger("FRAME_", code, name, "CLASS", &frameClass)) {
            return std::nullopt;
        }
        if (frameClass == kCkFrameClass) {
            int structure = 0;
            if (!frameInteger("FRAME_", code, name, "CLASS_ID", &structure)) {
                return std::nullopt;
            }
            // A frame kernel names the clock; without it the clock is the structure's code / 1000.
            int clock = structure / 1000;
            poolInteger("CK_" + std::to_string(structure) + "_SCLK", &clock);
            int clockType = 0;
            if (poolInteger("SCLK_DATA_TYPE_" + std::to_string(-static_cast<long long>(clock)), &clockType)) {
                return std::nullopt;
            }
            return UnloadedSpacecraftClock { name, clock };
        }
        std::string relative;
        if (frameClass != kFixedOffsetFrameClass || !frameText("TKFRAME_", code, name, "RELATIVE", &relative)) {
            return std::nullopt;
        }
        code = frameCode(relative);
    }
    return std::nullopt;
}
