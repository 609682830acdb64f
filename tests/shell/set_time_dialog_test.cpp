#include "app/shell/set_time_dialog.h"

#include "tavril/scene/calendar_date.h"

#include <QDateTimeEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using tavril::CalendarDate;
using tavril::TimeScale;

namespace {

// The process's time zone for the life of a test.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        const char* saved = std::getenv("TZ");
        m_saved = saved ? saved : "";
        m_had = saved != nullptr;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone()
    {
        if (m_had) {
            setenv("TZ", m_saved.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::string m_saved;
    bool m_had = false;
};

double utc(int year, int month, int day, int hour, int minute, int second, int microsecond = 0)
{
    return CalendarDate(year, month, day, hour, minute, second, microsecond, TimeScale::UTC).toTdbSeconds();
}

// Under Berlin time, 02:30 on 28 March 2021 does not exist locally (clocks go
// from 02:00 to 03:00), but it is a plain UTC time.
TEST(SetTimeDialog, ShowsUtcFieldsWhateverTheLocalZoneAndKeepsTheTimeWhenAccepted)
{
    TimeZone berlin("Europe/Berlin");
    struct Case {
        double time;
        const char* shown;
        double accepted; // the time OK sets
    };
    const double inLeapSecond = utc(2016, 12, 31, 23, 59, 60, 500000);
    const Case cases[] = {
        { utc(2021, 3, 28, 2, 30, 0), "2021-Mar-28 02:30:00.000", utc(2021, 3, 28, 2, 30, 0) },
        { utc(2021, 10, 31, 2, 30, 0, 250000), "2021-Oct-31 02:30:00.250", utc(2021, 10, 31, 2, 30, 0, 250000) },
        // Inside the leap second: second 59 is shown, and read back as such.
        { inLeapSecond, "2016-Dec-31 23:59:59.500", utc(2016, 12, 31, 23, 59, 59, 500000) },
        { utc(1, 1, 1, 12, 0, 0), "0001-Jan-01 12:00:00.000", utc(1, 1, 1, 12, 0, 0) },
    };
    for (const Case& c : cases) {
        SetTimeDialog dialog(c.time, nullptr);
        EXPECT_EQ(dialog.editor()->text().toStdString(), c.shown);
        EXPECT_EQ(dialog.editor()->timeSpec(), Qt::UTC);
        EXPECT_NEAR(dialog.simulationTime(), c.accepted, 1e-3) << c.shown;
    }
}

TEST(SetTimeDialog, ReadsTheEditedFieldsAsUtc)
{
    TimeZone berlin("Europe/Berlin");
    SetTimeDialog dialog(0.0, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set Time and Date"));
    EXPECT_EQ(dialog.editor()->displayFormat(), QStringLiteral("yyyy-MMM-dd hh:mm:ss.zzz"));
    EXPECT_EQ(dialog.editor()->minimumDate(), QDate(1, 1, 1));
    EXPECT_EQ(dialog.editor()->maximumDateTime(), QDateTime(QDate(9999, 1, 1), QTime(0, 0), Qt::UTC));
    // Noon UTC on 1 January 2000 is 64.184 s after J2000.0 (TT − UTC then).
    dialog.editor()->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(12, 0), Qt::UTC));
    EXPECT_NEAR(dialog.simulationTime(), 64.184, 1e-3);
}

} // namespace
