/*
 * Reads the DELTET variables from the kernel pool and uses them to convert instants between time
 * scales. An ephemeris time goes from TDB through TDT to TAI, and from there to a UTC day and
 * second. load must succeed before utcFromTai is called, since that method reads the first leap
 * step without testing for one.
 */
#include "spice/time_system_constants.h"

#include "common/constants.h"
#include "spice/error_subsystem.h"
#include "spice/kernel_pool.h"

#include <cmath>
#include <string>

namespace spice {

namespace {

// A count of 0 asks for pairs, so the list must be non-empty and even in length; another count
// must match exactly. The output is assigned only on success.
bool readNumbers(const char* name, std::size_t count, std::vector<double>& numbers)
{
    const PoolValues* values = KernelPool::instance().find(name);
    if (values == nullptr) {
        signalError("SPICE(MISSINGTIMEINFO)",
            std::string("The variable ") + name
                + " is not in the kernel pool; load a leapseconds kernel with furnsh_c before converting times.");
        return false;
    }
    if (!values->numeric || (count != 0 && values->numbers.size() != count)
        || (count == 0 && (values->numbers.empty() || values->numbers.size() % 2 != 0))) {
        signalError("SPICE(BADLEAPSECONDS)",
            std::string("The leapseconds kernel variable ") + name + " holds "
                + (values->numeric ? std::to_string(values->numbers.size()) + " numbers" : std::string("strings"))
                + "; "
                + (count != 0 ? std::to_string(count) + " numbers were expected."
                              : "pairs of a TAI-UTC offset and a date were expected."));
        return false;
    }
    numbers = values->numbers;
    return true;
}

} // namespace

bool TimeSystemConstants::load()
{
    std::vector<double> deltaTA, k, eb, m, deltaAT;
    // Members are assigned after all five reads succeed, so a missing variable leaves the earlier
    // values in place.
    if (!readNumbers("DELTET/DELTA_T_A", 1, deltaTA) || !readNumbers("DELTET/K", 1, k)
        || !readNumbers("DELTET/EB", 1, eb) || !readNumbers("DELTET/M", 2, m)
        || !readNumbers("DELTET/DELTA_AT", 0, deltaAT)) {
        return false;
    }
    m_deltaTA = deltaTA[0];
    m_k = k[0];
    m_eb = eb[0];
    m_m0 = m[0];
    m_m1 = m[1];
    m_steps.clear();
    for (std::size_t i = 0; i + 1 < deltaAT.size(); i += 2) {
        // The negated comparison refuses equal dates and NaN as well as falling ones; utcFromTai
        // walks the steps in this order.
        if (!m_steps.empty() && !(deltaAT[i + 1] > m_steps.back().utc)) {
            signalError("SPICE(BADLEAPSECONDS)",
                "The dates of DELTET/DELTA_AT are not in increasing order; the leapseconds kernel is not sound.");
            return false;
        }
        m_steps.push_back({ deltaAT[i], deltaAT[i + 1] });
    }
    return true;
}

double TimeSystemConstants::tdtFromTdb(double tdb) const
{
    const double meanAnomaly = m_m0 + m_m1 * tdb;
    const double eccentricAnomaly = meanAnomaly + m_eb * std::sin(meanAnomaly);
    return tdb - m_k * std::sin(eccentricAnomaly);
}

double TimeSystemConstants::tdbFromTdt(double tdt) const
{
    // TDB - TDT changes by less than 1e-9 s per second of TDB, so each step gains nine digits.
    double tdb = tdt;
    for (int step = 0; step < 3; ++step) {
        // The bracket is TDB - TDT at the current guess, added to the known TDT.
        tdb = tdt + (tdb - tdtFromTdb(tdb));
    }
    return tdb;
}

void TimeSystemConstants::utcFromTai(double tai, std::int64_t& day, double& secondOfDay) const
{
    // The last step whose TAI start lies at or before the instant; before the
    // first step its offset holds.
    std::size_t step = 0;
    while (step + 1 < m_steps.size() && m_steps[step + 1].utc + m_steps[step + 1].deltaAT <= tai) {
        ++step;
    }
    const double utc = tai - m_steps[step].deltaAT;
    if (step + 1 < m_steps.size() && utc >= m_steps[step + 1].utc) {
        // Inside the seconds inserted before the next step: they extend the previous day.
        const double next = m_steps[step + 1].utc;
        // Adding 43200 moves the count from noon to midnight. With offsets 32 and 33 and a step at
        // utc 43200, tai 43232.5 gives utc 43200.5, hence day 0 and second 86400.5.
        day = static_cast<std::int64_t>(std::floor((next + 43200.0) / kSecondsPerDay)) - 1;
        secondOfDay = kSecondsPerDay + (utc - next);
        return;
    }
    // floor keeps the second non-negative before 2000: utc -43201 gives day -1, second 86399.
    day = static_cast<std::int64_t>(std::floor((utc + 43200.0) / kSecondsPerDay));
    secondOfDay = utc + 43200.0 - static_cast<double>(day) * kSecondsPerDay;
}

} // namespace spice
