/*
 * Holds one process-wide record of the toolkit's last error and decides what happens when another
 * is signalled. Routines check in on entry and out on exit, which keeps a live call trace;
 * signalError stores the long message and then calls signal, which records the short message,
 * copies the trace, writes the report and may end the process. The current action steers all of
 * this: IGNORE drops errors, and RETURN holds the first one until reset. The print selection and
 * the device affect just the report, not the stored state.
 */
#include "spice/error_subsystem.h"

#include "spice/text_utilities.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace spice {

namespace {

// The toolkit keeps short messages to 25 characters, long ones to 1840,
// and a traceback of 100 routine names of 32 characters each.
constexpr std::size_t kShortMessageLength = 25;
constexpr std::size_t kLongMessageLength = 1840;
constexpr int kTraceCapacity = 100;
constexpr std::size_t kModuleNameLength = 32;

// Indexed by the numeric value of ErrorAction in both actionName and parseAction, so the order
// must match the enumerators exactly: REPORT at index 1 is ErrorAction::Report.
const char* const kActionNames[] = { "ABORT", "REPORT", "RETURN", "IGNORE", "DEFAULT" };

// Ties a word of a print list to the PrintItem bits it stands for; one word may carry several
// bits, or none.
struct PrintWord {
    const char* word;
    unsigned items;
};

} // namespace

ErrorSubsystem& ErrorSubsystem::instance()
{
    // The object is never deleted, so it stays usable while static destructors run, including
    // those started by the exit call in signal.
    static ErrorSubsystem* const subsystem = new ErrorSubsystem;
    return *subsystem;
}

void ErrorSubsystem::setLongMessage(const std::string& text)
{
    // While RETURN mode holds an error, later messages are dropped, so the text kept belongs to
    // the first failure and not to its consequences.
    if (m_action == ErrorAction::Ignore || mustReturn()) {
        return;
    }
    // Assigned in place: an error signalled again and again reuses the storage.
    m_longMessage.assign(text, 0, kLongMessageLength);
}

void ErrorSubsystem::signal(const std::string& shortMessage)
{
    // The same test as in setLongMessage, so the two messages of one error are either both taken
    // or both dropped. In REPORT mode neither condition holds and a later error replaces the
    // earlier one.
    if (m_action == ErrorAction::Ignore || mustReturn()) {
        return;
    }
    // Cutting happens before the report looks up the explanation, so a key of more than 25
    // characters in that table could not be matched.
    m_shortMessage.assign(shortMessage, 0, kShortMessageLength);
    m_failed = true;
    // Must come before writeReport: m_failed is already set, so in RETURN mode traceback() reads
    // this copy. It also keeps the failing call chain after the routines have checked out.
    m_frozenTrace = m_trace;
    writeReport();
    if (m_action == ErrorAction::Abort || m_action == ErrorAction::Default) {
        std::fflush(nullptr);
        // exit does not unwind the stack, so ModuleTrace objects of the calling routines are not
        // destroyed and nothing after signalError runs in these modes.
        std::exit(1);
    }
}

// Clears the error but leaves the live trace and its depth alone, because the routines still
// running will check out later. Action, print selection and device also stay as set.
void ErrorSubsystem::reset()
{
    m_failed = false;
    m_shortMessage.clear();
    m_longMessage.clear();
    m_frozenTrace.clear();
}

