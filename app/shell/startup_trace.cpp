/*
 * Keeps one clock for the whole process and logs each step's time against it, in milliseconds to
 * one decimal.
 */
#include "app/shell/startup_trace.h"

#include <QElapsedTimer>

Q_LOGGING_CATEGORY(lcStartup, "orrelis.startup", QtInfoMsg)

namespace {

QElapsedTimer& startupClock()
{
    static QElapsedTimer clock;
    return clock;
}

} // namespace

void startStartupTrace()
{
    if (!startupClock().isValid()) {
        startupClock().start();
    }
}

double startupElapsedMs()
{
    // Counting nanoseconds keeps the fraction of a millisecond: 1,250,000 ns gives 1.25.
    return startupClock().isValid() ? double(startupClock().nsecsElapsed()) * 1e-6 : 0.0;
}

void traceStartupStep(const char* step)
{
    if (lcStartup().isDebugEnabled()) {
        qCDebug(lcStartup).noquote() << QString::number(startupElapsedMs(), 'f', 1).rightJustified(8) << "ms" << step;
    }
}
