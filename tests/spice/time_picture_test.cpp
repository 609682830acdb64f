#include "SpiceUsr.h"

#include "tests/support/spice_toolkit_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class TimeOutput : public testsupport::SpiceToolkitFixture {
protected:
    void loadLeapSeconds()
    {
        ORRELIS_REQUIRE_SPICE_DATA();
        ASSERT_TRUE(load(testsupport::spiceDataFile("cspyce/naif0012.tls")));
        m_leapSecondsLoaded = true;
    }

    bool m_leapSecondsLoaded = false;
};

std::string timout(double et, const char* picture)
{
    char text[128] = "untouched";
    timout_c(et, picture, sizeof text, text);
    return text;
}

// naif0012.tls: TDT - TAI, and K, EB, M0, M1 of TDB - TDT = K sin(M + EB sin M), M = M0 + M1 t.
constexpr double kDeltaTA = 32.184;
constexpr double kK = 1.657e-3;
constexpr double kEB = 1.671e-2;
constexpr double kM0 = 6.239996;
constexpr double kM1 = 1.99096871e-7;

// TDB seconds past J2000 of a TAI instant, by the kernel's formula (iterated, as M depends on TDB).
double etFromTai(double tai)
{
    const double tdt = tai + kDeltaTA;
    double et = tdt;
    for (int i = 0; i < 5; ++i) {
        const double m = kM0 + kM1 * et;
        et = tdt + kK * std::sin(m + kEB * std::sin(m));
    }
    return et;
}

// UTC seconds past 2000-01-01 12:00 counting days of 86400 s, as TAI with TAI - UTC = deltaAT.
double etFromUtc(double utcSeconds, double deltaAT)
{
    return etFromTai(utcSeconds + deltaAT);
}

// 2017-01-01 00:00:00 UTC in days of 86400 s past J2000; TAI - UTC went from 36 to 37 s there.
constexpr double kNewYear2017 = 536500800.0;

} // namespace

TEST_F(TimeOutput, LeapSecondShowsAsSecond60InEveryZone)
{
    loadLeapSeconds();
    if (!m_leapSecondsLoaded) {
        return;
    }
    // Mid-second instants: seconds are truncated, so whole seconds would sit on an edge.
    const double before = etFromUtc(kNewYear2017 - 0.5, 36.0); // 23:59:59.5
    const double inside = etFromTai(kNewYear2017 + 36.0 + 0.5); // 23:59:60.5
    const double after = etFromUtc(kNewYear2017 + 0.5, 37.0); // 00:00:00.5
    struct Case {
        double et;
        const char* picture;
        const char* expected;
    };
    const Case cases[] = {
        { before, "YYYY Mon DD, HR:MN:SC", "2016 Dec 31, 23:59:59" },
        { inside, "YYYY Mon DD, HR:MN:SC", "2016 Dec 31, 23:59:60" },
        { after, "YYYY Mon DD, HR:MN:SC", "2017 Jan 01, 00:00:00" },
        { inside, "YYYY Mon DD, HR:MN:SC.###", "2016 Dec 31, 23:59:60.500" },
        { inside, "YYYY Mon DD, HR:MN:SC ::UTC+00:00", "2016 Dec 31, 23:59:60" },
        { inside, "YYYY Mon DD, HR:MN:SC ::UTC+05:30", "2017 Jan 01, 05:29:60" },
        { after, "YYYY Mon DD, HR:MN:SC ::UTC+05:30", "2017 Jan 01, 05:30:00" },
        { inside, "YYYY Mon DD, HR:MN:SC ::UTC-08:00", "2016 Dec 31, 15:59:60" },
        { before, "YYYY Mon DD, HR:MN:SC ::UTC-3:30", "2016 Dec 31, 20:29:59" },
        { inside, "YYYY Mon DD, HR:MN:SC ::RND", "2017 Jan 01, 00:00:00" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timout(c.et, c.picture), c.expected) << c.picture;
    }
}

TEST_F(TimeOutput, MatchesTheToolkitsReferenceStrings)
{
    loadLeapSeconds();
    if (!m_leapSecondsLoaded) {
        return;
    }
    // TAI - UTC was 30 s in August 1996 and 32 s in January 2000.
    const double august1996 = etFromUtc(-107398143.0 + 0.5, 30.0); // 1996-08-06T11:10:57.5
    const double newYear2000 = etFromUtc(30.0, 32.0); // 2000-01-01T12:00:30
    struct Case {
        double et;
        const char* picture;
        const char* expected;
    };
    const Case cases[] = {
        { 188745364.0, "Wkd Mon DD HR:MN:SC PDT YYYY ::UTC-7", "Sat Dec 24 18:14:59 PDT 2005" },
        { august1996, "Wkd Mon DD HR:MN:SC  YYYY", "Tue Aug 06 11:10:57  1996" },
        { newYear2000, "MONTH DD, YYYY HR:MN", "JANUARY 01, 2000 12:00" },
        { 0.0, "xxx", "xxx" },
        { 0.0, "YYYY-MM-DDTHR:MN:SC.### ::RND", "2000-01-01T11:58:55.816" },
        { 0.0, "YYYY MON DD HR:MN:SC.### ::TDB", "2000 JAN 01 12:00:00.000" },
        { -527644192.5403653, "JD JULIAND.###### ::RND", "JD 2445438.006415" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timout(c.et, c.picture), c.expected) << c.picture;
    }
}

