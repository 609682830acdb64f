/*
 * Tests a table of samples, each holding a time, an instant exposure and an accumulated total, and
 * the loader that reads such a table from a text file. The table interpolates both quantities at a
 * given time, and colorAt passes the total through the colour scheme. The first tests build tables
 * directly; the last one goes through files and checks the size and record caps together with the
 * messages they produce.
 */
#include "app/catalog/radiation_exposure_table.h"

#include "tavril/scene/counted_ptr.h"
#include "tests/support/hostile_files.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tavril::Spectrum;

namespace {

RadiationExposureTable twoSampleTable()
{
    // A steady exposure of 1 over 10 units of time, so between the samples the total equals the
    // time.
    return RadiationExposureTable({ { 0.0, 1.0, 0.0 }, { 10.0, 1.0, 10.0 } });
}

TEST(RadiationExposureTable, InterpolatesBetweenSamplesAndHoldsOutside)
{
    const RadiationExposureTable table = twoSampleTable();
    EXPECT_DOUBLE_EQ(table.instantExposure(5.0), 1.0);
    struct Case {
        double t;
        double total;
    };
    // Time 20 lies past the last sample and keeps its total of 10; times at or before the first
    // sample give 0.
    for (const Case& c : { Case { 5.0, 5.0 }, Case { 20.0, 10.0 }, Case { 0.0, 0.0 }, Case { -3.0, 0.0 } }) {
        EXPECT_DOUBLE_EQ(table.totalExposure(c.t), c.total) << c.t;
    }
    EXPECT_EQ(table.instantExposure(0.0), 0.0) << "at the first sample the value is 0";
    EXPECT_EQ(table.instantExposure(20.0), 1.0);

    const RadiationExposureTable empty({});
    EXPECT_EQ(empty.instantExposure(5.0), 0.0);
    EXPECT_EQ(empty.totalExposure(5.0), 0.0);

    // Interior slopes are the mean of both sides: a quadratic total 
    // t² sampled at 0, 10, 20, 30 has slope 20 at 10 and 40 at 20, so at 15
    // the Hermite value is 225 exactly.
    const RadiationExposureTable quadratic({ { 0, 0, 0 }, { 10, 0, 100 }, { 20, 0, 400 }, { 30, 0, 900 } });
    // With h = 10 the midpoint is (100 + 400) / 2 + 10 * (20 - 40) / 8 = 250 - 25 = 225; a
    // straight line would give 250.
    EXPECT_DOUBLE_EQ(quadratic.totalExposure(15.0), 225.0);
}

TEST(RadiationExposureTable, ColoursByAccumulatedDose)
{
    RadiationExposureTable table = twoSampleTable();
    EXPECT_FALSE(table.colorsTrajectories());
    EXPECT_EQ(table.colorScheme().colorCount(), 12);
    tavril::ColorScheme scheme = table.colorScheme();
    ASSERT_TRUE(scheme.setRange(0.0, 12.0));
    // The range was set on a local copy, so the scheme has to be handed back before colorAt can
    // use it.
    table.setColorScheme(scheme);
    struct Case {
        double t;
        Spectrum color;
    };
    // The colours belong to totals 5, 10 and 0, the last two being held values from outside the
    // samples.
    const Case cases[] = {
        { 5.0, Spectrum(0.0f, 1.0f, 0.0f) },
        { 20.0, Spectrum(0.525f, 0.0f, 0.776f) },
        { -1.0, Spectrum(0.5f, 0.0f, 0.0f) },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.colorAt(c.t), c.color) << c.t;
    }
    table.setTrajectoryColoring(true);
    EXPECT_TRUE(table.colorsTrajectories());
}

TEST(RadiationExposureTable, RepeatedTimesStayFinite)
{
    // Two samples at time 10 leave an interval of zero length, where dividing by its width would
    // give infinity or NaN. Steps of 0.5 are exact in binary, so the loop hits 10 itself.
    const RadiationExposureTable table({ { 0, 1, 0 }, { 10, 2, 5 }, { 10, 3, 7 }, { 20, 4, 9 } });
    for (double t = -5.0; t <= 25.0; t += 0.5) {
        EXPECT_TRUE(std::isfinite(table.totalExposure(t))) << t;
        EXPECT_TRUE(std::isfinite(table.instantExposure(t))) << t;
        EXPECT_EQ(table.colorAt(t), table.colorScheme().color(table.totalExposure(t)));
    }
}

// The text is read a byte at a time on the thread that loads the catalog:
// a file past the size cap is not read, one past the record cap not kept.
TEST(RadiationExposureTable, FilesPastTheCapsAreRefusedByName)
{
    testsupport::ScratchDirectory files;
    testsupport::HostileFiles hostile(files.path(""));
    const QString large = hostile.sparseFile("large.rad", MaxRadiationFileBytes + 1);
    const QString three = files.write("three.rad", "2451545 1 0\n2451546 1 1\n2451547 1 2\n");
    struct Case {
        QString path;
        qint64 maxRecords;
        QString message;
    };
    const Case cases[] = {
        { large, MaxRadiationRecords,
            QStringLiteral("Unable to open radiation exposure file %1: the file is larger than %2 bytes")
                .arg(large)
                .arg(MaxRadiationFileBytes) },
        { three, 2, "Error in rad expsoure file, record 2 (line 3): the table holds more than 2 records" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        testsupport::QtMessageCapture messages;
        // Starts as true so that a load that never stores its result fails the check below.
        bool loaded = true;
        EXPECT_TRUE(
            hostile.finishesBeforeDeadline([&] { loaded = bool(loadRadiationExposureFile(c.path, c.maxRecords)); }));
        EXPECT_FALSE(loaded);
        EXPECT_EQ(messages.messages(), QStringList { c.message });
    }
    // The cap is inclusive: the file refused at 2 records loads whole at 3.
    const auto atTheCap = loadRadiationExposureFile(three, 3);
    ASSERT_TRUE(atTheCap);
    EXPECT_EQ(atTheCap->samples().size(), 3u);
}

} // namespace
