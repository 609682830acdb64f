#include "app/catalog/json_reader.h"
#include "app/catalog/star_catalog_file.h"
#include "app/catalog/star_names_file.h"
#include "common/constants.h"
#include "tests/support/qt_message_capture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The data directory's star names, made by scripts/prepare-data.sh, all name
// stars of its star file, as the package writes them.
TEST(StarNamesData, EveryEntryNamesAStarAtItsPublishedPlace)
{
    const QString starsFile = QStringLiteral(ORRELIS_DATA_DIR "/tycho2.stars");
    const QString namesFile = QStringLiteral(ORRELIS_DATA_DIR "/starnames.json");
    if (!QFile::exists(starsFile) || !QFile::exists(namesFile)) {
        GTEST_SKIP() << "no tycho2.stars or starnames.json: run scripts/prepare-data.sh";
    }
    const auto catalog = loadStarCatalog(starsFile);
    ASSERT_TRUE(catalog);
    QFile file(namesFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QVariant list;
    ASSERT_TRUE(parseJson(file.readAll(), &list));
    const int entries = list.toList().size();
    EXPECT_GT(entries, 100);

    testsupport::QtMessageCapture messages;
    const auto layer = loadStarNames(namesFile, *catalog);
    ASSERT_TRUE(layer);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
    EXPECT_EQ(int(layer->labels().size()), entries);

    // α Andromedae at 00h 08m 23.26s, +29° 05′ 25.6″ (J2000).
    const double ra = 2.096917 * kRadiansPerDegree;
    const double dec = 29.090444 * kRadiansPerDegree;
    const Eigen::Vector3d alpheratz(std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec));
    bool found = false;
    for (const auto& label : layer->labels()) {
        // The names are the package's as read from its JSON: no escape is left in.
        EXPECT_EQ(label.text.find('\\'), std::string::npos) << label.text;
        if (label.text == " Alpheratz") {
            found = true;
            EXPECT_LT(
                std::acos(std::min(1.0, label.position.cast<double>().normalized().dot(alpheratz))) / kRadiansPerDegree,
                0.01);
        }
    }
    EXPECT_TRUE(found);
}

} // namespace
