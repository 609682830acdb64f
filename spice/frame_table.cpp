/*
 * Resolves frame names and codes and finds a frame's class, class ID and centre, asking a built-in
 * table before the kernel pool. The constructor fills that table once and indexes it by name and
 * by code. Two caches sit in front of the pool: lookUp keeps what readInfo found for a code, and
 * the C-string form of codeForName keeps recent names. Both compare the pool's generation with the
 * one they last saw and drop their entries when it differs. The caches are mutable, so const
 * methods do write to the shared instance.
 */
#include "spice/frame_table.h"

#include "spice/inertial_frames.h"
#include "spice/kernel_pool.h"
#include "spice/pool_lookup.h"
#include "spice/text_utilities.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace spice {

namespace {

// `body` is the name without the IAU_ prefix, which the constructor adds. `bodyCode` becomes both
// the class ID and the centre of the frame.
struct BodyFixedFrame {
    int code;
    const char* body;
    int bodyCode;
};

// The IAU body-fixed frames of the toolkit's built-in table: IAU_<body>, of the
// PCK class, whose class ID is the body's code.
const BodyFixedFrame kIauFrames[] = {
    { 10010, "SUN", 10 },
    { 10011, "MERCURY", 199 },
    { 10012, "VENUS", 299 },
    { 10013, "EARTH", 399 },
    { 10014, "MARS", 499 },
    { 10015, "JUPITER", 599 },
    { 10016, "SATURN", 699 },
    { 10017, "URANUS", 799 },
    { 10018, "NEPTUNE", 899 },
    { 10019, "PLUTO", 999 },
    { 10020, "MOON", 301 },
    { 10021, "PHOBOS", 401 },
    { 10022, "DEIMOS", 402 },
    { 10023, "IO", 501 },
    { 10024, "EUROPA", 502 },
    { 10025, "GANYMEDE", 503 },
    { 10026, "CALLISTO", 504 },
    { 10027, "AMALTHEA", 505 },
    { 10028, "HIMALIA", 506 },
    { 10029, "ELARA", 507 },
    { 10030, "PASIPHAE", 508 },
    { 10031, "SINOPE", 509 },
    { 10032, "LYSITHEA", 510 },
    { 10033, "CARME", 511 },
    { 10034, "ANANKE", 512 },
    { 10035, "LEDA", 513 },
    { 10036, "THEBE", 514 },
    { 10037, "ADRASTEA", 515 },
    { 10038, "METIS", 516 },
    { 10039, "MIMAS", 601 },
    { 10040, "ENCELADUS", 602 },
    { 10041, "TETHYS", 603 },
    { 10042, "DIONE", 604 },
    { 10043, "RHEA", 605 },
    { 10044, "TITAN", 606 },
    { 10045, "HYPERION", 607 },
    { 10046, "IAPETUS", 608 },
    { 10047, "PHOEBE", 609 },
    { 10048, "JANUS", 610 },
    { 10049, "EPIMETHEUS", 611 },
    { 10050, "HELENE", 612 },
    { 10051, "TELESTO", 613 },
    { 10052, "CALYPSO", 614 },
    { 10053, "ATLAS", 615 },
    { 10054, "PROMETHEUS", 616 },
    { 10055, "PANDORA", 617 },
    { 10056, "ARIEL", 701 },
    { 10057, "UMBRIEL", 702 },
    { 10058, "TITANIA", 703 },
    { 10059, "OBERON", 704 },
    { 10060, "MIRANDA", 705 },
    { 10061, "CORDELIA", 706 },
    { 10062, "OPHELIA", 707 },
    { 10063, "BIANCA", 708 },
    { 10064, "CRESSIDA", 709 },
    { 10065, "DESDEMONA", 710 },
    { 10066, "JULIET", 711 },
    { 10067, "PORTIA", 712 },
    { 10068, "ROSALIND", 713 },
    { 10069, "BELINDA", 714 },
    { 10070, "PUCK", 715 },
    { 10071, "TRITON", 801 },
    { 10072, "NEREID", 802 },
    { 10073, "NAIAD", 803 },
    { 10074, "THALASSA", 804 },
    { 10075, "DESPINA", 805 },
    { 10076, "GALATEA", 806 },
    { 10077, "LARISSA", 807 },
    { 10078, "PROTEUS", 808 },
    { 10079, "CHARON", 901 },
    { 10082, "PAN", 618 },
    { 10083, "GASPRA", 9511010 },
    { 10084, "IDA", 2431010 },
    { 10085, "EROS", 2000433 },
    { 10086, "CALLIRRHOE", 517 },
    { 10087, "THEMISTO", 518 },
    { 10088, "MAGACLITE", 519 },
    { 10089, "TAYGETE", 520 },
    { 10090, "CHALDENE", 521 },
    { 10091, "HARPALYKE", 522 },
    { 10092, "KALYKE", 523 },
    { 10093, "IOCASTE", 524 },
    { 10094, "ERINOME", 525 },
    { 10095, "ISONOE", 526 },
    { 10096, "PRAXIDIKE", 527 },
    { 10097, "BORRELLY", 1000005 },
    { 10098, "TEMPEL_1", 1000093 },
    { 10099, "VESTA", 2000004 },
    { 10100, "ITOKAWA", 2025143 },
    { 10101, "CERES", 2000001 },
    { 10102, "PALLAS", 2000002 },
    { 10103, "LUTETIA", 2000021 },
    { 10104, "DAVIDA", 2000511 },
    { 10105, "STEINS", 2002867 },
    { 10106, "BENNU", 2101955 },
};

// The centre of the inertial frames: the solar-system barycentre.
constexpr int kBarycenter = 0;
constexpr int kEarth = 399;
// The generic Earth frame, a TK frame whose offset a frame kernel gives.
constexpr int kEarthFixed = 10081;
// The high-precision Earth frame of binary PCKs; its class ID is its code less 10000.
constexpr int kItrf93 = 13000;
// Further Earth frames of that kind, named by frame kernels, take codes up to this.
constexpr int kLastEarthFrame = 13999;
constexpr int kEarthFrameClassOffset = 10000;

// Accepts a decimal number with an optional sign that fills the whole text. Blanks, a sign alone
// or any other character make it fail, and `value` is then left untouched.
bool parseWholeNumber(const std::string& text, int& value)
{
    // Eleven characters hold a sign and ten digits, as in -2147483647. The limit also keeps the
    // sum below at 99999999999 or less, so it cannot overflow a long long before the range is
    // tested.
    if (text.empty() || text.size() > 11) {
        return false;
    }
    std::size_t start = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (start == text.size()) {
        return false;
    }
    long long number = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // outside ASCII can have.
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
        number = number * 10 + (text[i] - '0');
    }
    number = text[0] == '-' ? -number : number;
    // The limits are symmetric, so -2147483648 is refused although an int could hold it.
    if (number < -2147483647LL || number > 2147483647LL) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

} // namespace

