/*
 * Checks framebuffer creation, attachment and drawing through real GL calls, comparing return
 * values, the current binding and the exact log text. The failure tests override driver
 * capabilities or ask for zero-sized images, and the captured messages show how far creation got
 * before it gave up. The drawing tests bind a target, render with fixed-function GL and compare
 * what comes back with values worked out by hand. The binding is context-wide state, so each
 * drawing test unbinds when it has finished drawing. Pixels are read while the target is still
 * bound; depth and cube images are read later, by texture handle.
 */
#include "tavril/render/framebuffer.h"

#include "tavril/render/cube_map_framebuffer.h"

#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/scoped_gl_capabilities.h"

#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::CubeMapFramebuffer;
using tavril::Framebuffer;
using tavril::GLCapabilities;
using tavril::GLFramebuffer;
using tavril::makeCounted;
using tavril::TextureMap;
using testsupport::DebugLogCapture;
using testsupport::readCubeFaceImage;
using testsupport::readDepthTexture;
using testsupport::readPixel;
using testsupport::Rgba;
using testsupport::ScopedGLCapabilities;

namespace {

// Asks GL itself rather than the wrapper, so a bind that was silently skipped can be told from a
// real one. Zero is the default framebuffer.
GLint boundFramebuffer()
{
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    return framebuffer;
}

// Corners run counter-clockwise when x0 < x1 and y0 < y1. The current matrices apply: with
// identity matrices the arguments are normalized device coordinates, so −1 to 1 spans the
// viewport.
void drawQuad(float x0, float y0, float x1, float y1, float z)
{
    glBegin(GL_QUADS);
    glVertex3f(x0, y0, z);
    glVertex3f(x1, y0, z);
    glVertex3f(x1, y1, z);
    glVertex3f(x0, y1, z);
    glEnd();
}

} // namespace

using FramebufferTest = testsupport::GLTest;

// Both cases request 16384x16. The first lowers the size limit to 8192; the second raises it to
// 16384, so that the size passes and the missing extension alone can be the cause.
TEST_F(FramebufferTest, DriverLimitsMakeNoFramebufferObject)
{
    struct Case {
        const char* name;
        int maxTextureSize;
        bool framebufferObjects;
        // What the factory alone logs, in order: the failed creation, the refused attach, then the
        // report of the attach failure.
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        { "too large", 8192, true,
            { "Requested framebuffer size of 16384x16 exceeds maximum OpenGL texture dimension of 8192",
                "Attempted to attach texture to invalid FBO.",
                "OpenGL error occurred while attaching depth texture to FBO (status 0x00008cdd)" } },
        { "no framebuffer objects", 16384, false,
            { "Attempted to create GLFramebuffer object, but framebuffer_object extension isn't supported.",
                "Attempted to attach texture to invalid FBO.",
                "OpenGL error occurred while attaching depth texture to FBO (status 0x00008cdd)" } },
    };
    for (const Case& c : cases) {
        GLCapabilities capabilities = GLCapabilities::current();
        capabilities.maxTextureSize = c.maxTextureSize;
        capabilities.framebufferObjects = c.framebufferObjects;
        // The override has to be in place before the framebuffer below is constructed, and it
        // lasts for this pass of the loop.
        ScopedGLCapabilities scope(capabilities);
        EXPECT_EQ(Framebuffer::supported(), c.framebufferObjects) << c.name;

        DebugLogCapture log;
        GLFramebuffer target(16384, 16);
        EXPECT_EQ(target.handle(), 0u) << c.name;
        EXPECT_FALSE(target.isValid()) << c.name;
        // A refused framebuffer still reports the requested size, so width and height say nothing
        // about success; the handle and isValid() do.
        EXPECT_EQ(target.width(), 16384) << c.name;
        EXPECT_EQ(target.height(), 16) << c.name;

        // Through the factory, which goes on to attach its depth texture.
        log.clear();
        EXPECT_EQ(Framebuffer::createDepthFramebuffer(16384, 16, TextureMap::Depth24), nullptr) << c.name;
        EXPECT_EQ(log.messages(), c.messages) << c.name;
    }
}

