/*
 * Converts between spacecraft clock ticks and ephemeris time with a table of straight-line pieces
 * built from kernel pool variables. A lookup by clock ID goes through a process-wide cache that is
 * emptied whenever the pool's generation changes; on a miss the variables are read, checked and
 * turned into records sorted by both ticks and time. The two conversions then pick a record by
 * binary search and follow its line. They do no checking of their own and rely on what was
 * established when the clock was read. The cache has no lock.
 */
#include "spice/spacecraft_clock.h"

#include "spice/kernel_pool.h"
#include "spice/pool_lookup.h"
#include "spice/text_utilities.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace spice {

namespace {

// The toolkit's limit on the fields of a type 1 clock.
constexpr int kMaxFields = 10;
constexpr int kTdb = 1;
constexpr int kTdt = 2;

// A Missing result is kept too, with its reason, so a clock that is undefined or unsound is not
// examined again until the pool changes. Failed results are not stored.
struct CacheEntry {
    LinkStatus status = LinkStatus::Missing;
    MissingLink missing;
    std::unique_ptr<SpacecraftClock> clock;
};

} // namespace

LinkStatus SpacecraftClock::find(int clockId, const SpacecraftClock*& clock, MissingLink& missing)
{
    // Allocated once and never deleted, so it is still there for code that runs while static
    // objects are destroyed.
    static auto* const cache = new std::unordered_map<int, CacheEntry>;
    static std::uint64_t poolGeneration = ~std::uint64_t(0);
    const std::uint64_t generation = KernelPool::instance().generation();
    // A clock may depend on several pool variables, leapseconds included, so a change to the pool
    // drops all of them. Clock pointers handed out earlier dangle from here on.
    if (generation != poolGeneration) {
        cache->clear();
        poolGeneration = generation;
    }
    auto found = cache->find(clockId);
    if (found == cache->end()) {
        CacheEntry entry;
        entry.status = read(clockId, entry.clock, entry.missing);
        if (entry.status == LinkStatus::Failed) {
            // A damaged leapseconds kernel: signalled now, read again next time.
            return LinkStatus::Failed;
        }
        found = cache->emplace(clockId, std::move(entry)).first;
    }
    // Null when the status is Missing, because read() hands over a clock only on success.
    clock = found->second.clock.get();
    missing = found->second.missing;
    return found->second.status;
}

