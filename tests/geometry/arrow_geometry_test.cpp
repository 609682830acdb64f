/*
 * Checks the state of a new ArrowGeometry, that its bounding radius is shaft length plus head
 * length times the scale, and that picking rays pass it by.
 */
#include "tavril/geometry/arrow_geometry.h"

#include "tests/support/eigen_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tavril::ArrowGeometry;

TEST(ArrowGeometry, DefaultsAndBoundingRadius)
{
    ArrowGeometry axes(0.9f, 0.01f, 0.1f, 0.02f);
    EXPECT_EQ(axes.className(), "ArrowGeometry");
    EXPECT_EQ(axes.visibleArrows(), 1u);
    EXPECT_EQ(axes.opacity(), 1.0f);
    EXPECT_EQ(axes.arrowColor(0), tavril::Spectrum(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(axes.arrowColor(1), tavril::Spectrum(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(axes.arrowColor(2), tavril::Spectrum(0.0f, 0.0f, 1.0f));
    // Not opaque even at opacity 1: render itself picks the pass to draw in by the opacity, so the
    // arrows have to be offered both.
    EXPECT_FALSE(axes.isOpaque());
    EXPECT_FALSE(axes.isEllipsoidal());
    EXPECT_EQ(axes.profile().vertices().vertexCount(), 65u);
    EXPECT_FLOAT_EQ(axes.boundingSphereRadius(), 1.0f);
    axes.setScale(2500.0);
    EXPECT_FLOAT_EQ(axes.boundingSphereRadius(), 2500.0f);

    // The catalog's arrows reach their tip at 1.05.
    ArrowGeometry catalogAxes(1.0f, 0.005f, 0.05f, 0.01f);
    // (1.0 + 0.05) × 3 = 3.15.
    catalogAxes.setScale(3.0);
    EXPECT_FLOAT_EQ(catalogAxes.boundingSphereRadius(), 3.15f);

    // Never hit, even straight down an arrow.
    double distance = 1e30;
    EXPECT_FALSE(axes.rayPick(Eigen::Vector3d(-10.0, 0.0, 0.0), Eigen::Vector3d::UnitX(), 0.0, distance));
}
