/*
 * Assembles frame definitions as plain text; the chain builder calls the single-frame one once per
 * link.
 */
#include "tests/support/frame_kernel_text.h"

namespace testsupport {

// The code doubles as class ID. A given rotation is appended as it stands and must bring its own
// line ends.
std::string fixedOffsetFrame(const std::string& name, int code, const std::string& relative, const std::string& rotation)
{
    const std::string id = std::to_string(code);
    const std::string variable = "TKFRAME_" + id + "_";
    return "FRAME_" + name + " = " + id + "\nFRAME_" + id + "_NAME = '" + name + "'\nFRAME_" + id
        + "_CLASS = 4\nFRAME_" + id + "_CLASS_ID = " + id + "\n" + variable + "RELATIVE = '" + relative + "'\n"
        + (rotation.empty() ? variable + "SPEC = 'MATRIX'\n" + variable + "MATRIX = ( 1 0 0 0 1 0 0 0 1 )\n" : rotation);
}

std::string fixedOffsetChain(const std::string& prefix, int firstCode, int length, const std::string& top)
{
    std::string text;
    for (int i = 1; i <= length; ++i) {
        // With prefix A, firstCode 100 and length 2, A_1 (101) refers to A_2, and A_2 (102) to
        // top.
        const std::string next = i == length ? top : prefix + "_" + std::to_string(i + 1);
        text += fixedOffsetFrame(prefix + "_" + std::to_string(i), firstCode + i, next);
    }
    return text;
}

} // namespace testsupport