const FrameTable& FrameTable::instance()
{
    // The table is never deleted, so it can still be used while other static objects are destroyed
    // at exit.
    static const FrameTable* const table = new FrameTable;
    return *table;
}

FrameTable::FrameTable()
{
    const InertialFrames& inertial = InertialFrames::instance();
    // The loop ends at the first code that is not inertial, so it relies on those codes running
    // from 1 without a gap. Each of these frames has its own code as class ID.
    for (int code = 1; inertial.isInertial(code); ++code) {
        m_builtIns.push_back({ code, inertial.nameForCode(code), kInertial, code, kBarycenter });
    }
    for (const BodyFixedFrame& frame : kIauFrames) {
        m_builtIns.push_back({ frame.code, std::string("IAU_") + frame.body, kPck, frame.bodyCode, frame.bodyCode });
    }
    m_builtIns.push_back({ kEarthFixed, "EARTH_FIXED", kFixedOffset, kEarthFixed, kEarth });
    m_builtIns.push_back({ kItrf93, "ITRF93", kPck, kItrf93 - kEarthFrameClassOffset, kEarth });
    // Sorting has to come before the indexes are built, because m_indexByCode stores positions in
    // the vector. It also gives builtInFrames its increasing order.
    std::sort(m_builtIns.begin(), m_builtIns.end(), [](const BuiltIn& a, const BuiltIn& b) { return a.code < b.code; });
    for (std::size_t i = 0; i < m_builtIns.size(); ++i) {
        // Names have to be stored in capitals, since codeForName converts the wanted name to
        // capitals before it searches.
        m_codesByName[m_builtIns[i].name] = m_builtIns[i].code;
        m_indexByCode[m_builtIns[i].code] = i;
    }
}

