/*
 * Writes small star files into a scratch directory, loads them with loadStarCatalog and inspects
 * the result through stars() and findStar(). The cases go from well-formed records with duplicates
 * and a cut tail, over empty, absent and NaN input, to paths that must be refused. Captured
 * messages show which failures are logged and which stay silent.
 */
#include "app/catalog/star_catalog_file.h"

#include "common/constants.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/hostile_files.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>
#include <limits>
#include <vector>

namespace {

// One record as the file stores it: five fields of four bytes, 20 in all, in this order. Angles
// are degrees here and radians once loaded.
struct FileStar {
    std::uint32_t identifier;
    float rightAscension; // degrees
    float declination;
    float magnitude;
    float colorIndex;
};

QByteArray starFileBytes(const std::vector<FileStar>& stars)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    // At its default double precision QDataStream would write a float as eight bytes and break the
    // 20-byte record.
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    for (const FileStar& star : stars) {
        // The cast keeps the 32 bits: HighId, 3000000001, is written as −1294967295 and has to be
        // read back as unsigned.
        out << static_cast<qint32>(star.identifier) << star.rightAscension << star.declination << star.magnitude
            << star.colorIndex;
    }
    return bytes;
}

// TYC 4628-237-1 and TYC 3105-2070-1 packed as TYC1 + 10000 TYC2 + 10^9 TYC3.
constexpr std::uint32_t PolarisId = 1002374628u;
constexpr std::uint32_t VegaId = 1020703105u;
// Largest packing: TYC3 = 3 puts the identifier above 2^31.
constexpr std::uint32_t HighId = 3000000001u;

TEST(StarCatalogFile, ReadsRecordsIntoAnIndexedCatalog)
{
    testsupport::ScratchDirectory scratch;
    const std::vector<FileStar> stars = {
        { HighId, 10.0f, -5.0f, 9.5f, 0.3f },
        { VegaId, 279.23473f, 38.78369f, 0.03f, 0.0f },
        { PolarisId, 37.95456f, 89.26411f, 1.97f, 3.1f },
        { 7u, 100.0f, 0.0f, 5.0f, 1.0f },
        { 7u, 200.0f, 0.0f, 6.0f, 1.0f },
    };
    QByteArray bytes = starFileBytes(stars);
    // A partial record at the end is dropped.
    bytes.append(starFileBytes({ { 99u, 1.0f, 1.0f, 1.0f, 1.0f } }).left(13));
    const auto catalog = loadStarCatalog(scratch.write("tycho2.stars", bytes));
    ASSERT_TRUE(catalog);

    const auto& records = catalog->stars();
    ASSERT_EQ(records.size(), stars.size());
    // Equal neighbours are allowed, because the identifier 7 occurs twice and both records are
    // kept.
    for (std::size_t i = 1; i < records.size(); ++i) {
        EXPECT_LE(records[i - 1].identifier, records[i].identifier);
    }
    // Taken as signed, HighId would be negative and come first instead of last.
    EXPECT_EQ(records.back().identifier, HighId);
    // The 13 leftover bytes include the whole identifier 99, so finding it would mean that a cut
    // record was kept.
    EXPECT_EQ(catalog->findStar(99u), nullptr);

    const tavril::StarRecord* high = catalog->findStar(HighId);
    ASSERT_NE(high, nullptr);
    EXPECT_FLOAT_EQ(high->apparentMagnitude, 9.5f);

    // Which of two records with the same identifier is found is left open; only that one of them
    // is.
    const tavril::StarRecord* duplicate = catalog->findStar(7u);
    ASSERT_NE(duplicate, nullptr);
    EXPECT_TRUE(duplicate->apparentMagnitude == 5.0f || duplicate->apparentMagnitude == 6.0f);

    const tavril::StarRecord* polaris = catalog->findStar(PolarisId);
    ASSERT_NE(polaris, nullptr);
    // The product is formed in double and rounded to float once. The comparison is exact, so
    // multiplying in float could fail it by a last bit.
    EXPECT_EQ(polaris->rightAscension, static_cast<float>(double(37.95456f) * kRadiansPerDegree));
    EXPECT_EQ(polaris->declination, static_cast<float>(double(89.26411f) * kRadiansPerDegree));
    EXPECT_FLOAT_EQ(polaris->apparentMagnitude, 1.97f);
    // The file gives 3.1 for this star, which is cut to the cap of 2.5.
    EXPECT_FLOAT_EQ(polaris->colorIndex, 2.5f);
    const tavril::StarRecord* vega = catalog->findStar(VegaId);
    ASSERT_NE(vega, nullptr);
    EXPECT_FLOAT_EQ(vega->colorIndex, 0.0f);
}

