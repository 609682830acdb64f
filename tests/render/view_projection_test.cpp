/*
 * Checks projection matrices against coefficients worked out by hand, and culling volumes against
 * spheres whose position relative to the planes is known. A projection is built from bounds or a
 * field of view, its matrix is applied to corner points, and its frustum is queried for plane
 * normals and sphere hits. The camera looks down −z, so near and far are positive distances while
 * visible points have negative z. Mirrored, asymmetric and sliced volumes go through the same
 * checks, because swapped or rescaled bounds must not change which side of a plane counts as
 * inside.
 */
#include "tavril/render/view_projection.h"

#include "common/constants.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>

using namespace tavril;

namespace {

// π in single precision. Half of it is a 90° field of view, whose half-angle has tangent 1, so at
// near distance 1 the top bound comes out as 1.
constexpr float kHalfTurn = static_cast<float>(kPi);

void expectMatrixNear(const Eigen::Matrix4f& actual, const Eigen::Matrix4f& expected)
{
    // isApprox scales its tolerance by the norm of the whole matrix, so a small coefficient is
    // held to the same absolute error as a large one.
    EXPECT_TRUE(actual.isApprox(expected, 1e-6f)) << "actual\n" << actual << "\nexpected\n" << expected;
}

// Clip coordinates of a camera-space point, divided by w.
Eigen::Vector3f normalizedDevice(const Eigen::Matrix4f& m, const Eigen::Vector3f& p)
{
    // homogeneous() appends w = 1. After a perspective matrix w is −z, after an orthographic one
    // it stays 1, so one helper serves both.
    const Eigen::Vector4f clip = m * p.homogeneous();
    return clip.head<3>() / clip.w();
}

} // namespace

TEST(ViewProjection, PerspectiveMatrixIsTheGlFrustumMatrix)
{
    // glFrustum(l, r, b, t, n, f) with l = −2, r = 1, b = −1, t = 3, n = 2, f = 10.
    const ViewProjection projection(ViewProjection::Perspective, -2.0f, 1.0f, -1.0f, 3.0f, 2.0f, 10.0f);
    // With these bounds 2n/(r−l) = 4/3, (r+l)/(r−l) = −1/3, 2n/(t−b) = 1, (t+b)/(t−b) = 1/2,
    // −(f+n)/(f−n) = −12/8 and −2fn/(f−n) = −40/8. The asymmetric bounds keep the third-column
    // offsets from being zero.
    Eigen::Matrix4f expected;
    // clang-format off
    expected << 4.0f / 3.0f, 0, -1.0f / 3.0f, 0,
                0, 1, 0.5f, 0,
                0, 0, -1.5f, -5,
                0, 0, -1, 0;
    // clang-format on
    expectMatrixNear(projection.matrix(), expected);

    // The near rectangle's corners and the far one's map to the corners of the unit cube.
    const Eigen::Matrix4f m = projection.matrix();
    EXPECT_TRUE(normalizedDevice(m, { -2.0f, -1.0f, -2.0f }).isApprox(Eigen::Vector3f(-1, -1, -1), 1e-6f));
    // The far corner is the near corner (1, 3) scaled by f/n = 5. Its w is 10, and x gives (4/3·5
    // + 1/3·10)/10 = 1.
    EXPECT_TRUE(normalizedDevice(m, { 5.0f, 15.0f, -10.0f }).isApprox(Eigen::Vector3f(1, 1, 1), 1e-6f));
}

TEST(ViewProjection, OrthographicMatrixIsTheGlOrthoMatrix)
{
    // glOrtho(l, r, b, t, n, f) with the same bounds.
    const ViewProjection projection = ViewProjection::createOrthographic(-2.0f, 1.0f, -1.0f, 3.0f, 2.0f, 10.0f);
    EXPECT_EQ(projection.type(), ViewProjection::Orthographic);
    // The offsets now sit in the fourth column, as w no longer depends on z: −(r+l)/(r−l) = 1/3,
    // −(t+b)/(t−b) = −1/2 and −(f+n)/(f−n) = −12/8.
    Eigen::Matrix4f expected;
    // clang-format off
    expected << 2.0f / 3.0f, 0, 0, 1.0f / 3.0f,
                0, 0.5f, 0, -0.5f,
                0, 0, -0.25f, -1.5f,
                0, 0, 0, 1;
    // clang-format on
    expectMatrixNear(projection.matrix(), expected);
    EXPECT_TRUE(normalizedDevice(projection.matrix(), { -2.0f, -1.0f, -2.0f }).isApprox(Eigen::Vector3f(-1, -1, -1)));
    // The side planes are parallel, so the far corner keeps the near corner's x and y, unlike in
    // the perspective case.
    EXPECT_TRUE(normalizedDevice(projection.matrix(), { 1.0f, 3.0f, -10.0f }).isApprox(Eigen::Vector3f(1, 1, 1)));

    const ViewProjection flat = ViewProjection::createOrthographic2D(0.0f, 640.0f, 0.0f, 480.0f);
    EXPECT_EQ(flat.near(), -1.0f);
    EXPECT_EQ(flat.far(), 1.0f);

    const ViewProjection unknown(static_cast<ViewProjection::ProjectionType>(7), -1, 1, -1, 1, 1, 2);
    EXPECT_EQ(unknown.matrix(), Eigen::Matrix4f::Identity());
}

