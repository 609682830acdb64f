/*
 * Checks how a viewport pixel becomes a picking ray. The context built from the pixel, camera
 * pose, projection and viewport is tested in two directions: forward, against the pixel's point on
 * the near rectangle, and back, through the projection matrix to the pixel. Default values and
 * inputs that yield no context are covered as well.
 */
#include "tavril/scene/pick_context.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavril;

TEST(PickContext, Defaults)
{
    // Fixed-size Eigen vectors and quaternions start uninitialised, so these values hold only
    // because PickContext sets them.
    const PickContext context;
    EXPECT_EQ(context.pickOrigin, Eigen::Vector3d::Zero());
    EXPECT_EQ(context.pickDirection, Eigen::Vector3d::UnitZ());
    EXPECT_EQ(context.projection.type(), ViewProjection::Orthographic);
    EXPECT_EQ(context.projection.left(), -1.0f);
    EXPECT_EQ(context.projection.top(), 1.0f);
    EXPECT_EQ(context.projection.near(), -1.0f);
    EXPECT_EQ(context.projection.far(), 1.0f);
    EXPECT_TRUE(context.cameraOrientation.isApprox(Eigen::Quaterniond::Identity()));
    EXPECT_EQ(context.pixelAngle, 0.001f);
}

TEST(PickContext, RayThroughAPixelPassesThroughItsPointOnTheNearPlane)
{
    // A nonzero origin and unequal sides expose a mapping that drops the viewport's offset or
    // swaps width and height. The centre is pixel (10 + 320, 20 + 240) = (330, 260).
    const Eigen::Vector4i viewport(10, 20, 640, 480);
    const Eigen::Vector3d camera(1e5, -2e5, 3e5);
    const Eigen::Quaterniond orientation(Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized()));
    struct Case {
        const char* what;
        ViewProjection projection;
    };
    const Case cases[] = {
        { "centred", ViewProjection::createPerspective(0.8f, 640.0f / 480.0f, 2.0f, 1e6f) },
        // A stereo eye's volume: its near rectangle lies off the axis.
        { "off the axis",
            ViewProjection(ViewProjection::Perspective, -0.9e-5f, 0.5e-5f, -0.4e-5f, 0.6e-5f, 1e-5f, 1e12f) },
    };
    for (const Case& c : cases) {
        const ViewProjection& projection = c.projection;
        for (const Eigen::Vector2d& pixel : { Eigen::Vector2d(330, 260), Eigen::Vector2d(10, 20),
                 Eigen::Vector2d(650, 500), Eigen::Vector2d(100.5, 400.25) }) {
            SCOPED_TRACE(testing::Message() << c.what << ", pixel " << pixel.transpose());
            const auto context = pickContextAtPixel(pixel, camera, orientation, projection, viewport);
            ASSERT_TRUE(context);
            // The pixel's point on the near rectangle, in camera space.
            const double u = (pixel.x() - viewport[0]) / viewport[2];
            const double v = (pixel.y() - viewport[1]) / viewport[3];
            // At the centre pixel, u = v = 0.5, the off-axis volume gives (−0.2e-5, 0.1e-5,
            // −1e-5), so its ray leans away from −z.
            const Eigen::Vector3d nearPoint(projection.left() + u * (projection.right() - projection.left()),
                projection.bottom() + v * (projection.top() - projection.bottom()), -projection.near());
            EXPECT_LE((context->pickDirection - orientation * nearPoint.normalized()).norm(), 1e-6);
            // The GL matrix that draws the view takes the ray back to the pixel.
            const Eigen::Vector3d cameraRay = orientation.conjugate() * context->pickDirection;
            // A perspective projection sends all points of a ray from the eye to one pixel, so the
            // unit direction can serve as a point on it: the divide by w removes its length.
            const Eigen::Vector4d clip = projection.matrix().cast<double>() * cameraRay.homogeneous();
            EXPECT_NEAR(viewport[0] + viewport[2] * (clip.x() / clip.w() + 1.0) / 2.0, pixel.x(), 1e-3);
            EXPECT_NEAR(viewport[1] + viewport[3] * (clip.y() / clip.w() + 1.0) / 2.0, pixel.y(), 1e-3);
            EXPECT_NEAR(context->pickDirection.norm(), 1.0, 1e-15);
            EXPECT_EQ(context->pickOrigin, camera);
            EXPECT_TRUE(context->cameraOrientation.isApprox(orientation));
            // For the centred volume this is 0.8 / 480 ≈ 0.00167 rad per pixel of height.
            EXPECT_FLOAT_EQ(context->pixelAngle, projection.fovY() / 480);
            EXPECT_EQ(context->projection.top(), projection.top());
        }
    }

    // The centre pixel of a centred volume looks straight along the camera's −z axis.
    const ViewProjection projection = cases[0].projection;
    EXPECT_FLOAT_EQ(projection.fovY(), 0.8f);
    const auto centre = pickContextAtPixel({ 330, 260 }, camera, orientation, projection, viewport);
    // Opposite bounds cancel exactly at the centre, which allows a tolerance far below the 1e-6
    // used above.
    EXPECT_LE((centre->pickDirection - orientation * Eigen::Vector3d(0, 0, -1)).norm(), 1e-15);

    // A width or height of zero or less yields no context, nor does a projection sliced from
    // distance 0.
    EXPECT_FALSE(pickContextAtPixel({ 0, 0 }, camera, orientation, projection, Eigen::Vector4i(0, 0, 0, 480)));
    EXPECT_FALSE(pickContextAtPixel({ 0, 0 }, camera, orientation, projection, Eigen::Vector4i(0, 0, 640, 0)));
    EXPECT_FALSE(pickContextAtPixel({ 0, 0 }, camera, orientation, projection, Eigen::Vector4i(0, 0, -5, 480)));
    EXPECT_FALSE(pickContextAtPixel(
        { 0, 0 }, camera, orientation, projection.slice(0.0f, 1e6f), Eigen::Vector4i(0, 0, 640, 480)));
}
