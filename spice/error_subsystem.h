#pragma once

#include <string>
#include <vector>

namespace spice {

// What the toolkit does when an error is signalled.
enum class ErrorAction { Abort, Report, Return, Ignore, Default };

// The toolkit's error state, shared by every routine: the status flag, the
// short and long messages, the traceback of checked-in routines, and the
// action, message selection and output device that decide what a signal does.
class ErrorSubsystem {
public:
    static ErrorSubsystem& instance();

    // True once an error was signalled, until reset.
    bool failed() const { return m_failed; }
    // True when routines must return on entry: an error is set and the action is RETURN.
    bool mustReturn() const { return m_failed && m_action == ErrorAction::Return; }

    // Sets the long message of the next error (ignored while a RETURN-mode error is held).
    void setLongMessage(const std::string& text);
    // Signals an error: stores the short message, holds the traceback in RETURN
    // mode, writes the selected messages to the device and stops the program in
    // ABORT and DEFAULT modes.
    void signal(const std::string& shortMessage);
    void reset();

    std::string shortMessage() const { return m_shortMessage; }
    std::string longMessage() const { return m_longMessage; }
    // The toolkit's one-line explanation of a short message, blank when it has none.
    static std::string explanation(const std::string& shortMessage);
    // "outer --> inner", frozen at the error while routines must return.
    std::string traceback() const;

    void checkIn(const char* module);
    void checkOut(const char* module);

    ErrorAction action() const { return m_action; }
    void setAction(ErrorAction action) { m_action = action; }
    static const char* actionName(ErrorAction action);
    // Parses an action name (case and surrounding blanks ignored).
    static bool parseAction(const std::string& text, ErrorAction& action);

    // Adds the messages of a list such as "NONE, SHORT, TRACEBACK"; false, and
    // nothing changed, when a word is not a message kind.
    bool applyPrintList(const std::string& list);
    // The selected message kinds, e.g. "SHORT, LONG, EXPLAIN, TRACEBACK, DEFAULT".
    std::string printList() const;

    const std::string& device() const { return m_device; }
    void setDevice(const std::string& device) { m_device = device; }

private:
    ErrorSubsystem() = default;
    void writeReport() const;

    enum PrintItem : unsigned {
        PrintShort = 1,
        PrintLong = 2,
        PrintExplain = 4,
        PrintTraceback = 8,
        PrintDefault = 16
    };

    bool m_failed = false;
    ErrorAction m_action = ErrorAction::Default;
    unsigned m_print = PrintShort | PrintLong | PrintExplain | PrintTraceback | PrintDefault;
    std::string m_device = "SCREEN";
    std::string m_shortMessage;
    std::string m_longMessage;
    std::vector<std::string> m_trace;
    int m_traceDepth = 0;
    std::vector<std::string> m_frozenTrace;
};

// Checks a routine in for the traceback and out again when it goes out of scope.
class ModuleTrace {
public:
    explicit ModuleTrace(const char* module)
        : m_module(module)
    {
        ErrorSubsystem::instance().checkIn(module);
    }
    ~ModuleTrace() { ErrorSubsystem::instance().checkOut(m_module); }
    ModuleTrace(const ModuleTrace&) = delete;
    ModuleTrace& operator=(const ModuleTrace&) = delete;

private:
    const char* m_module;
};

// True when the calling routine must return at once (RETURN mode after an error).
inline bool returnOnEntry()
{
    return ErrorSubsystem::instance().mustReturn();
}

// Sets the long message and signals the short one.
void signalError(const std::string& shortMessage, const std::string& longMessage);

} // namespace spice