TEST(ViewProjection, PerspectiveFromFieldOfView)
{
    const ViewProjection projection = ViewProjection::createPerspective(kHalfTurn / 2, 2.0f, 1.0f, 100.0f);
    EXPECT_EQ(projection.type(), ViewProjection::Perspective);
    // top = near · tan(45°) = 1, and the aspect ratio of 2 widens right to 2.
    EXPECT_FLOAT_EQ(projection.top(), 1.0f);
    EXPECT_FLOAT_EQ(projection.bottom(), -1.0f);
    EXPECT_FLOAT_EQ(projection.right(), 2.0f);
    EXPECT_FLOAT_EQ(projection.left(), -2.0f);
    EXPECT_FLOAT_EQ(projection.fovY(), kHalfTurn / 2);

    const ViewProjection mirrored = ViewProjection::createMirroredPerspective(kHalfTurn / 2, 2.0f, 1.0f, 100.0f);
    // Mirroring swaps left and right only. fovY depends on top, bottom and near, so it must come
    // back unchanged.
    EXPECT_FLOAT_EQ(mirrored.left(), 2.0f);
    EXPECT_FLOAT_EQ(mirrored.right(), -2.0f);
    EXPECT_FLOAT_EQ(mirrored.top(), 1.0f);
    EXPECT_FLOAT_EQ(mirrored.fovY(), kHalfTurn / 2);
}

TEST(ViewProjection, SliceKeepsTheSidePlanesOfAPerspective)
{
    const ViewProjection projection = ViewProjection::createPerspective(kHalfTurn / 2, 2.0f, 1.0f, 100.0f);
    const ViewProjection slice = projection.slice(10.0f, 20.0f);
    // Moving the near plane from 1 to 10 scales the side bounds tenfold: top 1 becomes 10 and
    // right 2 becomes 20. Keeping the old bounds would narrow the field of view.
    EXPECT_FLOAT_EQ(slice.top(), 10.0f);
    EXPECT_FLOAT_EQ(slice.right(), 20.0f);
    EXPECT_FLOAT_EQ(slice.left(), -20.0f);
    EXPECT_EQ(slice.near(), 10.0f);
    EXPECT_EQ(slice.far(), 20.0f);
    for (Frustum::Side side : { Frustum::Left, Frustum::Right, Frustum::Bottom, Frustum::Top }) {
        // Equal normals show that the slice is cut from the same pyramid, since perspective side
        // planes all pass through the eye.
        EXPECT_TRUE(slice.frustum().planeNormal(side).isApprox(projection.frustum().planeNormal(side), 1e-7))
            << "side " << side;
    }

    const ViewProjection box = ViewProjection::createOrthographic(-3, 3, -2, 2, 1, 5).slice(2, 4);
    EXPECT_EQ(box.right(), 3.0f);
    EXPECT_EQ(box.top(), 2.0f);
    EXPECT_EQ(box.near(), 2.0f);
    EXPECT_EQ(box.far(), 4.0f);
}

