#pragma once

#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

using Rgba = std::array<std::uint8_t, 4>;

// RGBA8 pixels of a rectangle of the framebuffer bound for reading, rows from
// the bottom, without row padding. The window's back buffer is read when no
// framebuffer object is bound, else colour attachment 0.
std::vector<std::uint8_t> readPixels(int x, int y, int width, int height);
Rgba readPixel(int x, int y);
// The same as floats, for floating-point colour targets (RGBA, 4 per pixel).
std::vector<float> readFloatPixels(int x, int y, int width, int height);
std::array<float, 4> readFloatPixel(int x, int y);

// A level of a 2-D texture in the given pixel format, rows unpadded.
std::vector<std::uint8_t> readTextureImage(GLuint texture, int level, GLenum format, int bytesPerPixel);
// Level 0 of a 2-D (GL_TEXTURE_2D) or 3-D (GL_TEXTURE_3D) texture as floats
// in the given pixel format (GL_RGB, GL_RGBA), x fastest, then y, then z; the
// target's binding is 0 afterwards.
std::vector<float> readFloatTextureImage(GLenum target, GLuint texture, GLenum format, int components);
// Level 0 of face i (0..5: +X, −X, +Y, −Y, +Z, −Z) of a cube map.
std::vector<std::uint8_t> readCubeFaceImage(GLuint texture, int face, GLenum format, int bytesPerPixel);
// Level 0 of a 2-D depth texture as window depths 0..1, rows from the bottom.
std::vector<float> readDepthTexture(GLuint texture);
// The compressed bytes of a level of a 2-D texture as the driver holds them.
std::vector<std::uint8_t> readCompressedTextureImage(GLuint texture, int level);
// glGetTexLevelParameteriv for a 2-D texture.
GLint textureLevelParameter(GLuint texture, int level, GLenum parameter);

// The fragments draw() sends past the depth and stencil tests, counted by an
// occlusion query: where shapes overlap, each one's fragments count.
std::uint64_t countFragments(const std::function<void()>& draw);

} // namespace testsupport