TEST(StarCatalogFile, EmptyAndMissingFiles)
{
    testsupport::ScratchDirectory scratch;
    testsupport::QtMessageCapture qtMessages;
    testsupport::DebugLogCapture debugLog;

    const auto empty = loadStarCatalog(scratch.write("empty.stars", QByteArray()));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->stars().empty());
    // Both ends of the 32-bit range are looked up too, since a search in an empty catalog has no
    // record to compare with.
    for (std::uint32_t id : { 0u, PolarisId, HighId, std::numeric_limits<std::uint32_t>::max() }) {
        EXPECT_EQ(empty->findStar(id), nullptr) << id;
    }

    // An absent file yields no catalog but, unlike a refused one, no message either.
    EXPECT_FALSE(loadStarCatalog(scratch.path("absent.stars")));
    EXPECT_TRUE(qtMessages.messages().isEmpty());
    EXPECT_TRUE(debugLog.messages().empty());
}

TEST(StarCatalogFile, NotANumberColourIndexIsKept)
{
    // The cap does not turn NaN into a colour; the layers saturate it.
    testsupport::ScratchDirectory scratch;
    // The magnitude is NaN as well, and the star still has to be kept.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto catalog = loadStarCatalog(scratch.write("nan.stars", starFileBytes({ { 1u, 0.0f, 0.0f, nan, nan } })));
    ASSERT_TRUE(catalog);
    ASSERT_EQ(catalog->stars().size(), 1u);
    EXPECT_TRUE(std::isnan(catalog->stars()[0].colorIndex));
}

} // namespace

// A FIFO, a device or a directory named as the star file is refused with a
// line instead of being waited for or read without end.
TEST(StarCatalogFile, RefusedFilesAreNeitherWaitedForNorRead)
{
    testsupport::ScratchDirectory scratch;
    testsupport::HostileFiles hostile(scratch.path(QString()));
    const QString zero = scratch.path("zero.stars");
    // The link leads to a device that never reports an end, so reading until the end would not
    // return.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    struct Case {
        QString path;
        QString reason;
    };
    // The second FIFO holds 40 bytes, two whole records, so it is the kind of file that counts and
    // not whether data is waiting. The last file is a single byte over the limit.
    const Case cases[] = {
        { hostile.fifoWithoutWriter("silent.stars"), "not a regular file" },
        { hostile.fifoHolding("pipe.stars", QByteArray(40, '\x01')), "not a regular file" },
        { zero, "not a regular file" },
        { hostile.directory("folder.stars"), "it is a directory" },
        { hostile.sparseFile("large.stars", MaxStarCatalogFileBytes + 1),
            QStringLiteral("the file is larger than %1 bytes").arg(MaxStarCatalogFileBytes) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        testsupport::QtMessageCapture messages;
        // Starting from true, a load that never finished cannot pass for a refusal.
        bool loaded = true;
        EXPECT_TRUE(hostile.finishesBeforeDeadline([&] { loaded = bool(loadStarCatalog(c.path)); }));
        EXPECT_FALSE(loaded);
        EXPECT_EQ(messages.messages(),
            QStringList { QStringLiteral("Star catalog file %1 not loaded: %2").arg(c.path, c.reason) });
    }
}
