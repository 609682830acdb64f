#pragma once

#include "tavril/scene/trajectory.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace fuzzsupport {

// Writes the input to this process's scratch file, replacing what it held,
// and returns the file's path: for readers that take a file name.
QString writeInputFile(const std::uint8_t* data, std::size_t size);

// Discards Qt's messages and the library's debug log, which readers fill on
// every refused input.
void silenceDiagnostics();

// Evaluates a trajectory that a reader returned at the given times, so that
// data the reader let through is used as the program would use it.
void exerciseTrajectory(const tavril::Trajectory& trajectory, std::initializer_list<double> times);

} // namespace fuzzsupport
