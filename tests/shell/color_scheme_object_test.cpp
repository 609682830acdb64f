/*
 * Checks that the handle answers from its own copy of a colour scheme once the source scheme is
 * destroyed, and that indices on either side of the range give fixed fallback values.
 */
#include "app/shell/color_scheme_object.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ColorSchemeObject, KeepsItsOwnCopyOfTheScheme)
{
    auto radiation = std::make_unique<tavril::ColorScheme>(tavril::RadiationMap);
    ASSERT_TRUE(radiation->setRange(0.0, 12.0));
    const ColorSchemeObject handle(radiation.get());
    const tavril::Spectrum first = radiation->colorAt(0);
    // The table owning the scheme may go while the panels hold the handle.
    radiation.reset();

    EXPECT_EQ(handle.numColors(), 12);
    EXPECT_EQ(handle.colorAtIndex(0), QVector3D(first.red(), first.green(), first.blue()));
    EXPECT_EQ(handle.startValueAtIndex(0), 0.0);
    // Twelve colours over 0 to 12 are each 1.0 wide, so the last one starts at 11.0.
    EXPECT_EQ(handle.startValueAtIndex(11), 11.0);
    EXPECT_EQ(handle.colorAtIndex(-1), QVector3D(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(handle.colorAtIndex(12), QVector3D(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(handle.startValueAtIndex(12), 0.0);
    EXPECT_EQ(handle.startValueAtIndex(-1), 0.0);
}
