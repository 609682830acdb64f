#include "tavril/scene/debug_log.h"

#include <cstdarg>
#include <cstdio>

namespace tavril {

namespace {

void writeToStandardError(const char* text)
{
    std::fputs(text, stderr);
}

DebugLogSink currentSink = writeToStandardError;

// One byte short of the buffer, so at most 4094 characters and the terminating zero.
constexpr std::size_t kBufferSize = 4096;
constexpr std::size_t kFormatLimit = kBufferSize - 1;

} // namespace

void debugLog(const char* format, ...)
{
    char buffer[kBufferSize];
    va_list arguments;
    va_start(arguments, format);
    int written = std::vsnprintf(buffer, kFormatLimit, format, arguments);
    va_end(arguments);
    if (written < 0) {
        buffer[0] = '\0';
    }
    currentSink(buffer);
    currentSink("\n");
}

DebugLogSink setDebugLogSink(DebugLogSink sink)
{
    DebugLogSink previous = currentSink;
    currentSink = sink ? sink : writeToStandardError;
    return previous;
}

} // namespace tavril
