/*
 * Shared plumbing of the targets: one scratch file for readers that take a path, handlers that
 * swallow log output, and an evaluator that puts results in a volatile so that the work is not
 * optimised away.
 */
#include "fuzz/fuzz_support.h"

#include "tavril/scene/debug_log.h"

#include <QTemporaryFile>
#include <QtGlobal>

namespace fuzzsupport {

namespace {

QTemporaryFile& scratchFile()
{
    // Never destroyed: a fuzzer may leave through exit() from any thread of control.
    static QTemporaryFile* const file = [] {
        auto* created = new QTemporaryFile;
        if (!created->open()) {
            qFatal("Cannot create the scratch file for fuzz inputs");
        }
        return created;
    }();
    return *file;
}

void discardMessage(QtMsgType, const QMessageLogContext&, const QString&)
{
}

void discardDebugLog(const char*)
{
}

} // namespace

QString writeInputFile(const std::uint8_t* data, std::size_t size)
{
    QTemporaryFile& file = scratchFile();
    const auto length = static_cast<qint64>(size);
    // Truncating does not move the write position, hence the seek; without it a shorter input
    // would follow a gap of zeros. The flush lets a reader that opens the path see all bytes.
    if (!file.resize(0) || !file.seek(0) || file.write(reinterpret_cast<const char*>(data), length) != length
        || !file.flush()) {
        qFatal("Cannot write a fuzz input to %s", qPrintable(file.fileName()));
    }
    return file.fileName();
}

void silenceDiagnostics()
{
    qInstallMessageHandler(discardMessage);
    tavril::setDebugLogSink(discardDebugLog);
}

void exerciseTrajectory(const tavril::Trajectory& trajectory, std::initializer_list<double> times)
{
    volatile double sink = trajectory.boundingSphereRadius();
    for (double t : times) {
        const tavril::StateVector state = trajectory.state(t);
        sink = state.position.x() + state.velocity.z();
    }
    static_cast<void>(sink);
}

} // namespace fuzzsupport
