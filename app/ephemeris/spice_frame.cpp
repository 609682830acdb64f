#include "app/ephemeris/spice_frame.h"

#include "app/ephemeris/spice_error.h"
#include "app/ephemeris/spice_rotation_model.h"

#include "SpiceUsr.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const char* const kInertialFrame = "J2000";
// Frame classes of frinfo_c.
constexpr int kCkFrameClass = 3;
constexpr int kFixedOffsetFrameClass = 4;
// Frame names have at most 32 characters.
constexpr int kFrameNameLength = 33;
// Fixed-offset frames are fixed at every time; their links are checked at this one.
constexpr double kAnyTime = 0.0;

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

// The toolkit's reason for refusing to turn one frame into another at any
// time; empty when it turns it.
std::string refusal(const std::string& from, const std::string& to)
{
    double rotation[3][3];
    pxform_c(from.c_str(), to.c_str(), kAnyTime, rotation);
    const std::string reason = SpiceError::toolkitMessage().toStdString();
    if (failed_c()) {
        reset_c();
    }
    return reason;
}

// The frame a fixed-offset frame is fixed in, as its definition names it
// (TKFRAME_<code>_RELATIVE, or TKFRAME_<name>_RELATIVE with the name in
// capitals, as pool variables are named); empty when it names none.
std::string relativeFrame(int code, const std::string& name)
{
    std::string relative;
    if (!poolText("TKFRAME_" + std::to_string(code) + "_RELATIVE", &relative) && !name.empty()) {
        std::string capitals = name;
        std::transform(capitals.begin(), capitals.end(), capitals.begin(),
            [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
        poolText("TKFRAME_" + capitals + "_RELATIVE", &relative);
    }
    return relative;
}

SpiceFrameFault refusedDefinition(const std::string& frame, const std::string& reason)
{
    SpiceFrameFault fault;
    fault.kind = SpiceFrameFault::Kind::RefusedDefinition;
    fault.frame = frame;
    fault.reason = reason;
    return fault;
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

tavril::CountedPtr<tavril::Frame> SpiceFrame::withBodiesReplaced(const tavril::EntityReplacement& /*replace*/)
{
    return tavril::CountedPtr<tavril::Frame>(this);
}

std::optional<SpiceFrameFault> spiceFrameFault(const std::string& frameName)
{
    std::vector<int> followed;
    for (int code = frameCode(frameName); code != 0;) {
        const auto seen = std::find(followed.begin(), followed.end(), code);
        if (seen != followed.end()) {
            SpiceFrameFault fault;
            fault.kind = SpiceFrameFault::Kind::Loop;
            for (auto it = seen; it != followed.end(); ++it) {
                fault.loop.push_back(nameOfFrame(*it));
            }
            return fault;
        }
        followed.push_back(code);

        const std::string name = nameOfFrame(code);
        SpiceInt center = 0;
        SpiceInt frameClass = 0;
        SpiceInt classId = 0;
        SpiceBoolean found = SPICEFALSE;
        frinfo_c(code, &center, &frameClass, &classId, &found);
        if (failed_c()) {
            reset_c();
            return std::nullopt;
        }
        if (!found) {
            // A name without a complete definition: the toolkit says what it lacks.
            const std::string reason = refusal(name, kInertialFrame);
            return reason.empty() ? std::nullopt : std::optional(refusedDefinition(name, reason));
        }
        if (frameClass == kCkFrameClass) {
            int clock = classId / 1000;
            poolInteger("CK_" + std::to_string(classId) + "_SCLK", &clock);
            int clockType = 0;
            if (poolInteger("SCLK_DATA_TYPE_" + std::to_string(-static_cast<long long>(clock)), &clockType)) {
                return std::nullopt;
            }
            SpiceFrameFault fault;
            fault.frame = name;
            fault.clockId = clock;
            return fault;
        }
        if (frameClass != kFixedOffsetFrameClass) {
            return std::nullopt;
        }
        if (followed.size() > std::size_t(kMaxFollowedFrames)) {
            SpiceFrameFault fault;
            fault.kind = SpiceFrameFault::Kind::ChainTooLong;
            fault.frame = name;
            return fault;
        }
        // Turned into its relative frame, the link is checked alone; into
        // J2000 when there is none to name, where the definition fails first.
        const std::string relative = relativeFrame(code, name);
        const int relativeCode = relative.empty() ? 0 : frameCode(relative);
        const std::string reason = refusal(name, relativeCode != 0 ? relative : std::string(kInertialFrame));
        if (!reason.empty()) {
            return refusedDefinition(name, reason);
        }
        code = relativeCode;
    }
    return std::nullopt;
}
