#include "app/ephemeris/spice_frame.h"

#include "app/ephemeris/spice_error.h"
#include "app/ephemeris/spice_rotation_model.h"

#include "SpiceUsr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

const char* const kInertialFrame = "J2000";
// Frame classes of frinfo_c.
constexpr int kCkFrameClass = 3;
constexpr int kFixedOffsetFrameClass = 4;
// Frame names have at most 32 characters.
constexpr int kFrameNameLength = 33;
// Fixed-offset frames are fixed at every time; chains are judged at this one.
constexpr double kAnyTime = 0.0;
// Room for the codes of the built-in frames; the toolkit has about 130.
constexpr int kBuiltInFrameRoom = 1000;

// The first value of a kernel pool variable, a number or a string; none when the variable is absent.
struct PoolValue {
    bool present = false;
    bool isNumber = false;
    double number = 0.0;
    std::string text;
};

PoolValue poolValue(const std::string& name)
{
    PoolValue value;
    SpiceInt count = 0;
    SpiceBoolean found = SPICEFALSE;
    gdpool_c(name.c_str(), 0, 1, &count, &value.number, &found);
    if (failed_c()) {
        reset_c();
        return value;
    }
    if (found && count >= 1) {
        value.present = true;
        value.isNumber = true;
        return value;
    }
    char text[kFrameNameLength] = "";
    gcpool_c(name.c_str(), 0, 1, sizeof text, &count, text, &found);
    if (failed_c()) {
        reset_c();
        return value;
    }
    if (found && count >= 1) {
        value.present = true;
        value.text = text;
    }
    return value;
}

// A whole number of the kernel pool; false when the variable is absent, holds
// no number first, or not a whole one within an int.
bool poolInteger(const std::string& name, int* value)
{
    const PoolValue pool = poolValue(name);
    if (!pool.isNumber || !(pool.number == std::floor(pool.number))
        || std::abs(pool.number) > double(std::numeric_limits<int>::max())) {
        return false;
    }
    *value = int(pool.number);
    return true;
}

// The value as a kernel writes it: a whole number without a point, a string in quotes.
std::string assignedText(const PoolValue& value)
{
    if (!value.isNumber) {
        return "'" + value.text + "'";
    }
    if (value.number == std::floor(value.number) && std::abs(value.number) < 1e15) {
        return std::to_string(static_cast<long long>(value.number));
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value.number);
    return text;
}