const FrameTable::BuiltIn* FrameTable::builtIn(int code) const
{
    const auto found = m_indexByCode.find(code);
    // The pointer stays valid because m_builtIns is not changed after the constructor.
    return found == m_indexByCode.end() ? nullptr : &m_builtIns[found->second];
}

bool FrameTable::codeForName(const std::string& name, int& code) const
{
    // For example " iau_mars " becomes IAU_MARS and gives 10014 from the built-in table. The pool
    // is not asked in that case, which is what keeps a kernel from redefining a built-in name.
    const std::string wanted = toUpper(trim(name));
    const auto found = m_codesByName.find(wanted);
    if (found != m_codesByName.end()) {
        code = found->second;
        return true;
    }
    // The test for an empty name keeps a blank argument from being looked up as the bare variable
    // FRAME_.
    return !wanted.empty() && poolInteger("FRAME_" + wanted, code);
}

bool FrameTable::codeForName(const char* name, int& code) const
{
    // FNV-1a over the name as given, while measuring it.
    std::uint32_t hash = 2166136261u;
    std::size_t length = 0;
    // Counting stops at 41 characters, enough to see that a name is too long without reading all
    // of it. The hash is then incomplete, but it is not used.
    for (; name[length] != '\0' && length <= kRecentNameLength; ++length) {
        hash = (hash ^ static_cast<unsigned char>(name[length])) * 16777619u;
    }
    // These names bypass the cache: a length of 0 marks an empty slot, and a slot has room for 40
    // characters.
    if (length == 0 || length > kRecentNameLength) {
        return codeForName(std::string(name), code);
    }
    const std::uint64_t generation = KernelPool::instance().generation();
    // A changed pool may give a name another code or none, so all slots are emptied. Setting the
    // length to 0 is enough, as no name of that length gets this far.
    if (generation != m_recentGeneration) {
        for (RecentName& recent : m_recent) {
            recent.length = 0;
        }
        m_recentGeneration = generation;
    }
    // A name has one possible slot out of 16, and a new name simply replaces the one that was
    // there. Different names can share a slot, so the length and the characters are compared too.
    // The spelling counts as given: IAU_MOON and iau_moon are remembered apart, though both give
    // 10020.
    RecentName& recent = m_recent[hash % kRecentNames];
    if (recent.length == length && std::memcmp(recent.text, name, length) == 0) {
        code = recent.code;
        return true;
    }
    // Unknown names are not remembered, so asking for one again repeats the full lookup.
    if (!codeForName(std::string(name, length), code)) {
        return false;
    }
    // The text is stored without a terminating null; `length` tells where it ends, so a name of
    // exactly 40 characters fits.
    std::memcpy(recent.text, name, length);
    recent.length = length;
    recent.code = code;
    return true;
}

