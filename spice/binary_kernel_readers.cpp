/*
 * Hands the kernel registry the functions that open SPK, CK and PCK files; calls after the first
 * completed one do nothing.
 */
#include "spice/binary_kernel_readers.h"

#include "spice/ck_file.h"
#include "spice/kernel_registry.h"
#include "spice/pck_file.h"
#include "spice/spk_file.h"

namespace spice {

void installBinaryKernelReaders()
{
    static bool installed = false;
    if (installed) {
        return;
    }
    KernelRegistry::instance().setBinaryOpener(KernelKind::Spk, &SpkFile::open);
    KernelRegistry::instance().setBinaryOpener(KernelKind::Ck, &CkFile::open);
    KernelRegistry::instance().setBinaryOpener(KernelKind::Pck, &PckFile::open);
    // Set last, so a call ended early by an exception is repeated in full.
    installed = true;
}

} // namespace spice