TEST_F(TimeOutput, PictureMarkers)
{
    struct Case {
        double et;
        const char* picture;
        const char* expected;
    };
    // Epochs on the TDB clock, so no leapseconds kernel is needed.
    const Case cases[] = {
        { 0.0, "Weekday weekday WKD wkd ::TDB", "Saturday saturday SAT sat" },
        { 0.0, "Month month MON mon MM ::TDB", "January january JAN jan 01" },
        { 0.0, "DOY YR AP AMPM ampm ERA era ::TDB", "001 00 12 P.M. p.m. A.D. a.d." },
        { 762523199.0, "YYYY-DOY HR:MN:SC Wkd ::TDB", "2024-060 23:59:59 Thu" },
        { 762523199.0, "YYYY-MM-DD HR.#### MN.## DD.### ::TDB", "2024-02-29 23.9997 59.98 29.999" },
        { 45.75, "SP2000 SP2000.## SP1950 ::TDB", "45 45.75 1577880045" },
        { -1.56, "SP2000 SP2000.# ::TDB", "-1 -1.5" },
        { 0.0, "JULIAND.# ::TDB", "2451545.0" },
        // The Julian calendar runs ten days behind the Gregorian one in October 1582.
        { -13165565400.0, "YYYY Mon DD Weekday ::TDB", "1582 Oct 20 Wednesday" },
        { -13165565400.0, "YYYY Mon DD ::TDB ::JCAL", "1582 Oct 10" },
        { -13165565400.0, "YYYY Mon DD ::TDB ::MCAL", "1582 Oct 20" },
        { -13166064000.0, "YYYY Mon DD ::TDB ::MCAL", "1582 Oct 04" },
        { -63082324800.0 - 86400.0, "YYYY Mon DD ERA ::TDB", "0001 Dec 31 B.C." },
        // The first of conflicting meta markers wins.
        { 0.0, "HR:MN ::TDB ::UTC", "12:00" },
        { 59.9, "MN:SC ::TDB ::TRNC ::RND", "00:59" },
        { 59.9, "MN:SC ::TDB ::RND ::TRNC", "01:00" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timout(c.et, c.picture), c.expected) << c.picture;
    }
}

TEST_F(TimeOutput, SignalsWhatItCannotDo)
{
    char text[8];
    timout(0.0, "YYYY Mon DD ::UTC");
    expectError("SPICE(MISSINGTIMEINFO)");
    timout(0.0, "HR:MN ::UTC+13:00");
    expectError("SPICE(TIMEZONEERROR)");
    timout(NAN, "YYYY ::TDB");
    expectError("SPICE(VALUEOUTOFRANGE)");
    timout_c(0.0, "", sizeof text, text);
    expectError("SPICE(EMPTYSTRING)");
    timout_c(0.0, "YYYY ::TDB", 1, text);
    expectError("SPICE(STRINGTOOSHORT)");
    // Output is cut to the room given.
    timout_c(0.0, "YYYY Mon DD ::TDB", 5, text);
    EXPECT_STREQ(text, "2000");
}

TEST_F(TimeOutput, WritesEveryDecimalPlaceThePictureAsksFor)
{
    // 45.75 s past J2000: digits past the fifteenth say nothing of a double and come out as zeros.
    for (int places : { 3, 15, 16, 63, 70, 400 }) {
        SCOPED_TRACE(places);
        const std::string picture = "SC." + std::string(static_cast<std::size_t>(places), '#') + " ::TDB";
        std::vector<char> text(static_cast<std::size_t>(places) + 8, 'x');
        timout_c(45.75, picture.c_str(), static_cast<SpiceInt>(text.size()), text.data());
        ASSERT_FALSE(failed_c());
        const std::string written(text.data());
        ASSERT_EQ(written.size(), 3u + static_cast<std::size_t>(places)) << written;
        EXPECT_EQ(written.substr(0, 5), "45.75");
        EXPECT_EQ(written.find_first_not_of('0', 5), std::string::npos) << written;
    }
}
