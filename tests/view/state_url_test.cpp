#include "app/view/state_url.h"

#include "app/catalog/catalog_values.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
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
        record.frameMode = 3;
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

    // Missing items, and numbers up to the cap, are read without a word; a
    // rate up to the cap reads as a number but is more than the view takes.
    ASSERT_TRUE(
        parseStateUrl(QUrl("orrel:Earth?jd=2451545.25&qw=3&qz=-4&x=-1e15&ts=1e15&fov=12.5&frame=bfix"), &read, &error))
        << error.toStdString();
    EXPECT_EQ(read.position, Eigen::Vector3d(-1e15, 0.0, 0.0));
    EXPECT_DOUBLE_EQ(read.orientation.w(), 0.6);
    EXPECT_DOUBLE_EQ(read.orientation.z(), -0.8);
    EXPECT_EQ(read.simulationTime, 21600.0);
    EXPECT_FALSE(read.timeScale.has_value());
    EXPECT_EQ(read.fovDegrees, 12.5);
    EXPECT_EQ(read.frameMode, 1);
    EXPECT_EQ(read.notes, QStringList { "URL item \"ts\" is outside 0.01x to 100,000,000x time, either way; ignored" });
    ASSERT_TRUE(parseStateUrl(QUrl("orrel:Earth?jd=2451545&qw=1"), &read, &error));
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

