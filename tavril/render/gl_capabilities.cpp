/*
 * Fills one record of driver limits and features and keeps it for the whole process. The first
 * request for the current record queries GL, so a context must be current and GLEW initialised by
 * then; afterwards the driver is not asked again until a reset. A record set beforehand avoids the
 * driver entirely. Features come from GLEW's flags, limits from GL queries, and some limits are
 * read only when their feature is present.
 */
#include "tavril/render/gl_capabilities.h"

#include <GL/glew.h>

#include <algorithm>
#include <string>

namespace tavril {

namespace {

// Process-wide record, never destroyed; null until read or set.
GLCapabilities*& currentRecord()
{
    // Handing out the pointer by reference lets the functions below create, replace or delete the
    // record.
    static GLCapabilities* record = nullptr;
    return record;
}

} // namespace

GLCapabilities GLCapabilities::fromDriver()
{
    GLCapabilities capabilities;
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    capabilities.maxTextureSize = maxTextureSize;
    // Each query fills the smallest and largest size; the larger maximum counts, so ranges of 1 to
    // 64 and 1 to 10 give 64.
    GLfloat aliasedPointSizes[2] = { 1.0f, 1.0f };
    GLfloat smoothPointSizes[2] = { 1.0f, 1.0f };
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, aliasedPointSizes);
    glGetFloatv(GL_SMOOTH_POINT_SIZE_RANGE, smoothPointSizes);
    capabilities.maxPointSize = std::max(aliasedPointSizes[1], smoothPointSizes[1]);
    GLint max3DTextureSize = 0;
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &max3DTextureSize);
    capabilities.max3DTextureSize = max3DTextureSize;
    capabilities.bufferObjects = GLEW_VERSION_1_5;
    capabilities.framebufferObjects = GLEW_EXT_framebuffer_object;
    capabilities.glsl = GLEW_ARB_shading_language_100 && GLEW_ARB_shader_objects;
    capabilities.s3tcCompression = GLEW_EXT_texture_compression_s3tc;
    capabilities.floatTextures = GLEW_ARB_texture_float;
    capabilities.rgTextures = GLEW_ARB_texture_rg;
    capabilities.bgraPixels = GLEW_EXT_bgra || GLEW_VERSION_1_2;
    capabilities.depthTextures = GLEW_VERSION_1_4;
    capabilities.srgbTextures = GLEW_EXT_texture_sRGB;
    capabilities.floatDepthBuffers = GLEW_ARB_depth_buffer_float;
    // An excluded renderer keeps maxAnisotropy at its default of 1, because the query below is
    // skipped too.
    capabilities.anisotropicFiltering = GLEW_EXT_texture_filter_anisotropic
        && !hasUnboundedAnisotropicFilter(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    if (capabilities.anisotropicFiltering) {
        GLfloat maxAnisotropy = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
        capabilities.maxAnisotropy = maxAnisotropy;
    }
    capabilities.framebufferSrgb = GLEW_EXT_framebuffer_sRGB || GLEW_ARB_framebuffer_sRGB;
    capabilities.multisample = GLEW_ARB_multisample || GLEW_VERSION_1_3;
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    capabilities.stencilBits = stencilBits;
    capabilities.occlusionQueries = GLEW_ARB_occlusion_query;
    if (capabilities.occlusionQueries) {
        GLint counterBits = 0;
        glGetQueryivARB(GL_SAMPLES_PASSED_ARB, GL_QUERY_COUNTER_BITS_ARB, &counterBits);
        capabilities.queryCounterBits = counterBits;
    }
    return capabilities;
}

bool GLCapabilities::hasUnboundedAnisotropicFilter(const char* renderer)
{
    if (!renderer) {
        return false;
    }
    const std::string name(renderer);
    // Searching backwards from position 0 can match only at the start, so the names count as
    // prefixes, not as text further in.
    return name.rfind("llvmpipe", 0) == 0 || name.rfind("softpipe", 0) == 0;
}

const GLCapabilities& GLCapabilities::current()
{
    GLCapabilities*& record = currentRecord();
    if (!record) {
        record = new GLCapabilities(fromDriver());
    }
    return *record;
}

void GLCapabilities::setCurrent(const GLCapabilities& capabilities)
{
    GLCapabilities*& record = currentRecord();
    // Overwriting in place keeps references obtained from current() valid and showing the new
    // values.
    if (record) {
        *record = capabilities;
    } else {
        record = new GLCapabilities(capabilities);
    }
}

void GLCapabilities::reset()
{
    GLCapabilities*& record = currentRecord();
    // References obtained from current() dangle from here on.
    delete record;
    record = nullptr;
}

} // namespace tavril
