/*
 * Copies pixels, texture levels and sample counts from GL into plain vectors and numbers that
 * tests can compare. Each call needs a current GL context and waits for the drawing it depends on.
 * The helpers change state as they go: the read buffer, the pack alignment and texture bindings on
 * the active unit are not put back to their earlier values.
 */
#include "tests/support/gl_readback.h"

namespace testsupport {

namespace {

// The default framebuffer has a back buffer but no colour attachments, and a framebuffer object
// the reverse, so the wrong name would raise a GL error.
void selectReadBuffer()
{
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glReadBuffer(readFramebuffer == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

} // namespace

// Coordinates start at the lower left, and rows come back bottom first, 4 bytes per pixel.
std::vector<std::uint8_t> readPixels(int x, int y, int width, int height)
{
    selectReadBuffer();
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::vector<float> readFloatPixels(int x, int y, int width, int height)
{
    selectReadBuffer();
    // GL's default read clamping leaves the values of float targets as stored.
    std::vector<float> pixels(std::size_t(width) * std::size_t(height) * 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}

std::array<float, 4> readFloatPixel(int x, int y)
{
    const std::vector<float> pixel = readFloatPixels(x, y, 1, 1);
    return { pixel[0], pixel[1], pixel[2], pixel[3] };
}

Rgba readPixel(int x, int y)
{
    const std::vector<std::uint8_t> pixel = readPixels(x, y, 1, 1);
    return { pixel[0], pixel[1], pixel[2], pixel[3] };
}

// Leaves the texture bound, which the 2D readers below rely on for the glGet call that follows.
GLint textureLevelParameter(GLuint texture, int level, GLenum parameter)
{
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, parameter, &value);
    return value;
}

std::vector<std::uint8_t> readTextureImage(GLuint texture, int level, GLenum format, int bytesPerPixel)
{
    const GLint width = textureLevelParameter(texture, level, GL_TEXTURE_WIDTH);
    const GLint height = textureLevelParameter(texture, level, GL_TEXTURE_HEIGHT);
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * std::size_t(bytesPerPixel));
    // The default alignment of 4 would pad rows: 3 texels of 3 bytes take 9 bytes but would be
    // written as 12, past the end of the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The component count must agree with the format, for instance 4 with GL_RGBA, since it alone
// sizes the buffer. Depth stays 1 unless the target is 3D.
std::vector<float> readFloatTextureImage(GLenum target, GLuint texture, GLenum format, int components)
{
    glBindTexture(target, texture);
    GLint width = 0;
    GLint height = 0;
    GLint depth = 1;
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &height);
    if (target == GL_TEXTURE_3D) {
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_DEPTH, &depth);
    }
    std::vector<float> values(std::size_t(width) * std::size_t(height) * std::size_t(depth) * std::size_t(components));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!values.empty()) {
        glGetTexImage(target, 0, format, GL_FLOAT, values.data());
    }
    glBindTexture(target, 0);
    return values;
}

std::vector<std::uint8_t> readCubeFaceImage(GLuint texture, int face, GLenum format, int bytesPerPixel)
{
    // The face targets are consecutive in the order +X, -X, +Y, -Y, +Z, -Z, so face 3 is -Y. The
    // texture is bound as a whole cube map, but sizes and texels are asked for by face.
    const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(face);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * std::size_t(bytesPerPixel));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(target, 0, format, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return pixels;
}

std::vector<float> readDepthTexture(GLuint texture)
{
    const GLint width = textureLevelParameter(texture, 0, GL_TEXTURE_WIDTH);
    const GLint height = textureLevelParameter(texture, 0, GL_TEXTURE_HEIGHT);
    std::vector<float> depths(std::size_t(width) * std::size_t(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    return depths;
}

std::vector<std::uint8_t> readCompressedTextureImage(GLuint texture, int level)
{
    const GLint size = textureLevelParameter(texture, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE);
    // For an uncompressed level the size query fails and leaves the 0 it started from, so the
    // result is empty.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size > 0 ? size : 0));
    if (!bytes.empty()) {
        glGetCompressedTexImage(GL_TEXTURE_2D, level, bytes.data());
    }
    return bytes;
}

// Counts samples that pass the depth and stencil tests, so a multisampled target can give more
// than one per pixel. The draw function must not begin a GL_SAMPLES_PASSED query of its own, as
// these cannot nest.
std::uint64_t countFragments(const std::function<void()>& draw)
{
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    draw();
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint64 fragments = 0;
    // Blocks until the GPU has finished the counted drawing.
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &fragments);
    glDeleteQueries(1, &query);
    return fragments;
}

} // namespace testsupport