// Every item given that the record leaves out is named by its key, and the
// record holds only what the view takes; the rest of the URL is still read.
TEST(StateUrl, ItemsLeftOutAreNamed)
{
    const QString frameWords = "URL item \"frame\" is none of icrf, bfix, synodic, track, tracklev; frame kept";
    const QString tsOutside = "URL item \"ts\" is outside 0.01x to 100,000,000x time, either way; ignored";
    const QString fovOutside = "URL item \"fov\" is outside 0.1° to 90°; ignored";
    const struct Case {
        const char* items;
        int frameMode;
        const char* frameTarget;
        std::optional<double> timeScale;
        std::optional<double> fovDegrees;
        std::optional<int> clouds;
        QStringList notes;
    } cases[] = {
        { "", -1, "", {}, {}, {}, {} },
        // A word the table does not have keeps the view's frame.
        { "frame=fixed", -1, "", {}, {}, {}, { frameWords } },
        { "frame=bogus", -1, "", {}, {}, {}, { frameWords } },
        { "frame=lock", -1, "", {}, {}, {}, { frameWords } },
        { "frame=ICRF", -1, "", {}, {}, {}, { frameWords } },
        { "frame=", -1, "", {}, {}, {}, { frameWords } },
        { "frame=synodic", 2, "", {}, {}, {}, {} },
        { "frame=track&ftarget=Moon", 3, "Moon", {}, {}, {}, {} },
        // A locked frame toward no body has the inertial axes.
        { "frame=track", 0, "", {}, {}, {}, { "URL item \"frame\": track needs an \"ftarget\"; inertial frame taken" } },
        { "frame=tracklev&ftarget=", 0, "", {}, {}, {},
            { "URL item \"frame\": tracklev needs an \"ftarget\"; inertial frame taken" } },
        { "frame=bfix&ftarget=Moon", 1, "", {}, {}, {},
            { "URL item \"ftarget\" is read only with frame track or tracklev; ignored" } },
        { "ftarget=Moon", -1, "", {}, {}, {},
            { "URL item \"ftarget\" is read only with frame track or tracklev; ignored" } },
        // Rates: 0 pauses; 0.01 to 1e8 either way.
        { "ts=0", -1, "", 0.0, {}, {}, {} },
        { "ts=1e8", -1, "", 1e8, {}, {}, {} },
        { "ts=-0.01", -1, "", -0.01, {}, {}, {} },
        { "ts=1e9", -1, "", {}, {}, {}, { tsOutside } },
        { "ts=-1.5e14", -1, "", {}, {}, {}, { tsOutside } },
        { "ts=0.001", -1, "", {}, {}, {}, { tsOutside } },
        { "fov=0.1", -1, "", {}, 0.1, {}, {} },
        { "fov=90", -1, "", {}, 90.0, {}, {} },
        { "fov=500", -1, "", {}, {}, {}, { fovOutside } },
        { "fov=90.001", -1, "", {}, {}, {}, { fovOutside } },
        { "fov=0.05", -1, "", {}, {}, {}, { fovOutside } },
        { "fov=-30", -1, "", {}, {}, {}, { fovOutside } },
        { "clouds=2", -1, "", {}, {}, 2, {} },
        { "clouds=2.5", -1, "", {}, {}, {}, { "URL item \"clouds\" is not a whole number; ignored" } },
        { "clouds=", -1, "", {}, {}, {}, { "URL item \"clouds\" is not a whole number; ignored" } },
        { "atm=abc", -1, "", {}, {}, {}, { "URL item \"atm\" is not a whole number; ignored" } },
        // Keys no reader takes, each named once.
        { "fvo=30", -1, "", {}, {}, {}, { "URL item \"fvo\" is unknown; ignored" } },
        { "fvo=30&zoom=2&fvo=1", -1, "", {}, {}, {}, { "URL items \"fvo\", \"zoom\" are unknown; ignored" } },
        { "upx=0&upy=1&upz=0", -1, "", {}, {}, {},
            { "URL items \"upx\", \"upy\", \"upz\" are read only with frame tracklev; ignored" } },
        // The first of a repeated key is read.
        { "fov=30&fov=40", -1, "", {}, 30.0, {}, { "URL item \"fov\" is given again; the first is read" } },
        { "ts=2&clouds=1&ts=3&clouds=0", -1, "", 2.0, {}, 1,
            { "URL items \"ts\", \"clouds\" are given again; the first of each is read" } },
        // All of them, in the order of the table's keys.
        { "zz=1&frame=fixed&ts=1e9&fov=abc&atm=x&ftarget=Moon", -1, "", {}, {}, {},
            { frameWords, "URL item \"ftarget\" is read only with frame track or tracklev; ignored", tsOutside,
                "URL item \"fov\" is not a usable number; ignored", "URL item \"atm\" is not a whole number; ignored",
                "URL item \"zz\" is unknown; ignored" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        const QString text = QStringLiteral("orrel:Earth?jd=2451545.25&qw=1&x=7&") + QLatin1String(c.items);
        StateUrlRecord read;
        QString error;
        ASSERT_TRUE(parseStateUrl(QUrl(text, QUrl::TolerantMode), &read, &error)) << error.toStdString();
        EXPECT_EQ(read.notes, c.notes);
        EXPECT_EQ(read.frameMode, c.frameMode);
        EXPECT_EQ(read.frameTarget, QLatin1String(c.frameTarget));
        EXPECT_EQ(read.timeScale, c.timeScale);
        EXPECT_EQ(read.fovDegrees, c.fovDegrees);
        EXPECT_EQ(read.clouds, c.clouds);
        EXPECT_EQ(read.position, Eigen::Vector3d(7.0, 0.0, 0.0));
        EXPECT_EQ(read.simulationTime, 21600.0);
    }

}

// Keys no reader takes are named on one line and cut as values are: a line
// break in one writes no line of its own on the terminal or the status line,
// and a long one does not fill them.
TEST(StateUrl, UnknownKeysAreCutAndEscaped)
{
    const QString longKey(20000, QLatin1Char('k'));
    const QUrl url(QStringLiteral("orrel:Earth?jd=2451545.25&qw=1&") + longKey
            + QStringLiteral("=1&fov%0AError%20Item%20'Earth':%20forged=2&tab%09key=3"),
        QUrl::TolerantMode);
    StateUrlRecord read;
    QString error;
    ASSERT_TRUE(parseStateUrl(url, &read, &error)) << error.toStdString();
    EXPECT_EQ(read.notes,
        QStringList { "URL items \"" + QString(60, QLatin1Char('k'))
            + "...\", \"fov\\nError Item 'Earth': forged\", \"tab\\tkey\" are unknown; ignored" });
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
        "orrel:Earth?ftarget=Moon&upx=0.000000000000000&upy=0.600000000000000&upz=0.800000000000000&select=Moon"
        "&frame=tracklev"
        "&jd=2451545.500000&x=1.000000&y=-2.500000&z=100000000.000000&qw=0.500000&qx=-0.500000&qy=0.500000"
        "&qz=-0.500000&ts=0.001&fov=33.3333");
    // Read back, every item is known and used, up direction and all, but the
    // rate, slower than a URL sets.
    StateUrlRecord read;
    QString error;
    ASSERT_TRUE(parseStateUrl(throughText(writeStateUrl(record)), &read, &error)) << error.toStdString();
    EXPECT_EQ(read.notes, QStringList { "URL item \"ts\" is outside 0.01x to 100,000,000x time, either way; ignored" });
    EXPECT_EQ(read.frameTarget, "Moon");
    EXPECT_EQ(read.selection, "Moon");
    EXPECT_EQ(read.frameMode, 4);
    EXPECT_EQ(read.up, record.up);
    for (int mode : { 0, 1, 2, 3, 4, 5, -1 }) {
        EXPECT_EQ(stateUrlFrameWord(mode),
            QStringList({ "icrf", "bfix", "synodic", "track", "tracklev", "icrf", "icrf" })[mode < 0 ? 6 : mode]);
    }
}

// A level-locked frame is read with the up it was written with, each
// component to the last digit a double holds; an up that gives no direction,
// or comes with another frame, is told and left out; one that does not read
// refuses the URL, as a frame turned about the wrong up would put the camera
// where the URL never said.
TEST(StateUrl, TheLevelLockedUpIsReadWithItsFrame)
{
    const QString noDirection = "URL items \"upx\", \"upy\", \"upz\" give no direction; up (0, 1, 0) taken";
    const struct Case {
        const char* items;
        int frameMode;
        std::optional<Eigen::Vector3d> up;
        QStringList notes;
    } cases[] = {
        { "frame=tracklev&ftarget=Moon&upx=0&upy=0.6&upz=0.8", 4, Eigen::Vector3d(0.0, 0.6, 0.8), {} },
        { "frame=tracklev&ftarget=Moon&upx=0.123456789012345&upy=-0.5&upz=0.858317064774283", 4,
            Eigen::Vector3d(0.123456789012345, -0.5, 0.858317064774283), {} },
        { "frame=tracklev&ftarget=Moon", 4, {}, {} },
        // A component not given reads 0.
        { "frame=tracklev&ftarget=Moon&upz=2", 4, Eigen::Vector3d(0.0, 0.0, 2.0), {} },
        { "frame=tracklev&ftarget=Moon&upx=0&upy=0&upz=0", 4, {}, { noDirection } },
        { "frame=tracklev&ftarget=Moon&upy=1&upy=2", 4, Eigen::Vector3d::UnitY(),
            { "URL item \"upy\" is given again; the first is read" } },
        { "frame=track&ftarget=Moon&upy=1", 3, {}, { "URL item \"upy\" is read only with frame tracklev; ignored" } },
        { "frame=track&ftarget=Moon&upy=abc", 3, {}, { "URL item \"upy\" is read only with frame tracklev; ignored" } },
        { "frame=tracklev&upy=1", 0, {},
            { "URL item \"frame\": tracklev needs an \"ftarget\"; inertial frame taken" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        StateUrlRecord read;
        QString error;
        const QString text = QStringLiteral("orrel:Earth?jd=2451545.25&qw=1&") + QLatin1String(c.items);
        ASSERT_TRUE(parseStateUrl(QUrl(text, QUrl::TolerantMode), &read, &error)) << error.toStdString();
        EXPECT_EQ(read.frameMode, c.frameMode);
        EXPECT_EQ(read.up, c.up);
        EXPECT_EQ(read.notes, c.notes);
    }

    for (const char* key : { "upx", "upy", "upz" }) {
        SCOPED_TRACE(key);
        StateUrlRecord read;
        read.center = "untouched";
        QString error;
        const QString text
            = QStringLiteral("orrel:Earth?jd=2451545.25&qw=1&frame=tracklev&ftarget=Moon&%1=1e400").arg(key);
        EXPECT_FALSE(parseStateUrl(QUrl(text, QUrl::TolerantMode), &read, &error));
        EXPECT_EQ(error, QStringLiteral("URL item \"%1\" is not a usable number").arg(key));
        EXPECT_EQ(read.center, "untouched");
    }
}

} // namespace
