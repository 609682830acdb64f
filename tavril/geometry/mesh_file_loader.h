#pragma once

#include <string>

namespace tavril {

// The text after the path's last "." (directories included), ASCII
// lower-cased; empty without a ".".
std::string meshFileExtension(const std::string& path);

// The path up to and including its last "/", else its last "\", else empty.
std::string meshFileDirectory(const std::string& path);

} // namespace tavril
