#include "fuzz/fuzz_support.h"

#include "SpiceUsr.h"

#include <string>

// Loads the input as a kernel and unloads it again. Inputs that are no DAF
// reach the text kernel path, meta-kernels included.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        fuzzsupport::silenceDiagnostics();
        erract_c("SET", 0, const_cast<SpiceChar*>("RETURN"));
        errdev_c("SET", 0, const_cast<SpiceChar*>("NULL"));
        return true;
    }();
    static_cast<void>(quiet);

    const std::string path = fuzzsupport::writeInputFile(data, size).toStdString();
    furnsh_c(path.c_str());
    if (failed_c()) {
        reset_c();
    }
    unload_c(path.c_str());
    if (failed_c()) {
        reset_c();
    }
    return 0;
}
