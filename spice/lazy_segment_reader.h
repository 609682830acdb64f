#pragma once

#include "spice/error_subsystem.h"

#include <memory>
#include <string>

namespace spice {

// The reader of one binary kernel segment, made from the segment's data on
// first use, so that a file with segments that cannot be read still loads.
// A segment whose reader cannot be made fails every later use with the
// error of the first, without reading its data or allocating again: a view
// asks for each body's state in every frame.
template <class Reader> class LazySegmentReader {
public:
    // The reader, made by `open` (a callable returning a std::unique_ptr to a
    // Reader, null after signalling an error) on the first call; null after
    // signalling an error.
    template <class Open> Reader* get(Open&& open)
    {
        if (m_failed) {
            signalError(m_shortMessage, m_longMessage);
            return nullptr;
        }
        if (!m_reader) {
            m_reader = open();
            if (!m_reader) {
                rememberFailure();
            }
        }
        return m_reader.get();
    }

private:
    void rememberFailure()
    {
        // An error that the toolkit's action did not hold is not repeated
        // later: the next use tries the data again.
        const ErrorSubsystem& errors = ErrorSubsystem::instance();
        if (errors.failed()) {
            m_failed = true;
            m_shortMessage = errors.shortMessage();
            m_longMessage = errors.longMessage();
        }
    }

    std::unique_ptr<Reader> m_reader;
    bool m_failed = false;
    std::string m_shortMessage;
    std::string m_longMessage;
};

} // namespace spice
