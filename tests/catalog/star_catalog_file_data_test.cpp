/*
 * Loads the prepared star file once and looks up three bright stars by their packed identifiers.
 * Their places, held in radians, are turned back to degrees and compared with published values.
 * Without the file the test is skipped.
 */
#include "app/catalog/star_catalog_file.h"
#include "common/constants.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The data directory's star file, made by scripts/prepare-data.sh, holds the
// bright stars at their published J2000 positions.
TEST(StarCatalogData, BrightStarsAtTheirPublishedPositions)
{
    const QString fileName = QStringLiteral(ORRELIS_DATA_DIR "/tycho2.stars");
    if (!QFile::exists(fileName)) {
        GTEST_SKIP() << "no tycho2.stars: run scripts/prepare-data.sh";
    }
    const auto catalog = loadStarCatalog(fileName);
    ASSERT_TRUE(catalog);
    struct Case {
        const char* name;
        std::uint32_t identifier;
        double rightAscension; // degrees
        double declination;
        double magnitude;
    };
    const Case cases[] = {
        { "Polaris, TYC 4628-237-1", 1002374628u, 37.95456, 89.26411, 2.0 },
        { "Vega, TYC 3105-2070-1", 1020703105u, 279.23473, 38.78369, 0.0 },
        { "Sirius, TYC 5949-2777-1", 1027775949u, 101.28716, -16.71612, -1.5 },
    };
    for (const Case& c : cases) {
        const tavril::StarRecord* star = catalog->findStar(c.identifier);
        ASSERT_NE(star, nullptr) << c.name;
        // Polaris has a cosine of about 0.0128, so 0.01 degrees on the sky allows about 0.78
        // degrees of right ascension there.
        const double cosDec = std::cos(c.declination * kRadiansPerDegree);
        // The remainder lies within ±180 degrees, so 359.999 against 0.001 differs by 0.002.
        EXPECT_NEAR(
            std::remainder(star->rightAscension / kRadiansPerDegree - c.rightAscension, 360.0) * cosDec, 0.0, 0.01)
            << c.name;
        EXPECT_NEAR(star->declination / kRadiansPerDegree, c.declination, 0.01) << c.name;
        EXPECT_NEAR(star->apparentMagnitude, c.magnitude, 0.6) << c.name;
        EXPECT_LE(star->colorIndex, 2.5f) << c.name;
    }
}

} // namespace