// A frame name as the toolkit matches it: without surrounding blanks, in capitals.
std::string matchedName(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    std::string name = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    std::transform(name.begin(), name.end(), name.begin(),
        [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    return name;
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

// The toolkit's reason for an error it has signalled, which it then forgets.
std::string signalledReason()
{
    const std::string reason = SpiceError::toolkitMessage().toStdString();
    reset_c();
    return reason;
}

SpiceFrameFault faultWithReason(SpiceFrameFault::Kind kind, const std::string& frame, const std::string& reason)
{
    SpiceFrameFault fault;
    fault.kind = kind;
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
    using Kind = SpiceFrameFault::Kind;
    // The fixed-offset frames followed, each once: the walk ends at the first
    // frame of another class, or at one it has passed.
    std::vector<int> followed;
    int code = frameCode(frameName);
    if (code == 0) {
        return std::nullopt;
    }
    SpiceInt frameClass = 0;
    SpiceInt classId = 0;
    for (;;) {
        const auto seen = std::find(followed.begin(), followed.end(), code);
        if (seen != followed.end()) {
            SpiceFrameFault fault;
            fault.kind = Kind::Loop;
            for (auto it = seen; it != followed.end(); ++it) {
                fault.loop.push_back(nameOfFrame(*it));
            }
            return fault;
        }
        const std::string name = nameOfFrame(code);
        SpiceInt center = 0;
        SpiceBoolean found = SPICEFALSE;
        frinfo_c(code, &center, &frameClass, &classId, &found);
        if (failed_c()) {
            return faultWithReason(Kind::RefusedDefinition, name, signalledReason());
        }
        // A definition the toolkit does not complete: turning the frame says what it lacks.
        const auto incomplete = [&name]() -> std::optional<SpiceFrameFault> {
            const std::string reason = refusal(name, kInertialFrame);
            return reason.empty() ? std::nullopt : std::optional(faultWithReason(Kind::RefusedDefinition, name, reason));
        };
        if (!found) {
            return incomplete();
        }
        if (frameClass != kFixedOffsetFrameClass) {
            break;
        }
        followed.push_back(code);
        double rotation[3][3];
        SpiceInt relative = 0;
        tkfram_c(code, rotation, &relative, &found);
        if (failed_c()) {
            return faultWithReason(Kind::RefusedDefinition, name, signalledReason());
        }
        if (!found) {
            return incomplete();
        }
        code = relative;
    }

    // `code` is the frame the fixed-offset ones lead to. Their every link is
    // sound; the toolkit may still not follow so many.
    const std::string end = nameOfFrame(code);
    const std::string start = followed.empty() ? end : nameOfFrame(followed.front());
    if (!followed.empty()) {
        const std::string reason = refusal(start, end);
        if (!reason.empty()) {
            return faultWithReason(Kind::ChainTooLong, start, reason);
        }
    }
    if (frameClass == kCkFrameClass) {
        int clock = classId / 1000;
        poolInteger("CK_" + std::to_string(classId) + "_SCLK", &clock);
        int clockType = 0;
        if (!poolInteger("SCLK_DATA_TYPE_" + std::to_string(-static_cast<long long>(clock)), &clockType)) {
            SpiceFrameFault fault;
            fault.frame = end;
            fault.clockId = clock;
            return fault;
        }
    }
    // The links above the chain rest on data; where the data give them at
    // this time, the whole chain is judged.
    if (!followed.empty() && refusal(end, kInertialFrame).empty()) {
        const std::string reason = refusal(start, kInertialFrame);
        if (!reason.empty()) {
            return faultWithReason(Kind::ChainTooLong, start, reason);
        }
    }
    return std::nullopt;
}

std::vector<BuiltInFrameRedefinition> builtInFrameRedefinitions()
{
    std::vector<SpiceInt> storage(SPICE_CELL_CTRLSZ + kBuiltInFrameRoom);
    SpiceCell codes { SPICE_INT, 0, kBuiltInFrameRoom, 0, SPICETRUE, SPICEFALSE, SPICEFALSE, storage.data(),
        storage.data() + SPICE_CELL_CTRLSZ };
    bltfrm_c(SPICE_FRMTYP_ALL, &codes);
    if (failed_c()) {
        reset_c();
        return {};
    }
    std::vector<BuiltInFrameRedefinition> redefinitions;
    for (int i = 0; i < card_c(&codes); ++i) {
        const int code = SPICE_CELL_ELEM_I(&codes, i);
        const std::string name = nameOfFrame(code);
        SpiceInt center = 0;
        SpiceInt frameClass = 0;
        SpiceInt classId = 0;
        SpiceBoolean found = SPICEFALSE;
        frinfo_c(code, &center, &frameClass, &classId, &found);
        if (failed_c()) {
            reset_c();
            continue;
        }
        if (name.empty() || !found) {
            continue;
        }
        BuiltInFrameRedefinition redefinition;
        redefinition.frame = name;
        auto differs = [&](const std::string& variable, auto isBuiltIn) {
            const PoolValue value = poolValue(variable);
            if (value.present && !isBuiltIn(value)) {
                redefinition.assignments.push_back(variable + " = " + assignedText(value));
            }
        };
        auto isNumber = [](double number) {
            return [number](const PoolValue& v) { return v.isNumber && v.number == number; };
        };
        differs("FRAME_" + name, isNumber(code));
        differs("FRAME_" + std::to_string(code) + "_NAME",
            [&](const PoolValue& v) { return !v.isNumber && matchedName(v.text) == name; });
        for (const std::string& key : { std::to_string(code), name }) {
            differs("FRAME_" + key + "_CLASS", isNumber(frameClass));
            differs("FRAME_" + key + "_CLASS_ID", isNumber(classId));
            differs("FRAME_" + key + "_CENTER", [&](const PoolValue& v) {
                if (v.isNumber) {
                    return v.number == center;
                }
                SpiceInt body = 0;
                SpiceBoolean known = SPICEFALSE;
                bodn2c_c(v.text.c_str(), &body, &known);
                if (failed_c()) {
                    reset_c();
                    return false;
                }
                return known && body == center;
            });
        }
        if (!redefinition.assignments.empty()) {
            redefinitions.push_back(std::move(redefinition));
        }
    }
    return redefinitions;
}
