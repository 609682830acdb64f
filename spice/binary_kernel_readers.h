#pragma once

namespace spice {

// Gives the kernel registry the readers of the binary kernels this toolkit reads (SPK).
void installBinaryKernelReaders();

} // namespace spice
