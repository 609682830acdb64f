#include "spice/kernel_pool.h"
#include "spice/text_kernel_parser.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

// Parses a text kernel from memory and puts what it assigns into the kernel
// pool, as loading it would, then takes it out again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr spice::KernelPool::Owner kOwner = 1;

    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    spice::TextKernelParser parser("fuzz input");
    parser.parse(input);

    spice::KernelPool& pool = spice::KernelPool::instance();
    for (const spice::TextKernelAssignment& assignment : parser.assignments()) {
        std::string shortMessage;
        std::string longMessage;
        if (!pool.assign(kOwner, assignment.name, assignment.op, assignment.values, shortMessage, longMessage)) {
            break;
        }
    }
    pool.removeOwner(kOwner);
    return 0;
}
