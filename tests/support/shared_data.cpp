/*
 * Joins a relative path to the shared data root fixed at compile time and returns it if something
 * exists there; an error during that look-up counts as absent instead of throwing.
 */
#include "tests/support/shared_data.h"

#include <filesystem>
#include <system_error>

namespace testsupport {

std::string sharedDataPath(const std::string& relativePath)
{
    const std::string path = std::string(ORRELIS_SHARED_DATA_DIR) + "/" + relativePath;
    std::error_code error;
    return std::filesystem::exists(path, error) ? path : std::string();
}

} // namespace testsupport
