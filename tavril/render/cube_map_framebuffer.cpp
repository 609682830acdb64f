/*
 * Assembles a cube-map render target from one colour cube map, one depth texture and six
 * framebuffers. The textures are made first because every face attaches them; a failure at any
 * step returns null and the counted pointers release what was already made. Since the faces share
 * the depth texture, depth written for one face is still there when the next is drawn unless it is
 * cleared in between.
 */
#include "tavril/render/cube_map_framebuffer.h"

#include "tavril/scene/debug_log.h"

namespace tavril {

CubeMapFramebuffer::CubeMapFramebuffer() = default;

CubeMapFramebuffer::~CubeMapFramebuffer() = default;

std::string CubeMapFramebuffer::className() const
{
    return "CubeMapFramebuffer";
}

CountedPtr<CubeMapFramebuffer> CubeMapFramebuffer::createCubeMapFramebuffer(
    int size, TextureMap::ImageFormat colorFormat)
{
    CountedPtr<TextureMap> depthTexture = TextureMap::createDepthTexture(size, size, TextureMap::Depth24);
    if (!depthTexture) {
        return nullptr;
    }
    CountedPtr<TextureMap> colorTexture = TextureMap::createCubeMap(size, colorFormat);
    if (!colorTexture) {
        return nullptr;
    }

    auto cube = makeCounted<CubeMapFramebuffer>();
    for (int i = 0; i < 6; ++i) {
        auto face = makeCounted<Framebuffer>(
            size, size, Framebuffer::ColorAttachment | Framebuffer::DepthAttachment, colorFormat);
        GLFramebuffer* target = face->glFramebuffer();
        // Incomplete until the depth texture is attached too.
        target->attachTexture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(i), colorTexture->handle());
        // The status of this second attachment is the one that counts, as the face now has both
        // colour and depth.
        const GLenum status = target->attachTexture(GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, depthTexture->handle());
        if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
            debugLog("OpenGL error occurred while attaching depth texture to FBO (status 0x%08x)", status);
            return nullptr;
        }
        cube->m_faces[std::size_t(i)] = face;
    }
    cube->m_colorTexture = colorTexture;
    cube->m_depthTexture = depthTexture;
    cube->m_colorFormat = colorFormat;
    return cube;
}

// The range is tested before the cast, since a negative i would become a huge index.
Framebuffer* CubeMapFramebuffer::face(int i) const
{
    return i >= 0 && i < 6 ? m_faces[std::size_t(i)].get() : nullptr;
}

// A default-constructed object has no faces and reports 0.
int CubeMapFramebuffer::size() const
{
    return m_faces[0] ? m_faces[0]->width() : 0;
}

} // namespace tavril