std::string FrameTable::nameForCode(int code) const
{
    if (const BuiltIn* frame = builtIn(code)) {
        return frame->name;
    }
    std::string name;
    // Negative codes keep their sign in the variable's name: -82000 is looked up as
    // FRAME_-82000_NAME.
    return poolString("FRAME_" + std::to_string(code) + "_NAME", name) ? name : std::string();
}

bool FrameTable::poolFrameInteger(int code, const std::string& name, const char* item, int& value)
{
    // The name is converted to capitals here because it may come from a kernel's text as written
    // there, while codeForName also searches in capitals.
    return poolInteger("FRAME_" + std::to_string(code) + "_" + item, value)
        || (!name.empty() && poolInteger("FRAME_" + toUpper(name) + "_" + item, value));
}

bool FrameTable::info(int code, FrameInfo& info, MissingLink& missing) const
{
    const FrameInfo* known = lookUp(code, missing);
    if (known == nullptr) {
        return false;
    }
    // The copy stays usable after the pool changes, unlike the pointer that lookUp returns.
    info = *known;
    return true;
}

const FrameInfo* FrameTable::lookUp(int code, MissingLink& missing) const
{
    const std::uint64_t generation = KernelPool::instance().generation();
    if (generation != m_knownGeneration) {
        m_known.clear();
        m_knownGeneration = generation;
    }
    auto found = m_known.find(code);
    if (found == m_known.end()) {
        KnownFrame frame;
        // A failed reading is stored with its reason too, so an undefined frame is not searched
        // for again until the pool changes.
        frame.defined = readInfo(code, frame.info, frame.missing);
        found = m_known.emplace(code, std::move(frame)).first;
    }
    if (!found->second.defined) {
        missing = found->second.missing;
        return nullptr;
    }
    // An unordered_map keeps its elements in place as it grows, so this pointer survives lookups
    // of other frames. It ends when the map is cleared above.
    return &found->second.info;
}

bool FrameTable::readInfo(int code, FrameInfo& info, MissingLink& missing) const
{
    info.code = code;
    if (const BuiltIn* frame = builtIn(code)) {
        info.name = frame->name;
        info.frameClass = frame->frameClass;
        info.classId = frame->classId;
        return true;
    }
    info.name = nameForCode(code);
    const std::string described = info.name.empty() ? "The frame with code " + std::to_string(code)
                                                    : "The frame " + info.name + " (code " + std::to_string(code) + ")";
    // This test comes before the one for a missing name, so codes 13001 to 13999 need neither a
    // name nor a class in the pool. Code 13005, for example, gets the class ID 3005.
    if (code > kItrf93 && code <= kLastEarthFrame) {
        info.frameClass = kPck;
        info.classId = code - kEarthFrameClassOffset;
        return true;
    }
    if (info.name.empty()) {
        missing.shortMessage = "SPICE(UNKNOWNFRAME)";
        missing.reason = described + " is neither a built-in frame nor one that a loaded frame kernel defines (FRAME_"
            + std::to_string(code) + "_NAME is not in the kernel pool).";
        return false;
    }
    // The message is set before the outcome is known, so it can be left behind on success. lookUp
    // therefore passes `missing` on only when this method returns false.
    missing.shortMessage = "SPICE(INCOMPLETEFRAME)";
    if (!poolFrameInteger(code, info.name, "CLASS", info.frameClass)) {
        missing.reason = described + " is not completely defined: the kernel pool holds no FRAME_"
            + std::to_string(code) + "_CLASS (or FRAME_" + info.name + "_CLASS) giving its class as one number.";
        return false;
    }
    // Other numbers have to be stopped here, because FrameTransforms::link treats any class it
    // does not list as dynamic.
    if (!isFrameClass(info.frameClass)) {
        missing.shortMessage = "SPICE(BADFRAMECLASS)";
        missing.reason = described + " has the class " + std::to_string(info.frameClass)
            + "; frame classes are 1 (inertial), 2 (PCK), 3 (CK), 4 (TK) and 5 (dynamic).";
        return false;
    }
    if (!poolFrameInteger(code, info.name, "CLASS_ID", info.classId)) {
        missing.shortMessage = "SPICE(INCOMPLETEFRAME)";
        missing.reason = described + " is not completely defined: the kernel pool holds no FRAME_"
            + std::to_string(code) + "_CLASS_ID (or FRAME_" + info.name
            + "_CLASS_ID) giving its class ID as one number.";
        return false;
    }
    return true;
}

