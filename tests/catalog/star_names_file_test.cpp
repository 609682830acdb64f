/*
 * Checks how a JSON list of star names becomes a label layer over a small catalog built in memory.
 * loadStarNames takes a path and readStarNames the bytes themselves; both look up each tychoId in
 * the catalog and place the label at that star. The first test checks the labels' text, place,
 * visibility angle and colour. The others check the messages for bad input and for files that
 * cannot be opened, and that one bad record does not cost the good ones.
 */
#include "app/catalog/star_names_file.h"

#include "app/catalog/json_reader.h"
#include "common/constants.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/hostile_files.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using tavril::SkyLabelLayer;
using tavril::StarCatalog;

namespace {

constexpr std::uint32_t SiriusId = 1027775949u; // TYC 5949-2777-1
// This and the next identifier are called after the magnitudes smallCatalog() gives them, 2.0 and
// 4.0, which make the expected visibility angles easy to work out.
constexpr std::uint32_t SecondMagnitudeId = 1002374628u;
constexpr std::uint32_t FourthMagnitudeId = 1020703105u;
constexpr std::uint32_t AccentedId = 1001921754u;
// TYC3 = 3 packs above 2^31.
constexpr std::uint32_t HighId = 3000000001u;

// Unit vector towards a place on the sky, with z to the north celestial pole: (0, 0) gives (1, 0,
// 0), and a declination of 90 gives (0, 0, 1) up to rounding.
Eigen::Vector3d direction(double rightAscensionDegrees, double declinationDegrees)
{
    const double ra = rightAscensionDegrees * kRadiansPerDegree;
    const double dec = declinationDegrees * kRadiansPerDegree;
    return Eigen::Vector3d(std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec));
}

// Five stars for the tests to name, given in degrees and stored in radians. They are added out of
// identifier order, the largest first, and the index is built after the last one so that it covers
// them all.
tavril::CountedPtr<StarCatalog> smallCatalog()
{
    auto catalog = tavril::makeCounted<StarCatalog>();
    const auto add = [&catalog](std::uint32_t id, double ra, double dec, float magnitude) {
        catalog->addStar(id, float(ra * kRadiansPerDegree), float(dec * kRadiansPerDegree), magnitude, 0.5f);
    };
    add(HighId, 10.0, -5.0, 9.0f);
    add(SiriusId, 101.28716, -16.71612, -1.46f);
    add(SecondMagnitudeId, 37.95456, 89.26411, 2.0f);
    add(FourthMagnitudeId, 200.0, 10.0, 4.0f);
    add(AccentedId, 300.0, -40.0, 5.0f);
    catalog->buildCatalogIndex();
    return catalog;
}

TEST(StarNamesFile, NamesTheCatalogsStarsWhereTheyAre)
{
    const auto catalog = smallCatalog();
    testsupport::ScratchDirectory scratch;
    // Six records for five labels: identifier 5 is not in the catalog and is passed over without a
    // message. One record has its name before its identifier, as the order of keys in a JSON
    // object carries no meaning.
    const QByteArray list = "[\n"
                            " {\"tychoId\": 1027775949, \"name\": \"Sirius\"},\n"
                            " {\"tychoId\": 5, \"name\": \"Not in the catalog\"},\n"
                            " {\"tychoId\": 1002374628, \"name\": \"Polaris\"},\n"
                            " {\"tychoId\": 1020703105, \"name\": \"Faint\"},\n"
                            " {\"name\": \"B\xc3\xa9l\xc3\xa9nos\", \"tychoId\": 1001921754},\n"
                            " {\"tychoId\": 3000000001, \"name\": \"High\"}\n"
                            "]\n";
    testsupport::QtMessageCapture messages;
    const auto layer = loadStarNames(scratch.write(QStringLiteral("starnames.json"), list), *catalog);
    ASSERT_TRUE(layer);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
    // A freshly loaded layer is hidden until something shows it.
    EXPECT_FALSE(layer->isVisible());

    struct Expected {
        // The label's text is the listed name with a space put before it.
        const char* text;
        double rightAscension; // degrees
        double declination;
        // Not limited to a full turn: Sirius at magnitude −1.46 comes to about 187 radians.
        float visibility; // radians
        float tolerance;
    };
    // (2.512^(2 − m))^1.5 × π/2: π/2 at m = 2, 0.09910 at m = 4.
    const Expected expected[] = {
        { " Sirius", 101.28716, -16.71612, float(std::pow(std::pow(2.512, 3.46), 1.5) * 1.5707964), 1e-4f },
        { " Polaris", 37.95456, 89.26411, 1.5707964f, 0.0f },
        { " Faint", 200.0, 10.0, 0.09910f, 1e-5f },
        { " B\xc3\xa9l\xc3\xa9nos", 300.0, -40.0, float(std::pow(2.512, -4.5) * 1.5707964), 1e-6f },
        { " High", 10.0, -5.0, float(std::pow(2.512, -10.5) * 1.5707964), 1e-7f },
    };
    const std::vector<SkyLabelLayer::SkyLabel>& labels = layer->labels();
    // Has to stop the test on a mismatch, because the loop indexes expected by the number of
    // labels. Labels come in the order of the list, not of the catalog.
    ASSERT_EQ(labels.size(), std::size(expected));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(labels[i].text, e.text);
        // Labels sit at 0.99 of the unit sphere's radius, in the direction of their star.
        EXPECT_TRUE(testsupport::vectorsNear(
            labels[i].position.cast<double>(), 0.99 * direction(e.rightAscension, e.declination), 1e-6))
            << e.text;
        EXPECT_NEAR(labels[i].visibilityAngle, e.visibility, e.tolerance) << e.text;
        // The colour is the same for bright and faint stars; only the visibility angle depends on
        // the magnitude.
        EXPECT_EQ(labels[i].color.red(), 0.5f);
        EXPECT_EQ(labels[i].color.green(), 0.5f);
        EXPECT_EQ(labels[i].color.blue(), 0.7f);
    }
}

