#include "tavril/scene/pick_context.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavril;

TEST(PickContext, Defaults)
{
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
    const ViewProjection projection = ViewProjection::createPerspective(0.8f, 640.0f / 480.0f, 2.0f, 1e6f);
    const Eigen::Vector4i viewport(10, 20, 640, 480);
    const Eigen::Vector3d camera(1e5, -2e5, 3e5);
    const Eigen::Quaterniond orientation(Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized()));

    for (const Eigen::Vector2d& pixel : { Eigen::Vector2d(330, 260), Eigen::Vector2d(10, 20), Eigen::Vector2d(650, 500),
             Eigen::Vector2d(100.5, 400.25) }) {
        SCOPED_TRACE(testing::Message() << "pixel " << pixel.transpose());
        const auto context = pickContextAtPixel(pixel, camera, orientation, projection, viewport);
        ASSERT_TRUE(context);
        // The pixel's point on the near rectangle, in camera space.
        const double u = (pixel.x() - viewport[0]) / viewport[2];
        const double v = (pixel.y() - viewport[1]) / viewport[3];
        const Eigen::Vector3d nearPoint(projection.left() + u * (projection.right() - projection.left()),
            projection.bottom() + v * (projection.top() - projection.bottom()), -projection.near());
        EXPECT_LE((context->pickDirection - orientation * nearPoint.normalized()).norm(), 1e-6);
        EXPECT_NEAR(context->pickDirection.norm(), 1.0, 1e-15);
        EXPECT_EQ(context->pickOrigin, camera);
        EXPECT_TRUE(context->cameraOrientation.isApprox(orientation));
        EXPECT_FLOAT_EQ(context->pixelAngle, 0.8f / 480);
        EXPECT_EQ(context->projection.top(), projection.top());
    }

    // The centre pixel looks straight along the camera's −z axis.
    const auto centre = pickContextAtPixel({ 330, 260 }, camera, orientation, projection, viewport);
    EXPECT_LE((centre->pickDirection - orientation * Eigen::Vector3d(0, 0, -1)).norm(), 1e-15);

    EXPECT_FALSE(pickContextAtPixel({ 0, 0 }, camera, orientation, projection, Eigen::Vector4i(0, 0, 0, 480)));
    EXPECT_FALSE(pickContextAtPixel({ 0, 0 }, camera, orientation, projection, Eigen::Vector4i(0, 0, 640, 0)));
    EXPECT_FALSE(pickContextAtPixel({ 0, 0 }, camera, orientation, projection, Eigen::Vector4i(0, 0, -5, 480)));
}
