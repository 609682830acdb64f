#include "tests/support/dds_file.h"

namespace testsupport {

std::vector<std::uint8_t> ddsFile(const DdsHeader& header, const std::vector<std::uint8_t>& data)
{
    std::uint32_t words[32] = {};
    words[0] = header.magic;
    words[1] = 124; // header size
    words[2] = 0x000A1007; // caps, height, width, pixel format, mip map count, linear size
    words[3] = header.height;
    words[4] = header.width;
    words[7] = header.mipMapCount;
    words[19] = 32; // pixel format size
    words[20] = 0x4; // pixel format holds a FourCC
    words[21] = header.fourCc;
    words[27] = 0x401008; // complex, texture, mip map
    std::vector<std::uint8_t> file;
    for (std::uint32_t word : words) {
        for (int k = 0; k < 4; ++k) {
            const int shift = header.bigEndian ? 24 - 8 * k : 8 * k;
            file.push_back(static_cast<std::uint8_t>(word >> shift));
        }
    }
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

} // namespace testsupport
