#include "tavril/geometry/star_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using tavril::StarCatalog;
using tavril::StarRecord;

namespace {

// The fields of every record carry its identifier, so a record torn apart by
// the sort shows.
void addTaggedStar(StarCatalog& catalog, std::uint32_t identifier)
{
    catalog.addStar(identifier, float(identifier % 1000), float(identifier / 1000 % 1000),
        float(identifier / 1000000 % 1000), float(identifier >> 24));
}

void expectSortedAndWhole(const StarCatalog& catalog, std::vector<std::uint32_t> identifiers)
{
    std::sort(identifiers.begin(), identifiers.end());
    ASSERT_EQ(catalog.stars().size(), identifiers.size());
    for (std::size_t i = 0; i < identifiers.size(); ++i) {
        const StarRecord& star = catalog.stars()[i];
        ASSERT_EQ(star.identifier, identifiers[i]) << "record " << i;
        EXPECT_EQ(star.rightAscension, float(star.identifier % 1000));
        EXPECT_EQ(star.declination, float(star.identifier / 1000 % 1000));
        EXPECT_EQ(star.apparentMagnitude, float(star.identifier / 1000000 % 1000));
        EXPECT_EQ(star.colorIndex, float(star.identifier >> 24));
    }
}

} // namespace

TEST(StarCatalog, IndexSortsByUnsignedIdentifierAndFindsEveryStar)
{
    // Identifiers over the whole unsigned range, the extremes, repeats, and
    // runs that share all but one digit of any width a sort might use.
    std::vector<std::uint32_t> identifiers = { 0u, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 42u, 42u, 42u };
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        identifiers.push_back(random());
    }
    for (std::uint32_t low = 0; low < 3000; low += 7) {
        identifiers.push_back(0x12300000u | low);
        identifiers.push_back((low << 20) | 0x5u);
    }
    for (int i = 0; i < 500; ++i) {
        identifiers.push_back(identifiers[random() % identifiers.size()]);
    }
    std::shuffle(identifiers.begin(), identifiers.end(), random);

    StarCatalog catalog;
    for (std::uint32_t identifier : identifiers) {
        addTaggedStar(catalog, identifier);
    }
    catalog.buildCatalogIndex();
    expectSortedAndWhole(catalog, identifiers);
    for (std::uint32_t identifier : identifiers) {
        const StarRecord* found = catalog.findStar(identifier);
        ASSERT_NE(found, nullptr) << identifier;
        EXPECT_EQ(found->identifier, identifier);
        EXPECT_TRUE(found == catalog.stars().data() || (found - 1)->identifier < identifier)
            << "not the first record of " << identifier;
    }
    EXPECT_EQ(catalog.findStar(1u), nullptr);

    // Indexing again, or a catalog already in order, leaves it as it is.
    catalog.buildCatalogIndex();
    expectSortedAndWhole(catalog, identifiers);
}

TEST(StarCatalog, SmallAndEmptyCatalogsIndex)
{
    StarCatalog empty;
    empty.buildCatalogIndex();
    EXPECT_TRUE(empty.stars().empty());
    EXPECT_EQ(empty.findStar(0u), nullptr);

    StarCatalog two;
    addTaggedStar(two, 0xFFFFFFFFu);
    addTaggedStar(two, 3u);
    two.buildCatalogIndex();
    expectSortedAndWhole(two, { 0xFFFFFFFFu, 3u });
    // A record appended out of order to an indexed catalog is sorted in again.
    addTaggedStar(two, 7u);
    two.buildCatalogIndex();
    expectSortedAndWhole(two, { 0xFFFFFFFFu, 3u, 7u });
}
