#pragma once

namespace spice {

// Gives the kernel registry the readers of the binary kernels this toolkit reads (SPK, CK and binary PCK).
void installBinaryKernelReaders();

} // namespace spice
