#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace spice {

// Body names and NAIF integer codes: the built-in list, overridden by the
// kernel pool's NAIF_BODY_NAME and NAIF_BODY_CODE pairs. Within each, the
// latest pair wins; names compare without case, surrounding blanks or
// repeated inner blanks.
class BodyNameTable {
public:
    static BodyNameTable& instance();

    // False, after signalling an error, when the pool's pairs are not sound.
    bool codeForName(const std::string& name, int& code, bool& found);
    bool nameForCode(int code, std::string& name, bool& found);

private:
    BodyNameTable();
    bool refreshPoolPairs();

    std::unordered_map<std::string, int> m_builtInCodes;
    std::unordered_map<int, std::vector<std::string>> m_builtInNames;
    std::unordered_map<std::string, int> m_poolCodes;
    std::unordered_map<int, std::string> m_poolNames;
    std::uint64_t m_poolGeneration = ~std::uint64_t(0);
};

} // namespace spice
