/*
 * Tries two driver directories in turn and stops at the first library that loads.
 */
#include "tests/support/software_driver.h"

#include <dlfcn.h>

#include <string>

namespace testsupport {

bool keepSoftwareDriverLoaded()
{
    for (const char* directory : { "/usr/lib/x86_64-linux-gnu/dri", "/usr/lib/dri" }) {
        const std::string path = std::string(directory) + "/swrast_dri.so";
        // The handle can be dropped because RTLD_NODELETE keeps the library mapped whatever closes
        // follow.
        if (dlopen(path.c_str(), RTLD_LAZY | RTLD_NODELETE)) {
            return true;
        }
    }
    return false;
}

} // namespace testsupport
