#include "tests/support/shared_data.h"

#include <sys/stat.h>

namespace testsupport {

std::string sharedDataPath(const std::string& relativePath)
{
    const std::string path = std::string(ORRELIS_SHARED_DATA_DIR) + "/" + relativePath;
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? path : std::string();
}

} // namespace testsupport
