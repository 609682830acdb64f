#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

constexpr std::uint32_t kDxt1 = 0x31545844;
constexpr std::uint32_t kDxt5 = 0x35545844;

struct DdsHeader {
    std::uint32_t magic = 0x20534444;
    std::uint32_t width = 4;
    std::uint32_t height = 4;
    std::uint32_t mipMapCount = 1;
    std::uint32_t fourCc = kDxt1;
    bool bigEndian = false;
};

// A DDS file: the 128-byte header, its words in the chosen byte order, then the data as given.
std::vector<std::uint8_t> ddsFile(const DdsHeader& header, const std::vector<std::uint8_t>& data);

} // namespace testsupport
