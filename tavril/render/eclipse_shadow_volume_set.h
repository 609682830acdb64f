#pragma once

#include "tavril/render/found_shadow.h"
#include "tavril/render/shadow_volume.h"
#include "tavril/scene/object.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <string>
#include <vector>

namespace tavril {

class Entity;

// The eclipse shadow volumes of one view set: each ellipsoidal caster's umbra
// and penumbra cast away from the view set's principal light, and per
// receiver the volumes that reach it.
class EclipseShadowVolumeSet : public Object {
public:
    EclipseShadowVolumeSet();
    ~EclipseShadowVolumeSet() override;

    virtual std::string className() const;

    void clear();
    // Adds the volume of an occluder whose geometry is ellipsoidal, at
    // position (orientation q), lit by a light of lightRadius (0: a point) at
    // lightPosition. Kilometres, world axes. An occluder at the light's
    // position or without geometry adds nothing.
    void addShadow(Entity* occluder, const Eigen::Vector3d& position, const Eigen::Quaternionf& q,
        const Eigen::Vector3d& lightPosition, double lightRadius);
    // Rebuilds the candidates of the current view: every volume.
    void frustumCull();
    // The volumes that may shadow a receiver (centre position, radius), the
    // receiver itself never among them; true when there is any.
    bool findShadows(Entity* receiver, const Eigen::Vector3d& position, double radius);

    const std::vector<ShadowVolume>& volumes() const { return m_volumes; }
    const std::vector<FoundShadow>& found() const { return m_found; }
    // Whether the last receiver lies wholly inside some umbra.
    bool receiverInUmbra() const { return m_receiverInUmbra; }

private:
    std::vector<ShadowVolume> m_volumes;
    std::vector<ShadowVolume*> m_candidates;
    std::vector<FoundShadow> m_found;
    bool m_receiverInUmbra = false;
};

} // namespace tavril