bool FrameTable::centerOf(const FrameInfo& frame, int& center, std::string& centerName) const
{
    // An old name must not remain, since the caller takes a non-empty `centerName` as a centre
    // still to be looked up.
    centerName.clear();
    if (const BuiltIn* builtInFrame = builtIn(frame.code)) {
        center = builtInFrame->center;
        return true;
    }
    if (frame.code > kItrf93 && frame.code <= kLastEarthFrame) {
        center = kEarth;
        return true;
    }
    const std::string byCode = "FRAME_" + std::to_string(frame.code) + "_CENTER";
    const std::string byName = "FRAME_" + toUpper(frame.name) + "_CENTER";
    // The variable is chosen by presence, not by whether it can be read: the one with the name is
    // used only if the one with the code is absent. When neither exists the choice falls on
    // `byCode`, and the reads below then fail.
    const std::string variable = !poolHas(byCode) && !frame.name.empty() && poolHas(byName) ? byName : byCode;
    return poolInteger(variable, center) || (poolString(variable, centerName) && !centerName.empty());
}

std::vector<int> FrameTable::builtInFrames(int frameClass) const
{
    std::vector<int> codes;
    for (const BuiltIn& frame : m_builtIns) {
        if (frameClass == kAllClasses || frame.frameClass == frameClass) {
            codes.push_back(frame.code);
        }
    }
    return codes;
}

std::vector<int> FrameTable::poolFrames(int frameClass) const
{
    // Frames of the inertial class cannot be defined in the pool (only aliases of built-in ones).
    std::vector<int> codes;
    if (frameClass == kInertial) {
        return codes;
    }
    const std::string suffix = "_NAME";
    for (const std::string& variable : KernelPool::instance().namesStartingWith("FRAME_")) {
        // The 6 is the length of FRAME_. FRAME__NAME has 11 characters, 6 + 5, and is skipped
        // because no code is left between prefix and suffix.
        if (variable.size() <= 6 + suffix.size()
            || variable.compare(variable.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        int code = 0;
        std::string name;
        int namedCode = 0;
        int poolClass = 0;
        // A frame is listed only if its variables agree. For FRAME_1400001_NAME the middle part is
        // 18 - 6 - 5 = 7 characters long and gives 1400001; if the name is ABC, FRAME_ABC must
        // hold 1400001 as well, and a class must be given under the code or the name.
        if (!parseWholeNumber(variable.substr(6, variable.size() - 6 - suffix.size()), code)
            || !poolString(variable, name) || name.empty() || !poolInteger("FRAME_" + toUpper(name), namedCode)
            || namedCode != code || !poolFrameInteger(code, name, "CLASS", poolClass)) {
            continue;
        }
        if (frameClass == kAllClasses || poolClass == frameClass) {
            codes.push_back(code);
        }
    }
    // Different variables can give the same code, since FRAME_7_NAME and FRAME_07_NAME both parse
    // as 7. Sorting first brings equal codes together, which std::unique needs to remove them.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

// The strings are literals, so the caller must not free them. Numbers outside the five classes
// give "unknown" rather than a null pointer.
const char* FrameTable::className(int frameClass)
{
    switch (frameClass) {
    case kInertial:
        return "inertial";
    case kPck:
        return "PCK";
    case kCk:
        return "CK";
    case kFixedOffset:
        return "fixed-offset (TK)";
    case kDynamic:
        return "dynamic";
    default:
        return "unknown";
    }
}

} // namespace spice
