/*
 * Gives C callers access to the single ErrorSubsystem instance: its settings, its failure flag,
 * its messages and its traceback. The three settings share one path that checks the operation
 * word, then either copies the current value into the caller's buffer or passes the caller's
 * string to a setter. The other functions act on the instance directly. As all of them use the
 * same instance, a setting changed by one call is what later calls read.
 */
#include "SpiceUsr.h"

#include "spice/api_arguments.h"
#include "spice/error_subsystem.h"
#include "spice/text_utilities.h"

using spice::ErrorSubsystem;

namespace {

// Longest error device name (a file name) the toolkit keeps.
constexpr std::size_t kDeviceNameLength = 255;

// `Invalid` means that the error has already been signalled, so the caller has only to stop.
enum class Operation { Get, Set, Invalid };

Operation parseOperation(const char* op, const char* routine)
{
    // The word is trimmed and upper-cased before the comparison, so "get" works as well as "GET".
    // The message below quotes the text as it was passed.
    const std::string word = spice::toUpper(spice::trim(op));
    if (word == "GET") {
        return Operation::Get;
    }
    if (word == "SET") {
        return Operation::Set;
    }
    spice::signalError("SPICE(INVALIDOPERATION)",
        std::string(routine) + " was called with the operation '" + op + "'; it must be GET or SET.");
    return Operation::Invalid;
}

// The GET or SET of erract_c, errprt_c and errdev_c: GET copies the setting
// out, SET hands the new value to `set`, which signals its own errors.
template <typename Getter, typename Setter>
void getOrSet(const char* routine, const char* argument, const char* op, SpiceInt lenout, SpiceChar* value, Getter get,
    Setter set)
{
    // Declared before the checks so that it spans the whole call, the setter included.
    spice::ModuleTrace trace(routine);
    // `op` must pass this check before parseOperation reads it. `value` is checked later, since
    // what it must be depends on the operation.
    if (!spice::checkInputString(op, "op", routine)) {
        return;
    }
    switch (parseOperation(op, routine)) {
    case Operation::Get:
        // For GET `value` is an output buffer of `lenout` characters, and its previous content is
        // not read.
        if (spice::checkOutputString(value, lenout, argument, routine)) {
            spice::copyToOutput(get(), lenout, value);
        }
        break;
    case Operation::Set:
        // For SET `value` is an input string and `lenout` is ignored. The check comes before the
        // std::string is built, which needs a valid terminated string.
        if (spice::checkInputString(value, argument, routine)) {
            set(std::string(value));
        }
        break;
    case Operation::Invalid:
        break;
    }
}

} // namespace

extern "C" {

void erract_c(ConstSpiceChar* op, SpiceInt lenout, SpiceChar* action)
{
    ErrorSubsystem& errors = ErrorSubsystem::instance();
    getOrSet(
        "erract_c", "action", op, lenout, action, [&errors] { return ErrorSubsystem::actionName(errors.action()); },
        [&errors](const std::string& value) {
            // Left unset until parseAction succeeds, so it must not be read on the failing path.
            spice::ErrorAction parsed;
            if (!ErrorSubsystem::parseAction(value, parsed)) {
                spice::signalError("SPICE(INVALIDACTION)",
                    "The error action '" + value + "' is not one of ABORT, REPORT, RETURN, IGNORE and DEFAULT.");
                // Leaving here keeps the previous action in force.
                return;
            }
            errors.setAction(parsed);
        });
}

void errprt_c(ConstSpiceChar* op, SpiceInt lenout, SpiceChar* list)
{
    ErrorSubsystem& errors = ErrorSubsystem::instance();
    getOrSet(
        "errprt_c", "list", op, lenout, list, [&errors] { return errors.printList(); },
        [&errors](const std::string& value) {
            if (!errors.applyPrintList(value)) {
                spice::signalError("SPICE(INVALIDLISTITEM)",
                    "The message list '" + value
                        + "' holds a word other than SHORT, LONG, EXPLAIN, TRACEBACK, DEFAULT, ALL and NONE.");
            }
        });
}

void errdev_c(ConstSpiceChar* op, SpiceInt lenout, SpiceChar* device)
{
    ErrorSubsystem& errors = ErrorSubsystem::instance();
    getOrSet(
        "errdev_c", "device", op, lenout, device, [&errors] { return errors.device(); },
        [&errors](const std::string& value) {
            // Trimming comes before the length test, so the blanks it removes do not count: a
            // trimmed name of 255 characters is accepted, one of 256 refused. A refused name
            // leaves the current device unchanged.
            const std::string name = spice::trim(value);
            if (name.size() > kDeviceNameLength) {
                spice::signalError("SPICE(DEVICENAMETOOLONG)",
                    "The error device name has " + std::to_string(name.size()) + " characters; at most "
                        + std::to_string(kDeviceNameLength) + " are allowed.");
                return;
            }
            errors.setDevice(name);
        });
}

SpiceBoolean failed_c(void)
{
    return ErrorSubsystem::instance().failed() ? SPICETRUE : SPICEFALSE;
}

void reset_c(void)
{
    ErrorSubsystem::instance().reset();
}

void getmsg_c(ConstSpiceChar* option, SpiceInt lenout, SpiceChar* msg)
{
    // The `||` stops at the first failed check, so the buffer is not examined when `option` is
    // rejected.
    if (!spice::checkInputString(option, "option", "getmsg_c")
        || !spice::checkOutputString(msg, lenout, "msg", "getmsg_c")) {
        return;
    }
    ErrorSubsystem& errors = ErrorSubsystem::instance();
    const std::string kind = spice::toUpper(spice::trim(option));
    if (kind == "SHORT") {
        spice::copyToOutput(errors.shortMessage(), lenout, msg);
    } else if (kind == "LONG") {
        spice::copyToOutput(errors.longMessage(), lenout, msg);
    } else if (kind == "EXPLAIN") {
        // The explanation is looked up from the current short message at each call.
        spice::copyToOutput(ErrorSubsystem::explanation(errors.shortMessage()), lenout, msg);
    } else {
        // On an unknown kind nothing is copied to `msg`.
        spice::signalError("SPICE(INVALIDMSGTYPE)",
            std::string("The message kind '") + option + "' is not one of SHORT, LONG and EXPLAIN.");
    }
}

void qcktrc_c(SpiceInt tracelen, SpiceChar* trace)
{
    // The checking helper takes the buffer before its length, the copying helper the length before
    // the buffer.
    if (spice::checkOutputString(trace, tracelen, "trace", "qcktrc_c")) {
        spice::copyToOutput(ErrorSubsystem::instance().traceback(), tracelen, trace);
    }
}

} // extern "C"
