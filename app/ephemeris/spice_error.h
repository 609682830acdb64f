#pragma once

#include <QObject>
#include <QStringList>

class QBuffer;
class QIODevice;

// The process's record of SPICE toolkit failures: an in-memory log of at most
// 100 reports (short message, long message and traceback), the count of
// failures since the log was last cleared, and the names of the bodies and
// frames whose queries failed. Callers test failed_c() after each toolkit call
// and, on failure, call checkError() before reset_c() while the toolkit's
// messages are still there.
class SpiceError : public QObject {
    Q_OBJECT

public:
    // Output lengths, terminator included, for names the toolkit returns:
    // frame names have up to 32 characters and body names up to 36.
    static constexpr int FrameNameLength = 33;
    static constexpr int BodyNameLength = 37;

    static SpiceError* instance();

    // Notes the first frame whose query fails while it lives, whether
    // capture is enabled or not, so that a caller can tell a result that
    // rests on axes the toolkit could not turn from a sound one (a failed
    // trajectory gives no position, which tells itself). Watches nest: each
    // one sees the failures within it. GUI thread.
    class FailureWatch {
    public:
        FailureWatch();
        ~FailureWatch();
        FailureWatch(const FailureWatch&) = delete;
        FailureWatch& operator=(const FailureWatch&) = delete;

        bool frameFailed() const { return m_frameFailed; }
        // The name the failure recorded; empty until one failed.
        const QString& failedFrame() const { return m_frame; }
        // Why it failed: the toolkit's message as toolkitMessage() gives it.
        const QString& failureReason() const { return m_reason; }

    private:
        friend class SpiceError;
        FailureWatch* m_outer;
        bool m_frameFailed = false;
        QString m_frame;
        QString m_reason;
    };

    // The toolkit's message for the failure it has signalled, for a person to
    // read: the long message with its line breaks and runs of blanks made
    // single blanks, or the short one where there is no long one; empty when
    // nothing has failed. Call it before reset_c().
    static QString toolkitMessage();

    // 1 ABORT, 2 REPORT, 3 and 4 RETURN, anything else DEFAULT.
    void setErrorAction(int code);
    // 0 SHORT, 1 EXPLAIN, 2 LONG, 3 TRACEBACK, 4 ALL, 5 NONE, anything else DEFAULT.
    void setErrorPrint(int code);
    void setErrorDevice(const QString& name);
    QString errorDevice() const { return m_deviceName; }

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    bool hasFailed() const { return m_failed; }
    QStringList failedBodies() const { return m_failedBodies; }
    QStringList failedFrames() const { return m_failedFrames; }
    int reportCount() const { return m_reportCount; }
    // The log text; open for writing only while a report is appended or the log cleared.
    QIODevice* log() const;

    // Records the toolkit's current failure (while capture is enabled).
    void checkError();
    void addFailedBody(const QString& name);
    // Also tells the open watches, with the toolkit's message of the failure.
    void addFailedFrame(const QString& name);
    // Empties the log and sets the report count to 0; failures and names stay.
    void clearLog();
    // Forgets the failure flag and both name lists, once they have been shown.
    void clearFailures();

signals:
    void errorLogChanged();

private:
    SpiceError();
    void appendReport();

    bool m_failed = false;
    // The innermost open watch.
    FailureWatch* m_watch = nullptr;
    bool m_enabled = true;
    QString m_deviceName;
    QStringList m_failedBodies;
    QStringList m_failedFrames;
    int m_reportCount = 0;
    int m_maxReports = 100;
    QBuffer* m_log;
};
