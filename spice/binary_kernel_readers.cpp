#include "spice/binary_kernel_readers.h"

#include "spice/kernel_registry.h"
#include "spice/spk_file.h"

namespace spice {

void installBinaryKernelReaders()
{
    static bool installed = false;
    if (installed) {
        return;
    }
    KernelRegistry::instance().setBinaryOpener(KernelKind::Spk, &SpkFile::open);
    installed = true;
}

} // namespace spice
