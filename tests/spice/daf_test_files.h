#pragma once

#include "spice/daf_file.h"
#include "spice/kernel_file_identity.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace testsupport {

// A file's whole contents (empty when it cannot be read).
inline std::string readFileBytes(const std::string& path)
{
    std::ifstream input(path, std::ios::binary);
    std::stringstream bytes;
    bytes << input.rdbuf();
    return bytes.str();
}

// A DAF opened for reading its arrays directly; null after a toolkit error.
inline std::unique_ptr<spice::DafFile> openDafFile(const std::string& path)
{
    const std::string head = readFileBytes(path).substr(0, 1024);
    return spice::DafFile::open(
        path, spice::identifyKernelFile(reinterpret_cast<const unsigned char*>(head.data()), head.size()));
}

} // namespace testsupport
