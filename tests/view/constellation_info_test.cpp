/*
 * Checks the constellation table as a whole, then by sample. The size and the set of names are
 * compared with a list written out here, each entry's coordinates are held to their ranges, and
 * two entries near opposite celestial poles are compared by value.
 */
#include "app/view/constellation_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

TEST(ConstellationTable, HoldsTheEightyEightConstellationsWithSerpensTwice)
{
    const std::vector<ConstellationInfo>& table = constellationTable();
    ASSERT_EQ(table.size(), 89u);
    // The same address on a second call shows that the table is one shared object, not a copy
    // built per call; the size check after it shows that calling again appends nothing.
    EXPECT_EQ(&constellationTable(), &table);
    EXPECT_EQ(constellationTable().size(), 89u);

    // The IAU's 88 names, Serpens as its two parts.
    const std::set<std::string> iauNames = { "Andromeda", "Antlia", "Apus", "Aquarius", "Aquila", "Ara", "Aries",
        "Auriga", "Bootes", "Caelum", "Camelopardalis", "Cancer", "Canes Venatici", "Canis Major", "Canis Minor",
        "Capricornus", "Carina", "Cassiopeia", "Centaurus", "Cepheus", "Cetus", "Chamaeleon", "Circinus", "Columba",
        "Coma Berenices", "Corona Australis", "Corona Borealis", "Corvus", "Crater", "Crux", "Cygnus", "Delphinus",
        "Dorado", "Draco", "Equuleus", "Eridanus", "Fornax", "Gemini", "Grus", "Hercules", "Horologium", "Hydra",
        "Hydrus", "Indus", "Lacerta", "Leo", "Leo Minor", "Lepus", "Libra", "Lupus", "Lynx", "Lyra", "Mensa",
        "Microscopium", "Monoceros", "Musca", "Norma", "Octans", "Ophiuchus", "Orion", "Pavo", "Pegasus", "Perseus",
        "Phoenix", "Pictor", "Pisces", "Piscis Austrinus", "Puppis", "Pyxis", "Reticulum", "Sagitta", "Sagittarius",
        "Scorpius", "Sculptor", "Scutum", "Serpens (Caput)", "Serpens (Cauda)", "Sextans", "Taurus", "Telescopium",
        "Triangulum", "Triangulum Australe", "Tucana", "Ursa Major", "Ursa Minor", "Vela", "Virgo", "Volans",
        "Vulpecula" };
    // A set drops duplicates, so a name typed twice in the list above would leave 88 and stop the
    // test here.
    ASSERT_EQ(iauNames.size(), 89u);
    std::set<std::string> names;
    for (const ConstellationInfo& info : table) {
        names.insert(info.name());
        EXPECT_GE(info.rightAscension(), 0.0f) << info.name();
        // Right ascension is in hours and wraps, so 24 is excluded as a second spelling of 0,
        // while both poles are valid declinations.
        EXPECT_LT(info.rightAscension(), 24.0f) << info.name();
        EXPECT_GE(info.declination(), -90.0f) << info.name();
        EXPECT_LE(info.declination(), 90.0f) << info.name();
    }
    // With 89 entries in the table, equality with 89 distinct names also rules out repeated
    // entries.
    EXPECT_EQ(names, iauNames);

    struct Case {
        const char* name;
        float rightAscension;
        float declination;
    };
    const Case cases[] = { { "Ursa Minor", 15.0f, 77.69984f }, { "Octans", 23.0f, -82.152f } };
    for (const Case& c : cases) {
        auto found = std::find_if(
            table.begin(), table.end(), [&](const ConstellationInfo& info) { return info.name() == c.name; });
        // Must stop the test on a missing name, since the next lines dereference the iterator.
        ASSERT_NE(found, table.end()) << c.name;
        EXPECT_EQ(found->rightAscension(), c.rightAscension) << c.name;
        EXPECT_EQ(found->declination(), c.declination) << c.name;
    }
}