LinkStatus SpacecraftClock::read(int clockId, std::unique_ptr<SpacecraftClock>& clock, MissingLink& missing)
{
    // Clock -82 gives the suffix "_82". The ID is widened before its sign is turned, since
    // negating the smallest int would overflow.
    const std::string suffix = "_" + std::to_string(-static_cast<long long>(clockId));
    const std::string described = "The spacecraft clock " + std::to_string(clockId);
    auto fail = [&](const char* shortMessage, const std::string& reason) {
        missing = { shortMessage, described + " " + reason };
        return LinkStatus::Missing;
    };
    int type = 0;
    if (!poolHas("SCLK_DATA_TYPE" + suffix)) {
        return fail("SPICE(KERNELVARNOTFOUND)",
            "is not defined: SCLK_DATA_TYPE" + suffix + " is not in the kernel pool (load its SCLK kernel).");
    }
    if (!poolInteger("SCLK_DATA_TYPE" + suffix, type) || type != 1) {
        return fail("SPICE(NOTSUPPORTED)", "is not of type 1, the only type of spacecraft clock this program reads.");
    }
    int fields = 0;
    std::vector<double> moduli;
    std::vector<double> coefficients;
    if (!poolInteger("SCLK01_N_FIELDS" + suffix, fields) || fields < 1 || fields > kMaxFields) {
        return fail("SPICE(INVALIDSCLKDATA)",
            "has no SCLK01_N_FIELDS" + suffix + " from 1 to " + std::to_string(kMaxFields) + ".");
    }
    if (!poolNumbers("SCLK01_MODULI" + suffix, moduli) || moduli.size() != static_cast<std::size_t>(fields)) {
        return fail("SPICE(INVALIDSCLKDATA)",
            "needs SCLK01_MODULI" + suffix + " with one modulus for each of its " + std::to_string(fields)
                + " fields.");
    }
    // The loop starts at the second field because the rates are given per count of the first,
    // whose own modulus does not enter the product. Moduli of 1000, 60 and 10 make 600 ticks per
    // count.
    double ticksPerCount = 1.0;
    for (std::size_t i = 1; i < moduli.size(); ++i) {
        // Written as a negated comparison so that a NaN modulus is refused as well.
        if (!(moduli[i] >= 1.0) || std::floor(moduli[i]) != moduli[i]) {
            return fail("SPICE(INVALIDSCLKDATA)",
                "has the modulus " + formatDouble(moduli[i]) + " in SCLK01_MODULI" + suffix
                    + "; moduli are whole numbers from 1.");
        }
        ticksPerCount *= moduli[i];
    }
    // The limit is 2 to the power 53. An infinite modulus equals its own floor and passes the
    // loop, but its product stops here.
    if (!(ticksPerCount < 9007199254740992.0)) {
        return fail(
            "SPICE(INVALIDSCLKDATA)", "has more ticks per count of its first field than doubles count exactly.");
    }
    if (!poolNumbers("SCLK01_COEFFICIENTS" + suffix, coefficients) || coefficients.empty()
        || coefficients.size() % 3 != 0) {
        return fail("SPICE(INVALIDSCLKDATA)",
            "needs SCLK01_COEFFICIENTS" + suffix + " as triples of ticks, parallel time and rate.");
    }
    int timeSystem = kTdb;
    if (poolHas("SCLK01_TIME_SYSTEM" + suffix)
        && (!poolInteger("SCLK01_TIME_SYSTEM" + suffix, timeSystem) || (timeSystem != kTdb && timeSystem != kTdt))) {
        return fail("SPICE(INVALIDSCLKDATA)", "has a SCLK01_TIME_SYSTEM" + suffix + " other than 1 (TDB) and 2 (TDT).");
    }

    std::unique_ptr<SpacecraftClock> result(new SpacecraftClock);
    result->m_terrestrial = timeSystem == kTdt;
    for (std::size_t i = 0; i < coefficients.size(); i += 3) {
        // The kernel's rate is per count and the records hold it per tick: 1 second per count at
        // 256 ticks per count becomes 0.00390625.
        const Record record { coefficients[i], coefficients[i + 1], coefficients[i + 2] / ticksPerCount };
        // Tested after the division, so a rate that underflows to 0 is caught too. ticksFromEt()
        // divides by it.
        if (!std::isfinite(record.ticks) || !std::isfinite(record.parallelTime) || !std::isfinite(record.rate)
            || record.rate == 0.0) {
            return fail("SPICE(INVALIDSCLKDATA)",
                "has a record of SCLK01_COEFFICIENTS" + suffix + " that is not finite or has the rate 0.");
        }
        // Ticks and times must both increase because etFromTicks() searches the records by the one
        // and ticksFromEt() by the other.
        if (!result->m_records.empty()
            && (!(record.ticks > result->m_records.back().ticks)
                || !(record.parallelTime > result->m_records.back().parallelTime))) {
            return fail("SPICE(INVALIDSCLKDATA)",
                "has SCLK01_COEFFICIENTS" + suffix + " whose ticks or times do not increase from record to record.");
        }
        result->m_records.push_back(record);
    }
    // Only a TDT clock needs the leapseconds constants. Their absence is a Missing link with a
    // reason, whereas constants that are present but do not load end in Failed, which find() does
    // not cache.
    if (result->m_terrestrial) {
        if (!poolHas("DELTET/DELTA_T_A")) {
            return fail("SPICE(MISSINGTIMEINFO)",
                "runs in TDT, which needs a leapseconds kernel to turn into TDB; none is loaded.");
        }
        if (!result->m_timeSystems.load()) {
            return LinkStatus::Failed;
        }
    }
    clock = std::move(result);
    return LinkStatus::Linked;
}

double SpacecraftClock::etFromTicks(double ticks) const
{
    // The last record at or before the ticks; before the first one, the first.
    auto after = std::upper_bound(m_records.begin(), m_records.end(), ticks,
        [](double value, const Record& record) { return value < record.ticks; });
    // The search stops at the first record beyond the value, so a value equal to a record's ticks
    // uses that record and not the one before.
    const Record& record = after == m_records.begin() ? m_records.front() : *(after - 1);
    // The line is not cut off at either end: ticks before the first record give a negative
    // difference, and ticks after the last one run on at its rate.
    const double parallel = record.parallelTime + record.rate * (ticks - record.ticks);
    return m_terrestrial ? m_timeSystems.tdbFromTdt(parallel) : parallel;
}

double SpacecraftClock::ticksFromEt(double et) const
{
    const double parallel = m_terrestrial ? m_timeSystems.tdtFromTdb(et) : et;
    auto after = std::upper_bound(m_records.begin(), m_records.end(), parallel,
        [](double value, const Record& record) { return value < record.parallelTime; });
    const Record& record = after == m_records.begin() ? m_records.front() : *(after - 1);
    // The inverse of the line in etFromTicks(). With a record at 1000 ticks, 500 seconds and 0.25
    // seconds per tick, time 510 gives 1000 + 10 / 0.25 = 1040 ticks.
    return record.ticks + (parallel - record.parallelTime) / record.rate;
}

} // namespace spice
