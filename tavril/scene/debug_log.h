#pragma once

namespace tavril {

// Receives each piece of diagnostic text: first the message, then "\n".
using DebugLogSink = void (*)(const char* text);

// Writes one printf-style diagnostic line to the current sink. The text is
// cut at 4094 characters; a line break follows it.
void debugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces the sink (null restores standard error) and returns the previous one.
DebugLogSink setDebugLogSink(DebugLogSink sink);

} // namespace tavril
