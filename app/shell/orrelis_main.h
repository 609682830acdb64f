#pragma once

#include <QString>

#include <functional>

class Orrelis;

// The program: prepares the application, makes the data directory beside the
// program current, builds the main window and runs the event loop. The program
// directory defaults to the executable's; catalog names on the command line
// are found from the directory that was current when it was called. Without a
// data directory the "Missing data" prompt is shown and the result is 1, with
// no window made; otherwise it is the event loop's exit code. The started
// function, when given, gets the initialised window before a file-open URL
// that arrived during start-up is applied and the event loop runs.
int orrelisMain(int& argc, char** argv, const QString& programDirectory = QString(),
    const std::function<void(Orrelis&)>& started = {});
