/*
 * Checks the use counts of kernels, kept in one list that the catalogs share. Setting a catalog's
 * kernels adds one use per name, repeats included; releasing takes that catalog's uses away and
 * returns the names left without a user.
 */
#include "app/shell/loaded_catalog.h"

#include "app/catalog/catalog_values.h"

#include <gtest/gtest.h>

namespace {

// Gives 0 for a kernel missing from the list, so the final isEmpty check is what proves that
// entries are removed.
int uses(const QString& kernel)
{
    for (const auto& use : spiceKernelUseList()) {
        if (use.first == kernel) {
            return use.second;
        }
    }
    return 0;
}

TEST(LoadedCatalog, KernelsAreCountedAcrossCatalogsAndReleasedByTheLastUser)
{
    // The list outlives the catalogs, so earlier counts would spoil the numbers below.
    spiceKernelUseList().clear();
    LoadedCatalog first(QStringLiteral("/data/first.json"));
    first.setSpiceKernels({ "a.bsp", "shared.tpc", "a.bsp" });
    LoadedCatalog second(QStringLiteral("/data/second.json"));
    second.setSpiceKernels({ "shared.tpc", "b.bsp" });
    EXPECT_EQ(uses("a.bsp"), 2);
    EXPECT_EQ(uses("shared.tpc"), 2);
    EXPECT_EQ(uses("b.bsp"), 1);
    EXPECT_EQ(spiceKernelUseList().first().first, QStringLiteral("a.bsp"));

    EXPECT_EQ(first.releaseSpiceKernels(), QStringList { "a.bsp" });
    EXPECT_EQ(uses("a.bsp"), 0);
    EXPECT_EQ(uses("shared.tpc"), 1);
    // Released once only.
    EXPECT_EQ(first.releaseSpiceKernels(), QStringList());
    EXPECT_EQ(uses("shared.tpc"), 1);

    // Loaded again: counted from 1.
    LoadedCatalog again(QStringLiteral("/data/first.json"));
    again.setSpiceKernels({ "shared.tpc" });
    EXPECT_EQ(uses("shared.tpc"), 2);
    EXPECT_EQ(second.releaseSpiceKernels(), (QStringList { "b.bsp" }));
    EXPECT_EQ(again.releaseSpiceKernels(), QStringList { "shared.tpc" });
    EXPECT_TRUE(spiceKernelUseList().isEmpty());
}

} // namespace