TEST(Frustum, SpheresAgainstAPerspectiveVolume)
{
    // 90° both ways: the side planes are x = ±z and y = ±z.
    const Frustum frustum = ViewProjection::createPerspective(kHalfTurn / 2, 1.0f, 1.0f, 100.0f).frustum();
    struct Case {
        Eigen::Vector3f center;
        float radius;
        bool intersects;
    };
    // The left plane is x = z, so the centre (−12, 0, −10) lies (12 − 10)/√2 ≈ 1.41 outside it:
    // radius 1 misses and 1.5 reaches in. A radius of 0 tests the centre as a point.
    const Case cases[] = {
        { { 0, 0, -0.5f }, 1, true }, // its far side reaches −1.5, past the near plane
        { { 0, 0, 0.5f }, 1, false }, // wholly between the eye and the near plane
        { { 0, 0, -150 }, 10, false }, // wholly beyond the far plane
        { { 0, 0, -150 }, 60, true },
        { { -12, 0, -10 }, 1, false }, // 2/√2 outside the left plane
        { { -12, 0, -10 }, 1.5f, true },
        { { 12, 0, -10 }, 1, false },
        { { 0, -12, -10 }, 1, false },
        { { 0, 12, -10 }, 1.5f, true },
        { { 9, 9, -10 }, 0, true },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frustum.intersectsSphere(c.center, c.radius), c.intersects)
            << "centre " << c.center.transpose() << " radius " << c.radius;
    }
    EXPECT_EQ(frustum.near(), 1.0f);
    EXPECT_EQ(frustum.far(), 100.0f);
}

TEST(Frustum, SwappedBoundsKeepInwardNormalsOnTheRightPlanes)
{
    // Mirrored and asymmetric: the volume spans x from −1 to 3 on the near plane.
    const ViewProjection projection(ViewProjection::Perspective, 3.0f, -1.0f, 2.0f, -2.0f, 1.0f, 100.0f);
    const Frustum frustum = projection.frustum();
    const Eigen::Vector3d axis(1.0, 0.0, -1.0); // through the middle of the near rectangle
    for (Frustum::Side side : { Frustum::Left, Frustum::Right, Frustum::Bottom, Frustum::Top }) {
        // A positive dot product with a direction inside the volume means that the normal points
        // inward. Normals derived from left and right without regard to their order would flip
        // here, where left is 3 and right is −1.
        EXPECT_GT(frustum.planeNormal(side).dot(axis), 0.0) << "side " << side;
    }
    EXPECT_TRUE(frustum.intersectsSphere({ 2.5f, 0.0f, -1.0f }, 0.01f));
    EXPECT_TRUE(frustum.intersectsSphere({ -0.9f, 1.9f, -1.0f }, 0.01f));
    EXPECT_FALSE(frustum.intersectsSphere({ -2.0f, 0.0f, -1.0f }, 0.01f));
    EXPECT_FALSE(frustum.intersectsSphere({ 3.5f, 0.0f, -1.0f }, 0.01f));
    EXPECT_FALSE(frustum.intersectsSphere({ 0.0f, 2.5f, -1.0f }, 0.01f));

    // The mirrored cube-map face is the same volume as the plain one.
    const Frustum plain = ViewProjection::createPerspective(kHalfTurn / 2, 1.0f, 1.0f, 100.0f).frustum();
    const Frustum mirrored = ViewProjection::createMirroredPerspective(kHalfTurn / 2, 1.0f, 1.0f, 100.0f).frustum();
    // At depth 10 the sides lie at ±10. Centres 9 from the axis are inside, while those at 11 are
    // 1/√2 ≈ 0.71 outside, more than the radius of 0.5, so both answers are compared.
    for (const Eigen::Vector3f& center : { Eigen::Vector3f(9, 0, -10), Eigen::Vector3f(-11, 0, -10),
             Eigen::Vector3f(11, 0, -10), Eigen::Vector3f(0, -9, -10) }) {
        EXPECT_EQ(mirrored.intersectsSphere(center, 0.5f), plain.intersectsSphere(center, 0.5f)) << center.transpose();
    }
}

TEST(Frustum, OrthographicVolumeCullsByDepthOnly)
{
    const Frustum frustum = ViewProjection::createOrthographic(-1, 1, -1, 1, 1, 10).frustum();
    EXPECT_EQ(frustum.near(), 1.0f);
    EXPECT_EQ(frustum.far(), 10.0f);
    // The box spans only −1 to 1 sideways, yet a sphere a million units off still counts as
    // intersecting: the test on an orthographic volume is conservative and rejects by near and far
    // alone.
    EXPECT_TRUE(frustum.intersectsSphere({ 1e6f, -1e6f, -5.0f }, 0.0f));
    EXPECT_FALSE(frustum.intersectsSphere({ 0.0f, 0.0f, 0.0f }, 0.5f));
    EXPECT_FALSE(frustum.intersectsSphere({ 0.0f, 0.0f, -20.0f }, 1.0f));
}
