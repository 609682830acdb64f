#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"

#include <Eigen/Core>

#include <string>

namespace tavril {

class TextureMap;

// A light carried by an entity.
class LightSource : public Object {
public:
    // Type 0 is a distant light of unlimited range that also gets a glare
    // sprite (the Sun); type 1 is a local light limited by its range.
    enum LightType {
        DistantLight = 0,
        LocalLight = 1,
    };

    LightSource();
    ~LightSource() override;

    virtual std::string className() const;

    int type() const { return m_type; }
    void setType(int type) { m_type = type; }

    // Red, green, blue and a fourth component passed along with them.
    const Eigen::Vector4f& color() const { return m_color; }
    void setColor(const Eigen::Vector4f& color) { m_color = color; }

    // Kilometres.
    float range() const { return m_range; }
    void setRange(float range) { m_range = range; }

    bool glare() const { return m_glare; }
    void setGlare(bool glare) { m_glare = glare; }

    TextureMap* glareTexture() const { return m_glareTexture.get(); }
    void setGlareTexture(const CountedPtr<TextureMap>& texture);

private:
    int m_type = LocalLight;
    Eigen::Vector4f m_color { 1.0f, 1.0f, 1.0f, 0.0f };
    float m_range = 1.0f;
    bool m_glare = false;
    CountedPtr<TextureMap> m_glareTexture;
};

} // namespace tavril
