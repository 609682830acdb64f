/*
 * Pins down how a ColorScheme turns a number into a colour, both when its start values are spread
 * evenly over a range and when each colour is added with a start value of its own. A lookup picks
 * the last colour whose start value has been reached, without blending neighbours. Values off
 * either end, infinities and NaN still give a definite colour, and a scheme without colours gives
 * white.
 */
#include "tavril/visualizers/color_scheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using tavril::ColorScheme;
using tavril::Spectrum;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Colours are compared exactly, without a tolerance. The label and the three components go into
// the message, so a failing row of a table can be told from the others.
void expectColor(const Spectrum& actual, const Spectrum& expected, const std::string& what)
{
    EXPECT_EQ(actual, expected) << what << ": (" << actual.red() << ", " << actual.green() << ", " << actual.blue()
                                << ")";
}

ColorScheme explicitScheme()
{
    // EXPECT is used because ASSERT needs a function returning void. The colours go in by rising
    // start value, an order that addColorAt depends on.
    ColorScheme scheme;
    EXPECT_TRUE(scheme.addColorAt(Spectrum(1, 0, 0), 0.0));
    EXPECT_TRUE(scheme.addColorAt(Spectrum(0, 1, 0), 5.0));
    EXPECT_TRUE(scheme.addColorAt(Spectrum(0, 0, 1), 20.0));
    return scheme;
}

TEST(ColorScheme, MapsValuesToColours)
{
    ColorScheme resolution(tavril::ResolutionMap);
    ASSERT_TRUE(resolution.setRange(0.0, 10.0));
    const ColorScheme explicitColors = explicitScheme();
    const ColorScheme empty;
    ColorScheme single;
    ASSERT_TRUE(single.addColorAt(Spectrum(0.5f, 0.5f, 0.5f), 3.0));

    // The scheme is held by reference, so the schemes above must outlive the table.
    struct Case {
        const char* what;
        const ColorScheme& scheme;
        double value;
        Spectrum expected;
    };
    // Eleven colours over 0 to 10 are 10/11, about 0.909, apart. 4.99 / 0.909 is 5.49, so row 5 is
    // chosen, which begins at 4.545; dividing by ten steps would give row 4. In the explicit
    // scheme a start value belongs to its own colour: 5 is already green, and green lasts until
    // just before 20. NaN takes the first colour in both kinds.
    const Case cases[] = {
        { "uniform 0", resolution, 0.0, Spectrum(0.4f, 0.0f, 0.0f) },
        { "uniform 4.99", resolution, 4.99, Spectrum(0.0f, 1.0f, 0.0f) },
        { "uniform 10", resolution, 10.0, Spectrum(1.0f, 0.0f, 1.0f) },
        { "uniform 1e300", resolution, 1e300, Spectrum(1.0f, 0.0f, 1.0f) },
        { "uniform negative", resolution, -3.0, Spectrum(0.4f, 0.0f, 0.0f) },
        { "uniform NaN", resolution, kNaN, Spectrum(0.4f, 0.0f, 0.0f) },
        { "uniform +inf", resolution, kInf, Spectrum(1.0f, 0.0f, 1.0f) },
        { "uniform -inf", resolution, -kInf, Spectrum(0.4f, 0.0f, 0.0f) },
        { "explicit 3", explicitColors, 3.0, Spectrum(1, 0, 0) },
        { "explicit 5", explicitColors, 5.0, Spectrum(0, 1, 0) },
        { "explicit 19.9", explicitColors, 19.9, Spectrum(0, 1, 0) },
        { "explicit 25", explicitColors, 25.0, Spectrum(0, 0, 1) },
        { "explicit -1", explicitColors, -1.0, Spectrum(1, 0, 0) },
        { "explicit NaN", explicitColors, kNaN, Spectrum(1, 0, 0) },
        { "explicit +inf", explicitColors, kInf, Spectrum(0, 0, 1) },
        { "explicit -inf", explicitColors, -kInf, Spectrum(1, 0, 0) },
        { "one explicit colour", single, 100.0, Spectrum(0.5f, 0.5f, 0.5f) },
        { "empty", empty, 0.5, Spectrum::White() },
    };
    for (const Case& c : cases) {
        expectColor(c.scheme.color(c.value), c.expected, c.what);
    }
}

