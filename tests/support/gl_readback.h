#pragma once

#include <GL/glew.h>

#include <array>
#include <cstdint>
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
// The compressed bytes of a level of a 2-D texture as the driver holds them.
std::vector<std::uint8_t> readCompressedTextureImage(GLuint texture, int level);
// glGetTexLevelParameteriv for a 2-D texture.
GLint textureLevelParameter(GLuint texture, int level, GLenum parameter);

} // namespace testsupport
