/*
 * Passes error settings to the SPICE toolkit and keeps a record of its failures for the rest of
 * the program. One shared object holds a capped text log, a failure flag and the names of failed
 * bodies and frames. Reports are read from the toolkit's current error state, so they must be
 * taken before that state is reset. Nested watches note the first failed frame within their own
 * lifetime, whether or not recording is enabled.
 */
#include "app/ephemeris/spice_error.h"

#include "SpiceUsr.h"

#include <QBuffer>

namespace {

// Room the toolkit is given for a setting, and for each part of a report.
constexpr int kSettingLength = 50;
constexpr int kShortMessageLength = 64;
constexpr int kLongMessageLength = 1024;
constexpr int kTracebackLength = 512;
// The toolkit's long messages hold up to 1840 characters.
constexpr int kFullLongMessageLength = 1841;

const char kReportRule[] = "================================================================================\n\n";

// The toolkit's SET calls take a writable string; a literal is not one.
void setToolkitSetting(void (*call)(ConstSpiceChar*, SpiceInt, SpiceChar*), const QByteArray& value)
{
    // data() detaches this copy from the caller's array, so the toolkit gets its own writable
    // buffer.
    QByteArray writable = value;
    call("SET", kSettingLength, writable.data());
    // A refused setting would leave the toolkit in its failed state, and a later failed_c would
    // take it for a failed computation.
    if (failed_c()) {
        reset_c();
    }
}

} // namespace

SpiceError* SpiceError::instance()
{
    static SpiceError* const error = new SpiceError;
    return error;
}

SpiceError::SpiceError()
    : m_log(new QBuffer(this))
{
}

void SpiceError::setErrorAction(int code)
{
    const char* value = "DEFAULT";
    switch (code) {
    case 1:
        value = "ABORT";
        break;
    case 2:
        value = "REPORT";
        break;
    case 3:
    case 4:
        value = "RETURN";
        break;
    default:
        break;
    }
    setToolkitSetting(erract_c, value);
}

void SpiceError::setErrorPrint(int code)
{
    static const char* const values[] = { "SHORT", "EXPLAIN", "LONG", "TRACEBACK", "ALL", "NONE" };
    setToolkitSetting(errprt_c, code >= 0 && code <= 5 ? values[code] : "DEFAULT");
}

void SpiceError::setErrorDevice(const QString& name)
{
    m_deviceName = name;
    setToolkitSetting(errdev_c, name.toLatin1());
}

QIODevice* SpiceError::log() const
{
    return m_log;
}

// Call only after a failure: it does not ask failed_c itself, and it leaves the toolkit's error
// state for the caller to reset.
void SpiceError::checkError()
{
    if (!m_enabled) {
        return;
    }
    m_failed = true;
    // With a limit of 3, the fourth failure still sets the flag and raises the count, but writes
    // and signals nothing until clearLog restarts the count.
    const bool logged = m_reportCount < m_maxReports;
    if (logged) {
        appendReport();
    }
    // Counted before the signal: its listeners enable the log's menu entry by the count.
    ++m_reportCount;
    if (logged) {
        emit errorLogChanged();
    }
}

// Watches form a stack linked through m_outer, so they must be destroyed in the reverse order of
// their construction.
SpiceError::FailureWatch::FailureWatch()
    : m_outer(SpiceError::instance()->m_watch)
{
    SpiceError::instance()->m_watch = this;
}

SpiceError::FailureWatch::~FailureWatch()
{
    SpiceError::instance()->m_watch = m_outer;
}

void SpiceError::addFailedBody(const QString& name)
{
    if (m_enabled) {
        m_failedBodies.append(name);
    }
}

QString SpiceError::toolkitMessage()
{
    if (!failed_c()) {
        return QString();
    }
    char message[kFullLongMessageLength] = "";
    getmsg_c("LONG", sizeof message, message);
    if (message[0] == '\0') {
        getmsg_c("SHORT", sizeof message, message);
    }
    return QString::fromLatin1(message).simplified();
}

void SpiceError::addFailedFrame(const QString& name)
{
    // Each open watch, not just the innermost, keeps its first failure; later ones leave its frame
    // and reason alone.
    for (FailureWatch* watch = m_watch; watch; watch = watch->m_outer) {
        if (!watch->m_frameFailed) {
            watch->m_frameFailed = true;
            watch->m_frame = name;
            watch->m_reason = toolkitMessage();
        }
    }
    if (m_enabled) {
        m_failedFrames.append(name);
    }
}

void SpiceError::clearLog()
{
    // Opening with Truncate is what empties the buffer.
    m_log->open(QIODevice::WriteOnly | QIODevice::Truncate);
    m_log->close();
    m_reportCount = 0;
    emit errorLogChanged();
}

// Leaves the log and its report count alone; clearLog resets those.
void SpiceError::clearFailures()
{
    m_failed = false;
    m_failedBodies.clear();
    m_failedFrames.clear();
}

void SpiceError::appendReport()
{
    char shortMessage[kShortMessageLength] = "";
    char longMessage[kLongMessageLength] = "";
    char traceback[kTracebackLength] = "";
    getmsg_c("short", kShortMessageLength, shortMessage);
    getmsg_c("long", kLongMessageLength, longMessage);
    qcktrc_c(kTracebackLength, traceback);

    QByteArray report = kReportRule;
    report += shortMessage;
    report += "\n\n";
    report += longMessage;
    report += "\n\n";
    report += traceback;
    report += "\n\n";
    report += kReportRule;

    m_log->open(QIODevice::WriteOnly | QIODevice::Append);
    m_log->write(report);
    m_log->close();
}
