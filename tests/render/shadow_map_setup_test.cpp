/*
 * Checks the arithmetic behind shadow maps on the CPU; no GL context is created. Bounding spheres
 * are merged, the blur weights are compared with worked-out values, and points around a sphere are
 * carried from eye space into the map. In that last test eyeToShadowCenter acts first and the
 * matrices of shadowPassFor act on its result, for techniques 0 and 1 alike.
 */
#include "tavril/render/shadow_map_setup.h"

#include "tests/support/eigen_expect.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

using tavril::BoundingSphere;
using tavril::eyeToShadowCenter;
using tavril::mergeSpheres;
using tavril::shadowPassFor;
using testsupport::vectorsNear;

namespace {

BoundingSphere sphere(float x, float radius)
{
    // False marks the sphere as not empty; the empty ones in the cases below come from the default
    // constructor instead.
    return { Eigen::Vector3f(x, 0.0f, 0.0f), radius, false };
}

} // namespace

TEST(ShadowMapSetup, MergedSphereEnclosesBothOrKeepsTheOneHoldingTheOther)
{
    struct Case {
        const char* what;
        BoundingSphere a;
        BoundingSphere b;
        float center;
        float radius;
    };
    // The merged diameter runs between the outermost points: radius 1 at 0 and radius 3 at 10 span
    // −1 to 13, hence centre 6 and radius 7.
    const Case cases[] = {
        { "apart", sphere(0, 1), sphere(3, 1), 1.5f, 2.5f },
        { "second inside first", sphere(0, 5), sphere(1, 1), 0.0f, 5.0f },
        { "first inside second", sphere(1, 1), sphere(0, 5), 0.0f, 5.0f },
        { "unequal, apart", sphere(0, 1), sphere(10, 3), 6.0f, 7.0f },
        { "onto an empty sphere", BoundingSphere(), sphere(4, 2), 4.0f, 2.0f },
    };
    for (const Case& c : cases) {
        const BoundingSphere merged = mergeSpheres(c.a, c.b);
        EXPECT_FALSE(merged.empty) << c.what;
        EXPECT_NEAR(merged.center.x(), c.center, 1e-6f) << c.what;
        // The norm equals |x| only while y and z are zero, so this catches a centre that leaves
        // the x axis.
        EXPECT_NEAR(merged.center.norm(), std::abs(c.center), 1e-6f) << c.what;
        EXPECT_NEAR(merged.radius, c.radius, 1e-6f) << c.what;
    }
    EXPECT_TRUE(mergeSpheres(BoundingSphere(), BoundingSphere()).empty);
}

TEST(ShadowMapSetup, BlurWeightsAreANormalisedGaussianOfSigmaTwo)
{
    const std::array<float, 3> weights = tavril::shadowBlurWeights();
    // Weight i is exp(−i² / 8) over the five-tap sum 1 + 2 (0.8825 + 0.6065) = 3.978, which gives
    // 0.25138 for i = 0.
    EXPECT_NEAR(weights[0], 0.25138f, 5e-6f);
    EXPECT_NEAR(weights[1], 0.22184f, 5e-6f);
    EXPECT_NEAR(weights[2], 0.15247f, 5e-6f);
    EXPECT_NEAR(weights[0] + 2.0f * (weights[1] + weights[2]), 1.0f, 1e-6f);
}

TEST(ShadowMapSetup, ExtendedShadowMatrixTakesEyeCoordinatesIntoTheMap)
{
    // A camera turned arbitrarily, a sphere off its axis, a slanted light.
    const Eigen::Matrix3f cameraRotation
        = Eigen::AngleAxisf(0.7f, Eigen::Vector3f(1, 2, -1).normalized()).toRotationMatrix();
    Eigen::Matrix4f modelView = Eigen::Matrix4f::Identity();
    modelView.topLeftCorner<3, 3>() = cameraRotation;
    const Eigen::Vector3f c(30.0f, -12.0f, -250.0f);
    const float r = 40.0f;
    const Eigen::Vector3f d = Eigen::Vector3f(-2.0f, 1.0f, 3.0f).normalized();
    // eval() makes a plain vector of the result; a returned Eigen expression would still refer to
    // temporaries that are gone by then.
    const auto eye = [&](const Eigen::Vector3f& p) { return (cameraRotation * p).homogeneous().eval(); };

    for (int technique : { 0, 1 }) {
        SCOPED_TRACE(technique);
        const tavril::ShadowPass pass = shadowPassFor(technique, d, r);
        const Eigen::Matrix4f S = pass.shadow * eyeToShadowCenter(c, modelView);
        const Eigen::Matrix4f V = pass.view * eyeToShadowCenter(c, modelView);
        const auto mapped = [&](const Eigen::Vector3f& p) { return (S * eye(p)).hnormalized().cast<double>().eval(); };

        // Depth grows away from the light. As d points towards it, c + r d lands at 0, the centre
        // at 0.5 and c − r d at 1.
        EXPECT_TRUE(vectorsNear(mapped(c), Eigen::Vector3d(0.5, 0.5, 0.5), 1e-5));
        EXPECT_TRUE(vectorsNear(mapped(c + r * d), Eigen::Vector3d(0.5, 0.5, 0.0), 1e-5));
        EXPECT_TRUE(vectorsNear(mapped(c - r * d), Eigen::Vector3d(0.5, 0.5, 1.0), 1e-5));
        // Across the light, the sphere's edge reaches the map's edge.
        const Eigen::Vector3f across = d.unitOrthogonal();
        const Eigen::Vector3d side = mapped(c + r * across);
        EXPECT_NEAR((side.head<2>() - Eigen::Vector2d(0.5, 0.5)).norm(), 0.5, 1e-5);
        EXPECT_NEAR(side.z(), 0.5, 1e-5);

        // The light's view looks along −d: the sphere's near point to the
        // light lies on its axis, r in front (depth maps) or at its origin.
        const Eigen::Vector3f nearPoint = (V * eye(c + r * d)).head<3>();
        EXPECT_NEAR(nearPoint.head<2>().norm(), 0.0f, 1e-4f);
        EXPECT_NEAR(nearPoint.z(), technique == 1 ? 0.0f : r, 1e-4f);
    }
}
