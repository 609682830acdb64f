#pragma once

#include <string>

namespace testsupport {

// Path of a file or folder in the shared data beside the repository
// (../shared/data), or an empty string when it is not there; tests that need
// it skip with a message.
std::string sharedDataPath(const std::string& relativePath);

} // namespace testsupport
