#pragma once

#include <QLoggingCategory>

// Start-up trace: with QT_LOGGING_RULES="orrelis.startup.debug=true" each
// step of opening the program prints the milliseconds since the program
// started, so a slow step shows.
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

// Starts the clock; the first call wins.
void startStartupTrace();

// Milliseconds since startStartupTrace, 0 before it.
double startupElapsedMs();

// Prints one step with its time when the category is enabled.
void traceStartupStep(const char* step);