TEST(ColorScheme, BuiltInTablesFillTheRangeEvenly)
{
    ColorScheme resolution(tavril::ResolutionMap);
    ColorScheme radiation(tavril::RadiationMap);
    EXPECT_EQ(resolution.colorCount(), 11);
    EXPECT_EQ(radiation.colorCount(), 12);
    expectColor(radiation.colorAt(10), Spectrum(0.525f, 0.0f, 0.776f), "radiation row 10");
    expectColor(radiation.colorAt(11), Spectrum(1.0f, 0.51f, 1.0f), "radiation row 11");
    expectColor(resolution.colorAt(6), Spectrum(0.0f, 1.0f, 0.5f), "resolution row 6");
    // Twelve colours share the default range 0 to 1, so row 3 starts at 3/12.
    EXPECT_DOUBLE_EQ(radiation.startValueAt(3), 0.25);

    // 7 selects no built-in table. The constructor then leaves the scheme empty, and
    // setDefaultColors drops the colours it held before.
    ColorScheme other(7);
    EXPECT_EQ(other.colorCount(), 0);
    radiation.setDefaultColors(7);
    EXPECT_EQ(radiation.colorCount(), 0);
    expectColor(radiation.color(0.5), Spectrum::White(), "emptied");
    // Start values of the emptied scheme do not leak into an explicit refill.
    EXPECT_TRUE(radiation.addColorAt(Spectrum(1, 0, 0), 2.0));
    EXPECT_DOUBLE_EQ(radiation.startValueAt(0), 2.0);
    // Index 1 is past the single colour, so the answer is 0 and not the 1/12 that row 1 had in the
    // radiation table.
    EXPECT_DOUBLE_EQ(radiation.startValueAt(1), 0.0);
}

TEST(ColorScheme, RangeAndExplicitColoursFollowTheirRules)
{
    ColorScheme scheme = explicitScheme();
    EXPECT_DOUBLE_EQ(scheme.endValue(), 20.0);
    // 10 lies below the last start value, 20, so the colour is refused and the count stays at
    // three.
    EXPECT_FALSE(scheme.addColorAt(Spectrum(1, 1, 1), 10.0));
    EXPECT_EQ(scheme.colorCount(), 3);
    EXPECT_DOUBLE_EQ(scheme.startValue(), 10.0);

    // Valid indices are 0 to 2. One step outside on either side gives white for the colour and 0
    // for the start value.
    expectColor(scheme.colorAt(-1), Spectrum::White(), "index -1");
    expectColor(scheme.colorAt(3), Spectrum::White(), "index count");
    EXPECT_EQ(scheme.startValueAt(-1), 0.0);
    EXPECT_EQ(scheme.startValueAt(3), 0.0);

    ColorScheme uniform(tavril::ResolutionMap);
    // A scheme filled from a built-in table takes no colour with an explicit start value.
    EXPECT_FALSE(uniform.addColorAt(Spectrum(1, 1, 1), 5.0));
    EXPECT_EQ(uniform.colorCount(), 11);
    // An empty, a reversed and a NaN range are all refused, and the default range 0 to 1 stays in
    // force.
    EXPECT_FALSE(uniform.setRange(5.0, 5.0));
    EXPECT_FALSE(uniform.setRange(10.0, 5.0));
    EXPECT_FALSE(uniform.setRange(kNaN, 5.0));
    EXPECT_EQ(uniform.startValue(), 0.0);
    EXPECT_EQ(uniform.endValue(), 1.0);

    // A colour added to a scheme spreads all start values evenly again.
    ColorScheme custom;
    // The range may be set while there are no colours. Three colours over 0 to 30 then start at 0,
    // 10 and 20, so 15 falls to the second.
    ASSERT_TRUE(custom.setRange(0.0, 30.0));
    custom.addColor(Spectrum(1, 0, 0));
    custom.addColor(Spectrum(0, 1, 0));
    custom.addColor(Spectrum(0, 0, 1));
    EXPECT_DOUBLE_EQ(custom.startValueAt(2), 20.0);
    expectColor(custom.color(15.0), Spectrum(0, 1, 0), "custom 15");
}

} // namespace
