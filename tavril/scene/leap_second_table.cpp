#include "tavril/scene/leap_second_table.h"

#include "common/constants.h"
#include "tavril/scene/calendar_date.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <tuple>

namespace tavril {

namespace {

// The day of a row's date, counted from 2000-01-01.
double dayOfRow(const LeapSecondTable::Row& row)
{
    return julianDayNumber(row.year, row.month, row.day) - kJ2000JulianDate;
}

bool dateBefore(const LeapSecondTable::Row& row, int year, int month, int day)
{
    return std::tie(row.year, row.month, row.day) < std::tie(year, month, day);
}

std::vector<LeapSecondTable::Row> builtInRows()
{
    return {
        { 10, 1972, 1, 1 },
        { 11, 1972, 7, 1 },
        { 12, 1973, 1, 1 },
        { 13, 1974, 1, 1 },
        { 14, 1975, 1, 1 },
        { 15, 1976, 1, 1 },
        { 16, 1977, 1, 1 },
        { 17, 1978, 1, 1 },
        { 18, 1979, 1, 1 },
        { 19, 1980, 1, 1 },
        { 20, 1981, 7, 1 },
        { 21, 1982, 7, 1 },
        { 22, 1983, 7, 1 },
        { 23, 1985, 7, 1 },
        { 24, 1988, 1, 1 },
        { 25, 1990, 1, 1 },
        { 26, 1991, 1, 1 },
        { 27, 1992, 7, 1 },
        { 28, 1993, 7, 1 },
        { 29, 1994, 7, 1 },
        { 30, 1996, 1, 1 },
        { 31, 1997, 7, 1 },
        { 32, 1999, 1, 1 },
        { 33, 2006, 1, 1 },
        { 34, 2009, 1, 1 },
        { 35, 2012, 7, 1 },
        { 36, 2015, 7, 1 },
        { 37, 2017, 1, 1 },
    };
}

} // namespace

LeapSecondTable::LeapSecondTable(std::vector<Row> rows)
    : m_rows(std::move(rows))
{
    std::stable_sort(
        m_rows.begin(), m_rows.end(), [](const Row& a, const Row& b) { return dateBefore(a, b.year, b.month, b.day); });
    m_transitions.reserve(m_rows.size());
    for (const Row& row : m_rows) {
        const double utcMidnight = julianDayNumber(row.year, row.month, row.day) - 0.5;
        m_transitions.push_back({ utcMidnight + row.seconds / kSecondsPerDay, static_cast<double>(row.seconds) });
    }
}

const LeapSecondTable& LeapSecondTable::defaultTable()
{
    static const LeapSecondTable* const table = new LeapSecondTable(builtInRows());
    return *table;
}

double LeapSecondTable::taiMinusUtc(int year, int month, int day) const
{
    if (m_rows.empty()) {
        return 0.0;
    }
    auto found = std::partition_point(
        m_rows.begin(), m_rows.end(), [&](const Row& row) { return dateBefore(row, year, month, day); });
    if (found == m_rows.end()) {
        return m_rows.back().seconds;
    }
    if (found->year == year && found->month == month && found->day == day) {
        return found->seconds;
    }
    // Dates before the first row keep its value (10 s before 1972).
    return found == m_rows.begin() ? found->seconds : std::prev(found)->seconds;
}

LeapSecondTable::UtcDay LeapSecondTable::splitTaiJulianDate(double jdTai) const
{
    // The first transition strictly after the instant, so that the instant a
    // new offset starts reads 00:00:00 of its day rather than the end of the
    // leap second before it.
    auto next = std::partition_point(m_transitions.begin(), m_transitions.end(),
        [&](const Transition& transition) { return transition.start <= jdTai; });
    if (next == m_transitions.begin()) {
        const double seconds = m_transitions.empty() ? 0.0 : m_transitions.front().seconds;
        const double utc = jdTai - seconds / kSecondsPerDay;
        const double dayStart = std::floor(utc + 0.5) - 0.5;
        return { dayStart, utc - dayStart };
    }

    const Transition& current = *std::prev(next);
    const double interval
        = next == m_transitions.end() ? std::numeric_limits<double>::infinity() : next->start - current.start;
    const double elapsedDays = std::floor(jdTai - current.start);
    UtcDay day { current.start - current.seconds / kSecondsPerDay + elapsedDays, jdTai - current.start - elapsedDays };
    // Less than half a day before the next transition means the instant lies
    // in the leap second that ends the interval: it belongs to the day before.
    if (interval - elapsedDays < 0.5) {
        day.dayStart -= 1.0;
        day.fraction += 1.0;
    }
    return day;
}

LeapSecondTable::UtcTime LeapSecondTable::splitTaiDay(double taiDay, double taiSecond) const
{
    // A row takes effect at its UTC midnight, its seconds into the TAI day;
    // that instant already reads 00:00:00 of the new day.
    auto next = std::partition_point(m_rows.begin(), m_rows.end(),
        [&](const Row& row) { return (taiDay - dayOfRow(row)) * kSecondsPerDay + (taiSecond - row.seconds) >= 0.0; });
    double offset = 0.0;
    if (next != m_rows.begin()) {
        offset = std::prev(next)->seconds;
    } else if (!m_rows.empty()) {
        offset = m_rows.front().seconds;
    }

    UtcTime time { taiDay, taiSecond - offset };
    const double wholeDays = std::floor(time.second / kSecondsPerDay);
    time.day += wholeDays;
    time.second -= wholeDays * kSecondsPerDay;
    if (time.second >= kSecondsPerDay) {
        // A remainder just below 0 rounded up to a whole day.
        time.day += 1.0;
        time.second -= kSecondsPerDay;
    }
    // Still short of the next row's midnight in TAI but past it in UTC: the
    // leap second that ends the day before.
    if (next != m_rows.begin() && next != m_rows.end() && time.day >= dayOfRow(*next)) {
        time.day -= 1.0;
        time.second += kSecondsPerDay;
    }
    return time;
}

} // namespace tavril
