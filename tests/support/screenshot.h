#pragma once

#include "tests/support/gl_readback.h"
#include "tests/support/gl_test_context.h"

#include <QImage>
#include <QString>

#include <cstdlib>
#include <string>

namespace testsupport {

// With ORRELIS_SCREENSHOT_DIR set, the test framebuffer goes to
// <dir>/<name>.png for a look by eye; otherwise nothing happens.
inline void saveScreenshotPng(const std::string& name)
{
    const char* dir = std::getenv("ORRELIS_SCREENSHOT_DIR");
    if (!dir) {
        return;
    }
    constexpr int width = GLTestContext::Width;
    constexpr int height = GLTestContext::Height;
    const std::vector<std::uint8_t> pixels = readPixels(0, 0, width, height);
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        // GL rows run from the bottom.
        std::copy_n(&pixels[std::size_t((height - 1 - y) * width * 4)], width * 4, image.scanLine(y));
    }
    image.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

} // namespace testsupport
