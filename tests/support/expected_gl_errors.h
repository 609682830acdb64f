#pragma once

#include <string>
#include <vector>

namespace testsupport {

// While it exists, GL errors are collected instead of failing the test: for
// tests of the paths that handle them. Errors still pending in GL when it
// ends are dropped.
class ExpectedGLErrors {
public:
    ExpectedGLErrors();
    ~ExpectedGLErrors();
    ExpectedGLErrors(const ExpectedGLErrors&) = delete;
    ExpectedGLErrors& operator=(const ExpectedGLErrors&) = delete;

    // The driver's messages for the errors seen so far.
    const std::vector<std::string>& messages() const { return m_messages; }

    // The innermost open scope, or null.
    static ExpectedGLErrors* active();
    void record(const std::string& message) { m_messages.push_back(message); }

private:
    ExpectedGLErrors* m_outer;
    std::vector<std::string> m_messages;
};

} // namespace testsupport