TEST(StarNamesFile, ReportsEachProblemAndKeepsTheRest)
{
    const auto catalog = smallCatalog();
    const QString badId = QStringLiteral("Bad or missing Tycho ID in star names list");
    const QString badName = QStringLiteral("Bad or missing name in star names list");
    struct Case {
        const char* name;
        QByteArray text;
        QStringList messages;
        int labels; // −1: no layer
    };
    // The colon after "name" is missing on the third line, where the parser has to place the
    // error.
    const QByteArray broken = "[\n {\"tychoId\": 1027775949,\n \"name\" \"Sirius\"}\n]";
    JsonError parseError;
    QVariant ignored;
    // The parser is run directly first, so that the expected message is built from its own words
    // and only the line number is fixed here.
    ASSERT_FALSE(parseJson(broken, &ignored, &parseError));
    EXPECT_EQ(parseError.line, 3);
    // The parser quotes what it last read: a "%2" there is the file's, not the line's place.
    const QByteArray percent = "[\n {\"name\": \"Sirius %2\n\"}]";
    JsonError percentError;
    ASSERT_FALSE(parseJson(percent, &ignored, &percentError));
    // Without "%2" in the parser's message the case below would no longer test anything. Its
    // expected text is joined with + because a later arg() would put the line number in place of
    // that "%2".
    ASSERT_TRUE(percentError.message.contains(QLatin1String("%2")));
    // A record that is no object is reported three times: for itself, then for the identifier and
    // the name it lacks. 4294967296 is 2^32, one more than 32 bits hold, while 3000000001 is
    // accepted. 1.0e9 is a valid identifier that no star here has, so three records leave two
    // labels, both on Sirius: repeated identifiers are kept.
    const Case cases[] = {
        { "parse error", broken,
            { QStringLiteral("Error parsing star names list: %1 (line: 3)").arg(parseError.message) }, -1 },
        { "parse error quoting a percent sign", percent,
            { QStringLiteral("Error parsing star names list: ") + percentError.message + QStringLiteral(" (line: ")
                + QString::number(percentError.line) + QStringLiteral(")") },
            -1 },
        { "not a list", "{\"tychoId\": 1027775949, \"name\": \"Sirius\"}",
            { QStringLiteral("Star names file must contain a single JSON list.") }, -1 },
        { "empty list", "[]", {}, 0 },
        { "record not an object", "[7, {\"tychoId\": 1027775949, \"name\": \"Sirius\"}]",
            { QStringLiteral("Bad record in star names list."), badId, badName }, 1 },
        { "identifiers that are not unsigned 32-bit integers",
            "[{\"tychoId\": \"Sirius\", \"name\": \"A\"}, {\"tychoId\": -1, \"name\": \"B\"},"
            " {\"tychoId\": 4294967296, \"name\": \"C\"}, {\"tychoId\": 1.5, \"name\": \"D\"},"
            " {\"name\": \"E\"}, {\"tychoId\": null, \"name\": \"F\"}, {\"tychoId\": true, \"name\": \"G\"},"
            " {\"tychoId\": 3000000001, \"name\": \"High\"}]",
            { badId, badId, badId, badId, badId, badId, badId }, 1 },
        { "identifier as text or an integral number",
            "[{\"tychoId\": \"1027775949\", \"name\": \"A\"},"
            " {\"tychoId\": 1.0e9, \"name\": \"B\"}, {\"tychoId\": 1027775949.0, \"name\": \"C\"}]",
            {}, 2 },
        { "names that are not text",
            "[{\"tychoId\": 1027775949, \"name\": 5}, {\"tychoId\": 1027775949}, {\"tychoId\": 1027775949, "
            "\"name\": [\"Sirius\"]}]",
            { badName, badName, badName }, 0 },
        { "unknown stars skipped silently", "[{\"tychoId\": 42, \"name\": \"Nobody\"}]", {}, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::QtMessageCapture messages;
        const auto layer = readStarNames(c.text, *catalog);
        EXPECT_EQ(messages.messages(), c.messages);
        // No layer and a layer without labels are different results: "[]" is a valid list and
        // gives the latter.
        if (c.labels < 0) {
            EXPECT_FALSE(layer);
        } else {
            ASSERT_TRUE(layer);
            EXPECT_EQ(int(layer->labels().size()), c.labels);
        }
    }

    testsupport::ScratchDirectory scratch;
    const QString missing = scratch.path(QStringLiteral("starnames.json"));
    testsupport::QtMessageCapture messages;
    // A missing names file is logged with the system's reason.
    EXPECT_FALSE(loadStarNames(missing, *catalog));
    EXPECT_EQ(messages.messages(),
        QStringList { QStringLiteral("Error opening star names file %1: No such file or directory").arg(missing) });
}

} // namespace

TEST(StarNamesFile, FilesThatAreNoRegularFilesAreRefusedWithoutWaiting)
{
    const auto catalog = smallCatalog();
    testsupport::ScratchDirectory scratch;
    testsupport::HostileFiles hostile(scratch.path(QString()));
    hostile.expectEachRefused([&](const QString& path) { return bool(loadStarNames(path, *catalog)); },
        [](const QString& path, const QString& reason) {
            // The two-argument arg() fills both places in one pass, so a percent sign in the path
            // is not taken for a place marker.
            return QStringLiteral("Error opening star names file %1: %2").arg(path, reason);
        },
        "[ {\"tychoId\": 1027775949, \"name\": \"Sirius\"}");
}