// A format error has to stop the factory at once. If it went on to make a texture or framebuffer,
// further messages could follow the expected one.
TEST_F(FramebufferTest, FormatsAreCheckedBeforeAnythingIsMade)
{
    struct Case {
        TextureMap::ImageFormat color;
        TextureMap::ImageFormat depth;
        bool floatTextures;
        std::string message;
    };
    // The rows fail in different ways: a colour format passed as depth, a true depth format that
    // the hardware lacks, and a float colour format whose depth partner is fine.
    const Case cases[] = {
        { TextureMap::R8G8B8A8, TextureMap::RGBA32F, true,
            "Error creating framebuffer. RGBA32F is not a depth buffer format" },
        { TextureMap::R8G8B8A8, TextureMap::Depth32F, true,
            "Error creating framebuffer. Depth32F is not a format supported by the graphics hardware." },
        { TextureMap::RGBA32F, TextureMap::Depth24, false,
            "Error creating framebuffer. RGBA32F is not a format supported by the graphics hardware." },
    };
    for (const Case& c : cases) {
        GLCapabilities capabilities = GLCapabilities::current();
        capabilities.floatTextures = c.floatTextures;
        // Off in all the rows, but it decides only the Depth32F one.
        capabilities.floatDepthBuffers = false;
        ScopedGLCapabilities scope(capabilities);

        DebugLogCapture log;
        EXPECT_FALSE(Framebuffer::checkFormats(c.color, c.depth));
        EXPECT_EQ(Framebuffer::createFramebuffer(32, 32, c.color, c.depth), nullptr);
        // The same message twice: once from checkFormats and once from the factory, which makes
        // the same check.
        EXPECT_EQ(log.messages(), (std::vector<std::string> { c.message, c.message }));
    }
    // Runs after the overrides have gone out of scope, with a pair of formats that is expected to
    // pass.
    EXPECT_TRUE(Framebuffer::checkFormats(TextureMap::R8G8B8A8, TextureMap::Depth24));
}

TEST_F(FramebufferTest, IncompleteAttachStaysValidButIsNeverHandedOut)
{
    auto depth = TextureMap::createDepthTexture(32, 32, TextureMap::Depth24);
    ASSERT_NE(depth, nullptr);
    DebugLogCapture log;
    GLFramebuffer target(32, 32);
    ASSERT_NE(target.handle(), 0u);
    // A depth texture cannot serve as a colour attachment, so GL reports the framebuffer as
    // incomplete. The object keeps its handle and stays valid, but it does not record the texture:
    // colorTexture() is still 0.
    EXPECT_FALSE(target.attachColorTexture(depth->handle()));
    EXPECT_TRUE(target.isValid());
    EXPECT_EQ(target.colorTexture(), 0u);
    EXPECT_EQ(log.messages(),
        (std::vector<std::string> { "OpenGL error occurred while attaching color texture to FBO (status 0x00008cd6)" }));
    // A failed attach must also put the default framebuffer back, or later drawing would go to the
    // incomplete one.
    EXPECT_EQ(boundFramebuffer(), 0);

    // Zero-sized images leave the attachments incomplete: the factories give null.
    log.clear();
    EXPECT_EQ(Framebuffer::createDepthFramebuffer(0, 0, TextureMap::Depth24), nullptr);
    EXPECT_EQ(log.messages(),
        (std::vector<std::string> { "OpenGL error occurred while attaching depth texture to FBO (status 0x00008cd6)" }));
    log.clear();
    // Two messages show that the depth attach is still tried after the colour attach has failed.
    EXPECT_EQ(Framebuffer::createFramebuffer(0, 0, TextureMap::R8G8B8A8, TextureMap::Depth24), nullptr);
    EXPECT_EQ(log.messages(),
        (std::vector<std::string> { "OpenGL error occurred while attaching color texture to FBO (status 0x00008cd6)",
            "OpenGL error occurred while attaching depth texture to FBO (status 0x00008cd6)" }));

    // A framebuffer that was never attached to is not bound.
    Framebuffer unattached(16, 16, Framebuffer::DepthAttachment, TextureMap::R8G8B8A8);
    // The constructor is told of a depth attachment, but nothing has been attached yet, so the
    // object is not valid.
    EXPECT_FALSE(unattached.isValid());
    unattached.bind();
    EXPECT_EQ(boundFramebuffer(), 0);
}

TEST_F(FramebufferTest, ColorTargetReadsBackWhatWasDrawn)
{
    DebugLogCapture log;
    CountedPtr<Framebuffer> framebuffer = Framebuffer::createFramebuffer(64, 32, TextureMap::R8G8B8A8, TextureMap::Depth24);
    ASSERT_NE(framebuffer, nullptr) << log.text();
    EXPECT_TRUE(log.messages().empty()) << log.text();
    EXPECT_TRUE(framebuffer->isValid());
    // Colour with depth gives 3; the depth-only target in the next test gives 2.
    EXPECT_EQ(framebuffer->attachments(), 3u);
    EXPECT_EQ(framebuffer->colorFormat(), TextureMap::R8G8B8A8);
    EXPECT_EQ(framebuffer->width(), 64);
    EXPECT_EQ(framebuffer->height(), 32);
    ASSERT_NE(framebuffer->colorTexture(), nullptr);
    ASSERT_NE(framebuffer->depthTexture(), nullptr);
    EXPECT_EQ(framebuffer->colorTexture()->name(), "color");
    EXPECT_FALSE(framebuffer->colorTexture()->properties().useMipmaps);
    // The wrapper and the GL-level object each keep a record of the textures. They must name the
    // same ones, or drawing would land in a texture the caller does not see.
    EXPECT_EQ(framebuffer->glFramebuffer()->colorTexture(), framebuffer->colorTexture()->handle());
    EXPECT_EQ(framebuffer->glFramebuffer()->depthTexture(), framebuffer->depthTexture()->handle());

    framebuffer->bind();
    EXPECT_EQ(boundFramebuffer(), GLint(framebuffer->glFramebuffer()->handle()));
    glViewport(0, 0, 64, 32);
    // These values become exact bytes: 0.2 × 255 = 51, 0.4 × 255 = 102 and 0.6 × 255 = 153.
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A yellow left half: x from −1 to 0 covers pixels 0..31.
    glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    drawQuad(-1.0f, -1.0f, 0.0f, 1.0f, 0.0f);
    // Read before unbind(), while this target is still the one being read. Column 10 lies in the
    // yellow half and column 50 in the cleared half.
    EXPECT_EQ(readPixel(10, 16), (Rgba { 255, 255, 0, 255 }));
    EXPECT_EQ(readPixel(50, 16), (Rgba { 51, 102, 153, 255 }));
    Framebuffer::unbind();
    EXPECT_EQ(boundFramebuffer(), 0);
}

