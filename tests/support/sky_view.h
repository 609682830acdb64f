#pragma once

#include "common/constants.h"
#include "tavril/render/render_context.h"
#include "tavril/render/view_projection.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test_context.h"

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <QDir>
#include <QImage>

#include <cmath>

namespace testsupport {

// A pinhole camera at the centre of the sky sphere, looking along a
// direction, filling the test context's square window.
struct SkyView {
    Eigen::Vector3d direction;
    Eigen::Vector3d up;
    double fovY; // radians

    Eigen::Matrix3d rotation() const
    {
        const Eigen::Vector3d forward = direction.normalized();
        const Eigen::Vector3d side = forward.cross(up).normalized();
        const Eigen::Vector3d trueUp = side.cross(forward);
        Eigen::Matrix3d rows;
        rows.row(0) = side;
        rows.row(1) = trueUp;
        rows.row(2) = -forward;
        return rows;
    }

    // Window coordinates (pixels from the lower left corner) of a direction.
    Eigen::Vector2d project(const Eigen::Vector3d& world) const
    {
        const Eigen::Vector3d eye = rotation() * world;
        const double focal = GLTestContext::Width / 2.0 / std::tan(fovY / 2.0);
        return Eigen::Vector2d(GLTestContext::Width / 2.0 + eye.x() / -eye.z() * focal,
            GLTestContext::Height / 2.0 + eye.y() / -eye.z() * focal);
    }

    double pixelSize() const { return 2.0 * std::tan(fovY / 2.0) / GLTestContext::Height; }

    void apply(tavril::RenderContext& rc) const
    {
        rc.setViewportSize(GLTestContext::Width, GLTestContext::Height);
        rc.setProjection(tavril::ViewProjection::createPerspective(float(fovY), 1.0f, 0.1f, 10.0f));
        Eigen::Matrix4f modelView = Eigen::Matrix4f::Identity();
        modelView.topLeftCorner<3, 3>() = rotation().cast<float>();
        rc.setModelView(modelView);
        rc.setPixelSize(float(pixelSize()));
    }
};

inline Eigen::Vector3d skyDirection(double rightAscensionDegrees, double declinationDegrees)
{
    const double ra = rightAscensionDegrees * kRadiansPerDegree;
    const double dec = declinationDegrees * kRadiansPerDegree;
    return Eigen::Vector3d(std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec));
}

// Saves the window as a PNG under $ORRELIS_SCREENSHOT_DIR, when that is set,
// for a look at what a test drew.
inline void saveScreenshot(const char* name)
{
    const QString directory = qEnvironmentVariable("ORRELIS_SCREENSHOT_DIR");
    if (directory.isEmpty()) {
        return;
    }
    std::vector<std::uint8_t> pixels = readPixels(0, 0, GLTestContext::Width, GLTestContext::Height);
    QImage(pixels.data(), GLTestContext::Width, GLTestContext::Height, QImage::Format_RGBX8888)
        .mirrored()
        .save(QDir(directory).filePath(QString::fromUtf8(name) + QStringLiteral(".png")));
}

} // namespace testsupport