std::string ErrorSubsystem::explanation(const std::string& shortMessage)
{
    static const std::map<std::string, std::string> explanations = {
        { "SPICE(BADARRAYSIZE)", "Array size is not valid" },
        { "SPICE(BADBORESIGHTSPEC)", "The boresight vector of an instrument is not a 3-vector" },
        { "SPICE(BADBOUNDARY)", "The boundary of an instrument field of view is not valid" },
        { "SPICE(BADREFVECTORSPEC)", "The reference vector of an instrument field of view is not valid" },
        { "SPICE(BADVARNAME)", "A kernel pool variable name is not valid" },
        { "SPICE(BORESIGHTMISSING)", "The boresight of an instrument is not in the kernel pool" },
        { "SPICE(BOUNDARYMISSING)", "The boundary of an instrument field of view is not in the kernel pool" },
        { "SPICE(BOUNDARYTOOBIG)", "The boundary of an instrument field of view has too many vectors" },
        { "SPICE(CROSSANGLEMISSING)", "The cross angle of an instrument field of view is not in the kernel pool" },
        { "SPICE(DAFBADADDRESS)", "Words outside a DAF file were asked for" },
        { "SPICE(DEVICENAMETOOLONG)", "The name of the error output device is too long" },
        { "SPICE(EMPTYSTRING)", "An input string is empty" },
        { "SPICE(FILECORRUPTED)", "The file's structure is damaged or truncated" },
        { "SPICE(FILEOPENFAILED)", "The file could not be opened" },
        { "SPICE(FILEREADFAILED)", "An attempt to read a file failed" },
        { "SPICE(FRAMEMISSING)", "The frame of an instrument field of view is not in the kernel pool" },
        { "SPICE(INVALIDACTION)", "An invalid error action was supplied" },
        { "SPICE(INVALIDFORMAT)", "The summary format of a binary kernel does not fit its kind" },
        { "SPICE(INVALIDLISTITEM)", "An invalid item was found in a list" },
        { "SPICE(INVALIDMSGTYPE)", "An invalid error message type was supplied" },
        { "SPICE(INVALIDOPERATION)", "An invalid operation value was supplied" },
        { "SPICE(INVALIDSEGMENT)", "The data of a binary kernel segment are not sound" },
        { "SPICE(KERNELPOOLFULL)", "There is no room left in the kernel pool" },
        { "SPICE(MISSINGTIMEINFO)", "The leapseconds kernel data needed for a time conversion are missing" },
        { "SPICE(NOSUCHFILE)", "The file does not exist" },
        { "SPICE(NOTSUPPORTED)", "The kind of file or request is not supported" },
        { "SPICE(NULLPOINTER)", "A pointer argument is null" },
        { "SPICE(RECURSIVELOADING)", "A meta-kernel asks to load another meta-kernel" },
        { "SPICE(SHAPEMISSING)", "The shape of an instrument field of view is not in the kernel pool" },
        { "SPICE(SHAPENOTSUPPORTED)", "The shape of an instrument field of view is not supported" },
        { "SPICE(SPKINSUFFDATA)", "Insufficient ephemeris data has been loaded" },
        { "SPICE(SPKTYPENOTSUPP)", "The SPK segment's data type is not supported" },
        { "SPICE(STRINGTOOSHORT)", "An output string is too short" },
        { "SPICE(TOOMANYLEVELS)", "A chain of ephemeris centres or of frames is too long or loops" },
        { "SPICE(UNKNOWNFRAME)", "The reference frame is not known" },
        { "SPICE(UNKNOWNKERNELTYPE)", "The file is not a known kind of SPICE kernel" },
        { "SPICE(UNSUPPORTEDSPEC)", "The class of an instrument field of view definition is not supported" },
    };
    // The match is exact, including case and the SPICE(...) wrapper; an unlisted message gives an
    // empty string, which writeReport leaves out.
    auto it = explanations.find(shortMessage);
    return it == explanations.end() ? std::string() : it->second;
}

std::string ErrorSubsystem::traceback() const
{
    // In RETURN mode the live trace shrinks as routines leave, so the copy made by signal is used
    // until reset; otherwise the result follows the current calls.
    const std::vector<std::string>& names = mustReturn() ? m_frozenTrace : m_trace;
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) {
            text += " --> ";
        }
        text += name;
    }
    return text;
}

// Depth counts every check-in, but names are stored only for the first 100, so m_trace holds
// min(depth, 100) entries. The module pointer must not be null; at most 32 characters of it are
// read and kept.
void ErrorSubsystem::checkIn(const char* module)
{
    ++m_traceDepth;
    if (m_traceDepth <= kTraceCapacity) {
        m_trace.emplace_back(module, strnlen(module, kModuleNameLength));
    }
}

// Removes the innermost entry whatever name is passed, so calls must pair with checkIn in reverse
// order, as ModuleTrace scopes do.
void ErrorSubsystem::checkOut(const char* /*module*/)
{
    if (m_traceDepth <= 0) {
        return;
    }
    // Tested before the decrement to mirror checkIn: leaving depth 101 pops nothing because that
    // name was not stored, and leaving depth 100 pops the hundredth name.
    if (m_traceDepth <= kTraceCapacity) {
        m_trace.pop_back();
    }
    --m_traceDepth;
}

const char* ErrorSubsystem::actionName(ErrorAction action)
{
    // The value must be one of the five enumerators, since it is used as an array index without a
    // check.
    return kActionNames[static_cast<int>(action)];
}