TEST_F(FramebufferTest, DepthTargetReadsBackAQuadsDepth)
{
    CountedPtr<Framebuffer> framebuffer = Framebuffer::createDepthFramebuffer(64, 64, TextureMap::Depth24);
    ASSERT_NE(framebuffer, nullptr);
    EXPECT_EQ(framebuffer->attachments(), 2u);
    // With no colour attachment the format is reported as 0 and the colour texture is null.
    EXPECT_EQ(framebuffer->colorFormat(), TextureMap::ImageFormat(0));
    EXPECT_EQ(framebuffer->colorTexture(), nullptr);
    ASSERT_NE(framebuffer->depthTexture(), nullptr);

    framebuffer->bind();
    glViewport(0, 0, 64, 64);
    glClear(GL_DEPTH_BUFFER_BIT);
    // GL writes depth only while the depth test is enabled; without this the quad would leave the
    // cleared values unchanged.
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    // glOrtho multiplies the current matrix, so the depth worked out below holds only if the
    // projection starts as identity.
    glOrtho(-1.0, 1.0, -1.0, 1.0, 1.0, 3.0);
    glMatrixMode(GL_MODELVIEW);
    // Eye depth 1.5 between near 1 and far 3 is window depth 0.25.
    drawQuad(-1.0f, -1.0f, 0.0f, 1.0f, -1.5f);
    glDisable(GL_DEPTH_TEST);
    Framebuffer::unbind();

    const std::vector<float> depths = readDepthTexture(framebuffer->depthTexture()->handle());
    ASSERT_EQ(depths.size(), 64u * 64u);
    for (int y : { 1, 32, 62 }) {
        // Rows hold 64 values, so y = 32 and column 10 is index 2058. Column 10 is under the quad;
        // column 50 keeps the cleared depth of 1.
        EXPECT_NEAR(depths[std::size_t(y * 64 + 10)], 0.25f, 1e-6f) << y;
        EXPECT_NEAR(depths[std::size_t(y * 64 + 50)], 1.0f, 1e-6f) << y;
    }
}

TEST_F(FramebufferTest, CubeFacesRenderIntoTheirOwnFaces)
{
    DebugLogCapture log;
    CountedPtr<CubeMapFramebuffer> cube = CubeMapFramebuffer::createCubeMapFramebuffer(512, TextureMap::R8G8B8A8);
    ASSERT_NE(cube, nullptr) << log.text();
    EXPECT_TRUE(log.messages().empty()) << log.text();
    EXPECT_EQ(cube->size(), 512);
    // Faces are numbered 0 to 5; an index past the end gives null.
    EXPECT_EQ(cube->face(6), nullptr);
    ASSERT_NE(cube->colorTexture(), nullptr);

    // Six different colours, so a face that was rendered into another face's image shows up.
    const Rgba colors[6] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 }, { 255, 255, 0, 255 },
        { 0, 255, 255, 255 }, { 255, 0, 255, 255 } };
    glViewport(0, 0, 512, 512);
    // All six faces are drawn before the first is read, so a later face that overwrites an earlier
    // one is caught too.
    for (int i = 0; i < 6; ++i) {
        Framebuffer* face = cube->face(i);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->width(), 512);
        EXPECT_EQ(face->height(), 512);
        EXPECT_TRUE(face->isValid());
        face->bind();
        glClearColor(colors[i][0] / 255.0f, colors[i][1] / 255.0f, colors[i][2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    Framebuffer::unbind();

    for (int i = 0; i < 6; ++i) {
        const std::vector<std::uint8_t> pixels = readCubeFaceImage(cube->colorTexture()->handle(), i, GL_RGBA, 4);
        ASSERT_EQ(pixels.size(), 512u * 512u * 4u);
        // The first, a central and the last pixel: indices 0, 131328 and 262143, each multiplied
        // by 4 to reach its bytes.
        for (std::size_t pixel : { std::size_t(0), std::size_t(512 * 256 + 256), std::size_t(512 * 512 - 1) }) {
            const Rgba read = { pixels[4 * pixel], pixels[4 * pixel + 1], pixels[4 * pixel + 2], pixels[4 * pixel + 3] };
            EXPECT_EQ(read, colors[i]) << "face " << i << " pixel " << pixel;
        }
    }
}
