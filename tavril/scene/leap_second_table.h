#pragma once

#include <vector>

namespace tavril {

// TAI−UTC in whole seconds from given UTC dates on. UTC conversions of
// calendar dates go through the default table.
class LeapSecondTable {
public:
    // From 00:00 UTC of the date on, TAI−UTC is `seconds`.
    struct Row {
        int seconds;
        int year;
        int month;
        int day;
    };

    // The TAI Julian date at which a row takes effect, and its TAI−UTC.
    struct Transition {
        double start;
        double seconds;
    };

    // A UTC day as the Julian date of its 00:00 and the fraction of the day
    // elapsed; the fraction passes 1 during a leap second that ends the day.
    struct UtcDay {
        double dayStart;
        double fraction;
    };

    // A UTC day as whole days from 2000-01-01 and the seconds elapsed in it;
    // the seconds pass 86400 during a leap second that ends the day.
    struct UtcTime {
        double day;
        double second;
    };

    // Rows may come in any order; they are kept in date order.
    explicit LeapSecondTable(std::vector<Row> rows);

    // The built-in table, 1972-01-01 (10 s) to 2017-01-01 (37 s); it lives for
    // the whole run and never changes.
    static const LeapSecondTable& defaultTable();

    const std::vector<Row>& rows() const { return m_rows; }
    const std::vector<Transition>& transitions() const { return m_transitions; }

    // TAI−UTC in seconds on a UTC calendar date: the first row's value before
    // the table, the last row's after it, and 0 for an empty table.
    double taiMinusUtc(int year, int month, int day) const;

    // The UTC day that contains a TAI Julian date.
    UtcDay splitTaiJulianDate(double jdTai) const;

    // The same for a TAI instant given as whole days from 2000-01-01 (TAI)
    // and the seconds into that day, 0 ≤ taiSecond < 86400. Kept apart from
    // the Julian date, whose step of about 40 µs would blur whole seconds.
    UtcTime splitTaiDay(double taiDay, double taiSecond) const;

private:
    std::vector<Row> m_rows;
    std::vector<Transition> m_transitions;
};

} // namespace tavril