// On a word that matches no name the result is false and action keeps its old value.
bool ErrorSubsystem::parseAction(const std::string& text, ErrorAction& action)
{
    const std::string word = toUpper(trim(text));
    for (int i = 0; i < 5; ++i) {
        if (word == kActionNames[i]) {
            action = static_cast<ErrorAction>(i);
            return true;
        }
    }
    return false;
}

// Works through the words from left to right, starting from the present selection. With all kinds
// selected (31), "NONE, SHORT, TRACEBACK" goes 31, 0, 1, 9, while "SHORT, NONE" ends at 0.
bool ErrorSubsystem::applyPrintList(const std::string& list)
{
    static const PrintWord words[] = {
        { "SHORT", PrintShort },
        { "LONG", PrintLong },
        { "EXPLAIN", PrintExplain },
        { "TRACEBACK", PrintTraceback },
        { "DEFAULT", PrintDefault },
        { "ALL", PrintShort | PrintLong | PrintExplain | PrintTraceback | PrintDefault },
        { "NONE", 0 },
    };
    // Only the first 100 characters of a list count.
    unsigned selection = m_print;
    for (const std::string& item : splitWords(list.substr(0, 100), " ,")) {
        const std::string word = toUpper(item);
        const PrintWord* match = nullptr;
        for (const PrintWord& candidate : words) {
            if (word == candidate.word) {
                match = &candidate;
            }
        }
        if (!match) {
            return false;
        }
        // Zero items occurs just for NONE, which wipes what came before it; other words add their
        // bits.
        selection = match->items == 0 ? 0 : (selection | match->items);
    }
    // Stored only once every word has been recognised, so a bad word late in the list cannot leave
    // half of it applied.
    m_print = selection;
    return true;
}

// Lists the selected kinds in a fixed order, whatever order they were chosen in; a selection of 9
// gives "SHORT, TRACEBACK", and 0 gives an empty string.
std::string ErrorSubsystem::printList() const
{
    static const PrintWord order[] = {
        { "SHORT", PrintShort },
        { "LONG", PrintLong },
        { "EXPLAIN", PrintExplain },
        { "TRACEBACK", PrintTraceback },
        { "DEFAULT", PrintDefault },
    };
    std::string text;
    for (const PrintWord& item : order) {
        if (m_print & item.items) {
            text += text.empty() ? "" : ", ";
            text += item.word;
        }
    }
    return text;
}

void ErrorSubsystem::writeReport() const
{
    // The upper-case copy serves to recognise NULL and SCREEN; a file is opened under m_device
    // itself, so its case is kept.
    const std::string device = toUpper(trim(m_device));
    if (device == "NULL" || (m_print & (PrintShort | PrintLong | PrintExplain | PrintTraceback | PrintDefault)) == 0) {
        return;
    }
    std::ostringstream report;
    report << "================================================================================\n\n";
    if (m_print & PrintShort) {
        report << "Toolkit error: " << m_shortMessage << "\n\n";
    }
    if (m_print & PrintExplain) {
        const std::string text = explanation(m_shortMessage);
        if (!text.empty()) {
            report << text << "\n\n";
        }
    }
    if ((m_print & PrintLong) && !m_longMessage.empty()) {
        report << m_longMessage << "\n\n";
    }
    if (m_print & PrintTraceback) {
        report << "Traceback (outermost routine first):\n" << traceback() << "\n\n";
    }
    // The hint appears only under the DEFAULT action, so choosing another action silences it even
    // while its bit is set.
    if ((m_print & PrintDefault) && m_action == ErrorAction::Default) {
        report << "What the toolkit does on an error can be changed with erract_c, errprt_c and errdev_c.\n\n";
    }
    report << "================================================================================\n";

    if (device == "SCREEN") {
        std::fputs(report.str().c_str(), stdout);
        std::fflush(stdout);
        return;
    }
    // Appending keeps earlier reports, and the stream closes when this function returns, before
    // signal can call exit.
    std::ofstream file(m_device, std::ios::app);
    file << report.str();
}

void signalError(const std::string& shortMessage, const std::string& longMessage)
{
    ErrorSubsystem& errors = ErrorSubsystem::instance();
    // The long message has to be in place first, because signal writes the report at once and may
    // not return.
    errors.setLongMessage(longMessage);
    errors.signal(shortMessage);
}

} // namespace spice
