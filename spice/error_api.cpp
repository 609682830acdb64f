#include "SpiceUsr.h"

#include "spice/api_arguments.h"
#include "spice/error_subsystem.h"
#include "spice/text_utilities.h"

using spice::ErrorSubsystem;

namespace {

// Longest error device name (a file name) the toolkit keeps.
constexpr std::size_t kDeviceNameLength = 255;

enum class Operation { Get, Set, Invalid };

Operation parseOperation(const char* op, const char* routine)
{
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

} // namespace

extern "C" {

void erract_c(ConstSpiceChar* op, SpiceInt lenout, SpiceChar* action)
{
    spice::ModuleTrace trace("erract_c");
    if (!spice::checkInputString(op, "op", "erract_c")) {
        return;
    }
    ErrorSubsystem& errors = ErrorSubsystem::instance();
    switch (parseOperation(op, "erract_c")) {
    case Operation::Get:
        if (spice::checkOutputString(action, lenout, "action", "erract_c")) {
            spice::copyToOutput(ErrorSubsystem::actionName(errors.action()), lenout, action);
        }
        break;
    case Operation::Set: {
        if (!spice::checkInputString(action, "action", "erract_c")) {
            return;
        }
        spice::ErrorAction value;
        if (!ErrorSubsystem::parseAction(action, value)) {
            spice::signalError("SPICE(INVALIDACTION)",
                std::string("The error action '") + action
                    + "' is not one of ABORT, REPORT, RETURN, IGNORE and DEFAULT.");
            return;
        }
        errors.setAction(value);
        break;
    }
    case Operation::Invalid:
        break;
    }
}

void errprt_c(ConstSpiceChar* op, SpiceInt lenout, SpiceChar* list)
{
    spice::ModuleTrace trace("errprt_c");
    if (!spice::checkInputString(op, "op", "errprt_c")) {
        return;
    }
    ErrorSubsystem& errors = ErrorSubsystem::instance();
    switch (parseOperation(op, "errprt_c")) {
    case Operation::Get:
        if (spice::checkOutputString(list, lenout, "list", "errprt_c")) {
            spice::copyToOutput(errors.printList(), lenout, list);
        }
        break;
    case Operation::Set:
        if (!spice::checkInputString(list, "list", "errprt_c")) {
            return;
        }
        if (!errors.applyPrintList(list)) {
            spice::signalError("SPICE(INVALIDLISTITEM)",
                std::string("The message list '") + list
                    + "' holds a word other than SHORT, LONG, EXPLAIN, TRACEBACK, DEFAULT, ALL and NONE.");
        }
        break;
    case Operation::Invalid:
        break;
    }
}

void errdev_c(ConstSpiceChar* op, SpiceInt lenout, SpiceChar* device)
{
    spice::ModuleTrace trace("errdev_c");
    if (!spice::checkInputString(op, "op", "errdev_c")) {
        return;
    }
    ErrorSubsystem& errors = ErrorSubsystem::instance();
    switch (parseOperation(op, "errdev_c")) {
    case Operation::Get:
        if (spice::checkOutputString(device, lenout, "device", "errdev_c")) {
            spice::copyToOutput(errors.device(), lenout, device);
        }
        break;
    case Operation::Set: {
        if (!spice::checkInputString(device, "device", "errdev_c")) {
            return;
        }
        const std::string name = spice::trim(device);
        if (name.size() > kDeviceNameLength) {
            spice::signalError("SPICE(DEVICENAMETOOLONG)",
                "The error device name has " + std::to_string(name.size()) + " characters; at most "
                    + std::to_string(kDeviceNameLength) + " are allowed.");
            return;
        }
        errors.setDevice(name);
        break;
    }
    case Operation::Invalid:
        break;
    }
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
        spice::copyToOutput(ErrorSubsystem::explanation(errors.shortMessage()), lenout, msg);
    } else {
        spice::signalError("SPICE(INVALIDMSGTYPE)",
            std::string("The message kind '") + option + "' is not one of SHORT, LONG and EXPLAIN.");
    }
}

void qcktrc_c(SpiceInt tracelen, SpiceChar* trace)
{
    if (spice::checkOutputString(trace, tracelen, "trace", "qcktrc_c")) {
        spice::copyToOutput(ErrorSubsystem::instance().traceback(), tracelen, trace);
    }
}

} // extern "C"
