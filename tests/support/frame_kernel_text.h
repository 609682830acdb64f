#pragma once

#include <string>

namespace testsupport {

// Assignments of a frame kernel's data part that define a fixed-offset frame
// fixed to `relative`: its name, code, class and class ID, and its rotation,
// the identity as a MATRIX unless `rotation` gives the frame's other
// TKFRAME_<code>_ lines itself (SPEC and what it names, or less).
std::string fixedOffsetFrame(
    const std::string& name, int code, const std::string& relative, const std::string& rotation = std::string());

// A chain of `length` such frames <prefix>_1 .. <prefix>_<length>, of codes
// firstCode + 1 onwards, each fixed to the next and the last to `top`.
std::string fixedOffsetChain(const std::string& prefix, int firstCode, int length, const std::string& top);

} // namespace testsupport
