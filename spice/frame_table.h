#pragma once

#include "spice/frame_link.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace spice {

// What the frame subsystem knows of a frame: its class (how its orientation
// is found) and the ID by which the class's data refer to it.
struct FrameInfo {
    int code = 0;
    std::string name;
    int frameClass = 0;
    // The body of a PCK frame, the structure of a CK frame, the frame itself for TK frames.
    int classId = 0;
};

// The frames the toolkit knows: its built-in frames (the inertial ones, the
// IAU body-fixed frames of the PCK class, ITRF93 and EARTH_FIXED) with its
// codes, and the frames that loaded kernels define through FRAME_<name>,
// FRAME_<code>_NAME, FRAME_<code>_CLASS and FRAME_<code>_CLASS_ID. Built-in
// names and codes cannot be redefined.
class FrameTable {
public:
    static constexpr int kInertial = 1;
    static constexpr int kPck = 2;
    static constexpr int kCk = 3;
    static constexpr int kFixedOffset = 4;
    static constexpr int kDynamic = 5;
    static constexpr int kAllClasses = -1;

    static const FrameTable& instance();

    // The code of a frame name (case and surrounding blanks ignored); false when the name is not known.
    bool codeForName(const std::string& name, int& code) const;
    // The same for a name as the C interface receives it. The names last
    // asked for are remembered until the kernel pool changes, so that a name
    // asked for in every frame costs a hash and a comparison, and no allocation.
    bool codeForName(const char* name, int& code) const;
    // The name of a code; empty when the code is not known.
    std::string nameForCode(int code) const;
    // The class and class ID of a frame; false, with the toolkit's short
    // message and the reason (nothing signalled), when the frame is not
    // defined, or not completely.
    bool info(int code, FrameInfo& info, MissingLink& missing) const;
    // The same without a copy: the frame's entry, valid until the kernel pool
    // changes; null, with the reason, as above.
    const FrameInfo* lookUp(int code, MissingLink& missing) const;

    // The centre of a frame: the body a built-in frame is fixed to (0, the
    // solar-system barycentre, for the inertial ones), or what the kernel pool
    // gives in FRAME_<code>_CENTER (or FRAME_<name>_CENTER): a body code in
    // `center`, or a body name in `centerName` for the caller to look up.
    // False when a frame of the pool gives neither; turning a frame needs no centre.
    bool centerOf(const FrameInfo& frame, int& center, std::string& centerName) const;

    // The codes of the built-in frames of a class (kAllClasses for every class), in increasing order.
    std::vector<int> builtInFrames(int frameClass) const;
    // The codes of the frames defined in the kernel pool, of a class or of every class, in increasing order.
    std::vector<int> poolFrames(int frameClass) const;

    static bool isFrameClass(int frameClass) { return frameClass >= kInertial && frameClass <= kDynamic; }
    // "inertial", "PCK", "CK", "fixed-offset (TK)" or "dynamic".
    static const char* className(int frameClass);

private:
    FrameTable();

    struct BuiltIn {
        int code;
        std::string name;
        int frameClass;
        int classId;
        int center;
    };
    const BuiltIn* builtIn(int code) const;
    bool readInfo(int code, FrameInfo& info, MissingLink& missing) const;
    // The value of FRAME_<code>_<item> or, failing that, FRAME_<name>_<item>.
    static bool poolFrameInteger(int code, const std::string& name, const char* item, int& value);

    // Names longer than this are looked up every time; frame names have at most 32 characters.
    static constexpr std::size_t kRecentNameLength = 40;
    static constexpr std::size_t kRecentNames = 16;
    struct RecentName {
        std::size_t length = 0;
        char text[kRecentNameLength];
        int code = 0;
    };

    std::vector<BuiltIn> m_builtIns;
    std::unordered_map<std::string, int> m_codesByName;
    std::unordered_map<int, std::size_t> m_indexByCode;
    struct KnownFrame {
        bool defined = false;
        FrameInfo info;
        MissingLink missing;
    };
    // The frames asked for since the kernel pool last changed.
    mutable std::unordered_map<int, KnownFrame> m_known;
    mutable std::uint64_t m_knownGeneration = ~std::uint64_t(0);
    mutable RecentName m_recent[kRecentNames];
    mutable std::uint64_t m_recentGeneration = ~std::uint64_t(0);
};

} // namespace spice
