/*
 * Resolves body names and codes by looking first at pairs copied from the kernel pool and then at
 * a built-in list. Both lookups begin by comparing the pool's generation number with the one last
 * copied, and the two pool maps are rebuilt only when it differs. Names are normalized before they
 * serve as keys, while the names handed back keep their spelling. A true return with found false
 * means an unknown body; a false return means the pool's pairs were rejected with an error.
 */
#include "spice/body_name_table.h"

#include "spice/error_subsystem.h"
#include "spice/kernel_pool.h"
#include "spice/text_utilities.h"

#include <cmath>
#include <limits>

namespace spice {

namespace {

struct BuiltInBody {
    int code;
    const char* name;
};

// The public list of NAIF body codes, in its order, generated from naif_ids.tsv.
const BuiltInBody kBuiltInBodies[] = {
#include "naif_body_codes.inc"
};

} // namespace

BodyNameTable& BodyNameTable::instance()
{
    // Allocated once and never deleted, so the table stays usable while other static objects are
    // destroyed at exit.
    static BodyNameTable* const table = new BodyNameTable;
    return *table;
}

BodyNameTable::BodyNameTable()
{
    for (const BuiltInBody& body : kBuiltInBodies) {
        // A repeated name keeps the code listed last, whereas a code collects all its names in
        // list order for nameForCode to walk from the back.
        m_builtInCodes[normalizeName(body.name)] = body.code;
        m_builtInNames[body.code].push_back(body.name);
    }
}

bool BodyNameTable::codeForName(const std::string& name, int& code, bool& found)
{
    found = false;
    if (!refreshPoolPairs()) {
        return false;
    }
    const std::string key = normalizeName(name);
    auto pool = m_poolCodes.find(key);
    if (pool != m_poolCodes.end()) {
        code = pool->second;
        found = true;
        return true;
    }
    auto builtIn = m_builtInCodes.find(key);
    if (builtIn != m_builtInCodes.end()) {
        code = builtIn->second;
        found = true;
    }
    return true;
}

bool BodyNameTable::nameForCode(int code, std::string& name, bool& found)
{
    found = false;
    if (!refreshPoolPairs()) {
        return false;
    }
    auto pool = m_poolNames.find(code);
    if (pool != m_poolNames.end()) {
        name = pool->second;
        found = true;
        return true;
    }
    auto builtIn = m_builtInNames.find(code);
    if (builtIn == m_builtInNames.end()) {
        return true;
    }
    // The latest built-in name that the pool has not given to another body.
    for (auto it = builtIn->second.rbegin(); it != builtIn->second.rend(); ++it) {
        // Returning a name that the pool gives to another code would break the round trip, since
        // codeForName would answer with that other code. If every name is masked, found stays
        // false.
        auto masked = m_poolCodes.find(normalizeName(*it));
        if (masked == m_poolCodes.end() || masked->second == code) {
            name = *it;
            found = true;
            break;
        }
    }
    return true;
}

bool BodyNameTable::refreshPoolPairs()
{
    const KernelPool& pool = KernelPool::instance();
    if (pool.generation() == m_poolGeneration) {
        return true;
    }
    // The generation is stored only once the maps are complete, so pairs that were rejected are
    // examined again at the next lookup.
    m_poolCodes.clear();
    m_poolNames.clear();
    const PoolValues* names = pool.find("NAIF_BODY_NAME");
    const PoolValues* codes = pool.find("NAIF_BODY_CODE");
    if (names == nullptr && codes == nullptr) {
        m_poolGeneration = pool.generation();
        return true;
    }
    if (names == nullptr || codes == nullptr) {
        signalError("SPICE(MISSINGKPV)",
            std::string("The kernel pool holds ")
                + (names ? "NAIF_BODY_NAME but not NAIF_BODY_CODE" : "NAIF_BODY_CODE but not NAIF_BODY_NAME")
                + "; body names and codes are defined in pairs.");
        return false;
    }
    if (names->numeric || !codes->numeric) {
        signalError("SPICE(BADVARIABLETYPE)",
            "NAIF_BODY_NAME must hold strings and NAIF_BODY_CODE numbers; the kernel pool holds them otherwise.");
        return false;
    }
    if (names->size() != codes->size()) {
        signalError("SPICE(BADDIMENSIONS)",
            "The kernel pool holds " + std::to_string(names->size()) + " values of NAIF_BODY_NAME but "
                + std::to_string(codes->size()) + " of NAIF_BODY_CODE; they must pair up.");
        return false;
    }
    for (std::size_t i = 0; i < names->size(); ++i) {
        const double value = std::round(codes->numbers[i]);
        // The negated test also rejects NaN, which fails both comparisons. The cast below is
        // defined only for values inside this range.
        if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())) {
            signalError("SPICE(NOTANINTEGER)",
                "The value " + formatDouble(codes->numbers[i]) + " of NAIF_BODY_CODE is not a 32-bit integer code.");
            return false;
        }
        // Later pairs win over earlier ones.
        m_poolCodes[normalizeName(names->strings[i])] = static_cast<int>(std::round(codes->numbers[i]));
    }
    // A code's name is the latest pair's whose name still means that code.
    for (std::size_t i = 0; i < names->size(); ++i) {
        const int code = static_cast<int>(std::round(codes->numbers[i]));
        // This needs a second pass because a later pair can take a name away. With the pairs (B,
        // 1), (A, 1), (A, 2), name A ends up meaning 2, so code 1 is named B although A came later
        // for it.
        if (m_poolCodes[normalizeName(names->strings[i])] == code) {
            m_poolNames[code] = trim(names->strings[i]);
        }
    }
    m_poolGeneration = pool.generation();
    return true;
}

} // namespace spice
