#pragma once

#include "tavril/geometry/particle_emitter.h"
#include "tavril/render/texture_map.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/geometry.h"

#include <vector>

namespace tavril {

// Jets, plumes and dust around a body: emitters, each drawn with its own
// texture, additively and without depth writes in the translucent pass.
// Beyond MaxSystemParticles, and beyond the share of the scene's budget the
// render context gives, every emitter is thinned alike.
class ParticleSystemGeometry : public Geometry {
public:
    ParticleSystemGeometry();
    ~ParticleSystemGeometry() override;

    std::string className() const override;
    void render(RenderContext& rc, double t) override;
    // The largest emitter bound, 0 without emitters.
    float boundingSphereRadius() const override;
    bool isOpaque() const override;
    // Particles are never hit.
    bool handleRayPick(
        const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double t, double& distance) const override;
    // requestedParticles() held to MaxSystemParticles.
    double particleDemand() const override;

    // Live particles the emitters ask for together, each demand whole: the
    // share of it every emitter draws is what keeps the system within its
    // budget.
    double requestedParticles() const;

    // Appends the emitter and its texture (which may be null); a null emitter
    // is ignored. Notes a scene change: the scene's budget is shared anew.
    void addEmitter(ParticleEmitter* emitter, TextureMap* texture);
    const std::vector<CountedPtr<ParticleEmitter>>& emitters() const { return m_emitters; }
    const std::vector<CountedPtr<TextureMap>>& textures() const { return m_textures; }

private:
    std::vector<CountedPtr<ParticleEmitter>> m_emitters;
    std::vector<CountedPtr<TextureMap>> m_textures;
};

} // namespace tavril
