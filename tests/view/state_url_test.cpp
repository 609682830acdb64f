#include "app/view/state_url.h"

#include "app/catalog/catalog_values.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QUrl throughText(const QUrl& url)
{
    return QUrl(QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded)), QUrl::TolerantMode);
}

TEST(StateUrl, NamesOfAnyTextComeBackAsTheyWere)
{
    const char* names[]
        = { "Mars Express", "A&B=C", "50% Sat", "50%25 Sat", "\xc3\x89ris", "//Odd", "/Lead", "Sat:1", "a+b", "x#y?z" };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        StateUrlRecord record;
        record.center = QString::fromUtf8(name);
        record.selection = record.center;
        record.frameTarget = record.center;
        const QUrl url = writeStateUrl(record);
        EXPECT_TRUE(url.isValid()) << url.errorString().toStdString();
        EXPECT_FALSE(url.toEncoded(QUrl::FullyEncoded).isEmpty());

        StateUrlRecord read;
        QString error;
        ASSERT_TRUE(parseStateUrl(throughText(url), &read, &error)) << error.toStdString();
        EXPECT_EQ(read.center, record.center);
        EXPECT_EQ(read.selection, record.center);
        EXPECT_EQ(read.frameTarget, record.center);
    }
}

TEST(StateUrl, NumbersNotFiniteOrBeyondTheCapReadAsMalformed)
{
    struct Case {
        const char* x;
        double expected;
    };
    // QString::toDouble takes "nan" and "inf" as numbers, and "1e400" as
    // infinity with ok false.
    const Case cases[] = {
        { "12.5", 12.5 },
        { "-1e15", -1e15 },
        { "1.0000001e15", 0.0 },
        { "1.3e154", 0.0 },
        { "nan", 0.0 },
        { "inf", 0.0 },
        { "-inf", 0.0 },
        { "1e400", 0.0 },
        { "0x10", 0.0 },
        { "", 0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        StateUrlRecord read;
        QString error;
        const QUrl url(QStringLiteral("orrel:Earth?jd=2451545&qw=1&x=%1&fov=%1&ts=%1").arg(QLatin1String(c.x)));
        ASSERT_TRUE(parseStateUrl(url, &read, &error)) << error.toStdString();
        EXPECT_EQ(read.position.x(), c.expected);
        EXPECT_EQ(read.fovDegrees.has_value(), c.expected != 0.0);
        EXPECT_EQ(read.timeScale.has_value(), c.expected != 0.0);
    }

    // A quaternion or a time that is not a number is no quaternion or time.
    QString error;
    StateUrlRecord read;
    EXPECT_FALSE(parseStateUrl(QUrl("orrel:Earth?jd=2451545&qw=nan&qx=inf&qy=1e400"), &read, &error));
    EXPECT_EQ(error, "Bad or missing orientation in URL");
    EXPECT_FALSE(parseStateUrl(QUrl("orrel:Earth?jd=inf&qw=1"), &read, &error));
    EXPECT_EQ(error, "URL time is outside the allowed range");

    // What was read is a unit quaternion at a time in range.
    ASSERT_TRUE(parseStateUrl(QUrl("orrel:Earth?jd=2451545.25&qw=3&qz=-4&frame=bfix"), &read, &error));
    EXPECT_DOUBLE_EQ(read.orientation.w(), 0.6);
    EXPECT_DOUBLE_EQ(read.orientation.z(), -0.8);
    EXPECT_EQ(read.simulationTime, 21600.0);
    EXPECT_EQ(read.frameMode, 1);
    ASSERT_TRUE(parseStateUrl(QUrl("orrel:Earth?jd=2451545&qw=1&frame=galactic"), &read, &error));
    EXPECT_EQ(read.frameMode, -1);
}

TEST(StateUrl, WrittenItemsFollowTheTable)
{
    StateUrlRecord record;
    record.center = "Earth";
    record.frameMode = 4;
    record.frameTarget = "Moon";
    record.up = Eigen::Vector3d(0.0, 0.6, 0.8);
    record.selection = "Moon";
    record.simulationTime = 43200.0;
    record.position = Eigen::Vector3d(1.0, -2.5, 1e8);
    record.orientation = Eigen::Quaterniond(0.5, -0.5, 0.5, -0.5);
    record.timeScale = 1e-3;
    record.fovDegrees = 33.33333333;
    EXPECT_EQ(QString::fromLatin1(writeStateUrl(record).toEncoded(QUrl::FullyEncoded)),
        "orrel:Earth?ftarget=Moon&upx=0.000000&upy=0.600000&upz=0.800000&select=Moon&frame=tracklev"
        "&jd=2451545.500000&x=1.000000&y=-2.500000&z=100000000.000000&qw=0.500000&qx=-0.500000&qy=0.500000"
        "&qz=-0.500000&ts=0.001&fov=33.3333");
    for (int mode : { 0, 1, 2, 3, 4, 5, -1 }) {
        EXPECT_EQ(stateUrlFrameWord(mode),
            QStringList({ "icrf", "bfix", "synodic", "track", "tracklev", "icrf", "icrf" })[mode < 0 ? 6 : mode]);
    }
}

} // namespace
