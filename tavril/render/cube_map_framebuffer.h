#pragma once

#include "tavril/render/framebuffer.h"
#include "tavril/render/texture_map.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"

#include <array>
#include <string>

namespace tavril {

// A render target for cube maps: six face framebuffers, face i drawing into
// GL_TEXTURE_CUBE_MAP_POSITIVE_X + i (+X, −X, +Y, −Y, +Z, −Z) of one colour
// cube map, all sharing one 2-D depth texture.
class CubeMapFramebuffer : public Object {
public:
    CubeMapFramebuffer();
    ~CubeMapFramebuffer() override;

    virtual std::string className() const;

    // Faces of size × size pixels. Null, with the reason in debugLog, when a
    // texture cannot be made or a face is not complete.
    static CountedPtr<CubeMapFramebuffer> createCubeMapFramebuffer(int size, TextureMap::ImageFormat colorFormat);

    // i in 0..5; null outside.
    Framebuffer* face(int i) const;
    // The first face's width.
    int size() const;
    TextureMap* colorTexture() const { return m_colorTexture.get(); }
    TextureMap* depthTexture() const { return m_depthTexture.get(); }
    TextureMap::ImageFormat colorFormat() const { return m_colorFormat; }

private:
    std::array<CountedPtr<Framebuffer>, 6> m_faces;
    CountedPtr<TextureMap> m_colorTexture;
    CountedPtr<TextureMap> m_depthTexture;
    TextureMap::ImageFormat m_colorFormat = TextureMap::R8G8B8A8;
};

} // namespace tavril
