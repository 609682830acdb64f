#pragma once

namespace tavril {

// What the driver offers beyond OpenGL 2.1, read once from the current
// context. Tests replace the record to reach the fallback paths of drivers
// that lack a feature.
struct GLCapabilities {
    int maxTextureSize = 0;
    // GL_MAX_3D_TEXTURE_SIZE: the largest width, height and depth of a 3-D texture.
    int max3DTextureSize = 0;
    // Buffer objects: OpenGL 1.5.
    bool bufferObjects = false;
    // GL_EXT_framebuffer_object.
    bool framebufferObjects = false;
    // GL_ARB_shading_language_100 and GL_ARB_shader_objects.
    bool glsl = false;
    // GL_EXT_texture_compression_s3tc.
    bool s3tcCompression = false;
    // GL_ARB_texture_float.
    bool floatTextures = false;
    // GL_ARB_texture_rg.
    bool rgTextures = false;
    // GL_EXT_bgra.
    bool bgraPixels = false;
    // Depth textures: OpenGL 1.4.
    bool depthTextures = false;
    // GL_EXT_texture_sRGB.
    bool srgbTextures = false;
    // GL_ARB_depth_buffer_float.
    bool floatDepthBuffers = false;
    // GL_EXT_texture_filter_anisotropic and the driver's largest anisotropy;
    // off where the filter's work per pixel has no bound (see below).
    bool anisotropicFiltering = false;
    float maxAnisotropy = 1.0f;
    // GL_EXT_framebuffer_sRGB: GL_FRAMEBUFFER_SRGB switches encoding on for
    // targets whose colour buffer is sRGB-capable.
    bool framebufferSrgb = false;
    // GL_ARB_multisample: GL_MULTISAMPLE can be switched.
    bool multisample = false;
    // GL_ARB_occlusion_query and the bits of its sample counter (0: the
    // driver counts nothing, so queries are of no use).
    bool occlusionQueries = false;
    int queryCounterBits = 0;
    // Bits of the stencil buffer of the context's framebuffer (0: none).
    int stencilBits = 0;
    // The widest point the driver draws, in pixels, aliased or smooth.
    float maxPointSize = 1.0f;

    // Reads the record from the context that is current now (GLEW initialised).
    static GLCapabilities fromDriver();

    // True for the GL_RENDERER text of Mesa's software rasterisers (llvmpipe,
    // softpipe): their anisotropic filter walks the texels of a pixel's whole
    // footprint, with no bound, and one globe tile seen edge-on from 12 km up
    // cost a rasteriser thread about a second a frame (trilinear filtering: a
    // millisecond). Their textures are filtered trilinearly instead. Null
    // reads as no such renderer.
    static bool hasUnboundedAnisotropicFilter(const char* renderer);

    // The record in use: read from the driver at the first call, or the one
    // set with setCurrent.
    static const GLCapabilities& current();
    static void setCurrent(const GLCapabilities& capabilities);
    // Forgets the record; the next current() reads the driver again.
    static void reset();
};

} // namespace tavril
