/*
 * Redirects the debug log into one static list of strings through a sink function that has no
 * object to store into. Constructing a capture installs the sink and empties the list; destroying
 * it restores the previous sink and empties the list again. Captures alive together therefore
 * share their text.
 */
#include "tests/support/debug_log_capture.h"

namespace testsupport {

namespace {

std::vector<std::string>& capturedPieces()
{
    static std::vector<std::string> pieces;
    return pieces;
}

void capture(const char* text)
{
    capturedPieces().emplace_back(text);
}

} // namespace

DebugLogCapture::DebugLogCapture()
    : m_previous(tavril::setDebugLogSink(capture))
{
    capturedPieces().clear();
}

DebugLogCapture::~DebugLogCapture()
{
    tavril::setDebugLogSink(m_previous);
    capturedPieces().clear();
}

std::string DebugLogCapture::text() const
{
    std::string all;
    for (const std::string& piece : capturedPieces()) {
        all += piece;
    }
    return all;
}

const std::vector<std::string>& DebugLogCapture::pieces() const
{
    return capturedPieces();
}

std::vector<std::string> DebugLogCapture::messages() const
{
    // debugLog writes the message and then a lone "\n".
    std::vector<std::string> result;
    const auto& pieces = capturedPieces();
    // Pieces "a", "\n", "b", "\n" give the messages "a" and "b".
    for (std::size_t i = 0; i < pieces.size(); i += 2) {
        result.push_back(pieces[i]);
    }
    return result;
}

void DebugLogCapture::clear()
{
    capturedPieces().clear();
}

} // namespace testsupport
