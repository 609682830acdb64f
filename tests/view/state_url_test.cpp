#include "app/view/state_url.h"

#include "app/catalog/catalog_values.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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

// A number item that is present must be a usable number: the camera's place
// and orientation and the time refuse the URL, naming the key, and the rate
// and the field of view are left out with a line naming it. A missing item
// reads 0 or is left out, silently.
TEST(StateUrl, NumberItemsPresentButUnusableAreNamed)
{
    const char* const poseKeys[] = { "x", "y", "z", "qw", "qx", "qy", "qz", "jd" };
    const char* const optionalKeys[] = { "ts", "fov" };
    // QString::toDouble takes "nan" and "inf" as numbers, and "1e400" as
    // infinity with ok false.
    const char* const unusable[]
        = { "nan", "NaN", "inf", "-inf", "1e400", "1.0000001e15", "-1.3e154", "abc", "0x10", "" };
    const auto urlWith = [](const char* key, const char* value) {
        QUrlQuery query(QStringLiteral("jd=2451545.25&qw=1"));
        query.removeQueryItem(QLatin1String(key));
        query.addQueryItem(QLatin1String(key), QLatin1String(value));
        QUrl url(QStringLiteral("orrel:Earth"));
        url.setQuery(query);
        return url;
    };
    for (const char* value : unusable) {
        for (const char* key : poseKeys) {
            SCOPED_TRACE(std::string(key) + "=" + value);
            StateUrlRecord read;
            read.center = "unchanged";
            QString error;
            EXPECT_FALSE(parseStateUrl(urlWith(key, value), &read, &error));
            EXPECT_EQ(error, QStringLiteral("URL item \"%1\" is not a usable number").arg(QLatin1String(key)));
            EXPECT_EQ(read.center, "unchanged");
        }
        for (const char* key : optionalKeys) {
            SCOPED_TRACE(std::string(key) + "=" + value);
            StateUrlRecord read;
            QString error;
            ASSERT_TRUE(parseStateUrl(urlWith(key, value), &read, &error)) << error.toStdString();
            EXPECT_FALSE(read.timeScale.has_value());
            EXPECT_FALSE(read.fovDegrees.has_value());
            EXPECT_EQ(read.notes,
                QStringList {
                    QStringLiteral("URL item \"%1\" is not a usable number; ignored").arg(QLatin1String(key)) });
        }
    }

    // The first unusable key is named.
    QString error;
    StateUrlRecord read;
    EXPECT_FALSE(parseStateUrl(QUrl("orrel:Earth?jd=nan&qw=1&qz=abc&y=inf"), &read, &error));
    EXPECT_EQ(error, "URL item \"y\" is not a usable number");

    // Missing items, and numbers up to the cap, are read without a word.
    ASSERT_TRUE(
        parseStateUrl(QUrl("orrel:Earth?jd=2451545.25&qw=3&qz=-4&x=-1e15&ts=1e15&fov=12.5&frame=bfix"), &read, &error))
        << error.toStdString();
    EXPECT_EQ(read.position, Eigen::Vector3d(-1e15, 0.0, 0.0));
    EXPECT_DOUBLE_EQ(read.orientation.w(), 0.6);
    EXPECT_DOUBLE_EQ(read.orientation.z(), -0.8);
    EXPECT_EQ(read.simulationTime, 21600.0);
    EXPECT_EQ(read.timeScale, 1e15);
    EXPECT_EQ(read.fovDegrees, 12.5);
    EXPECT_EQ(read.frameMode, 1);
    EXPECT_TRUE(read.notes.isEmpty());
    ASSERT_TRUE(parseStateUrl(QUrl("orrel:Earth?jd=2451545&qw=1&frame=galactic"), &read, &error));
    EXPECT_EQ(read.position, Eigen::Vector3d::Zero());
    EXPECT_FALSE(read.timeScale.has_value());
    EXPECT_FALSE(read.fovDegrees.has_value());
    EXPECT_EQ(read.frameMode, -1);
    EXPECT_TRUE(read.notes.isEmpty());
    EXPECT_FALSE(parseStateUrl(QUrl("orrel:Earth?jd=2451545&qw=0&qx=1e-13"), &read, &error));
    EXPECT_EQ(error, "Bad or missing orientation in URL");
    EXPECT_FALSE(parseStateUrl(QUrl("orrel:Earth?qw=1"), &read, &error));
    EXPECT_EQ(error, "URL time is outside the allowed range");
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
