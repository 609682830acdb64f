#pragma once

#include "tavril/scene/debug_log.h"

#include <string>
#include <vector>

namespace testsupport {

// Collects everything written through debugLog while it exists, then puts the
// previous sink back.
class DebugLogCapture {
public:
    DebugLogCapture();
    ~DebugLogCapture();
    DebugLogCapture(const DebugLogCapture&) = delete;
    DebugLogCapture& operator=(const DebugLogCapture&) = delete;

    // The text as one string, and each piece the sink received.
    std::string text() const;
    const std::vector<std::string>& pieces() const;
    // Messages, each a debugLog call (its text piece).
    std::vector<std::string> messages() const;
    void clear();

private:
    tavril::DebugLogSink m_previous;
};

} // namespace testsupport
