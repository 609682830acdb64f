/*
 * Collects the shadow volumes cast by occluders and, for one receiver at a time, picks those that
 * reach it. The order of calls is clear(), addShadow() for each occluder, frustumCull(), then
 * findShadows(); without frustumCull() there are no candidates and nothing is found. The
 * candidates are pointers into m_volumes, so adding a volume discards them.
 */
#include "tavril/render/eclipse_shadow_volume_set.h"

#include "tavril/scene/entity.h"
#include "tavril/scene/geometry.h"

namespace tavril {

namespace {

Eigen::Vector3d occluderSemiAxes(const Entity& occluder)
{
    const Geometry* geometry = occluder.geometry();
    return geometry ? geometry->ellipsoid().semiAxes() : Eigen::Vector3d::Zero();
}

} // namespace

EclipseShadowVolumeSet::EclipseShadowVolumeSet() = default;

EclipseShadowVolumeSet::~EclipseShadowVolumeSet() = default;

std::string EclipseShadowVolumeSet::className() const
{
    return "EclipseShadowVolumeSet";
}

void EclipseShadowVolumeSet::clear()
{
    m_volumes.clear();
    m_candidates.clear();
    m_found.clear();
}

// The distance test is written negated so that a NaN position is refused too.
void EclipseShadowVolumeSet::addShadow(Entity* occluder, const Eigen::Vector3d& position,
    const Eigen::Quaternionf& q, const Eigen::Vector3d& lightPosition, double lightRadius)
{
    // Without a direction from the light there is no shadow to speak of.
    if (!occluder || !occluder->geometry() || !((position - lightPosition).norm() > 0.0)) {
        return;
    }
    m_volumes.push_back(makeShadowVolume(occluder, occluderSemiAxes(*occluder), position, q, lightPosition,
        lightRadius));
    // The candidates point into the volumes, which may just have moved.
    m_candidates.clear();
}

void EclipseShadowVolumeSet::frustumCull()
{
    m_candidates.clear();
    for (ShadowVolume& volume : m_volumes) {
        m_candidates.push_back(&volume);
    }
}

bool EclipseShadowVolumeSet::findShadows(Entity* receiver, const Eigen::Vector3d& position, double radius)
{
    m_found.clear();
    m_receiverInUmbra = false;
    for (ShadowVolume* volume : m_candidates) {
        if (volume->occluder == receiver || !penumbraReaches(*volume, position, radius)) {
            continue;
        }
        const Eigen::Vector3d semiAxes = occluderSemiAxes(*volume->occluder);
        const bool flat = semiAxes.minCoeff() <= 0.0;
        // The frame depends on the volume and not on the receiver, so the first receiver reached
        // pays for it and later ones reuse it.
        if (!volume->frameReady) {
            volume->shadowFrame = computeShadowFrame(*volume, semiAxes);
            volume->frameReady = true;
        }
        FoundShadow shadow;
        shadow.occluder = volume->occluder;
        shadow.occluderPosition = volume->occluderPosition;
        shadow.direction = volume->direction;
        shadow.shadowFrame = volume->shadowFrame;
        // The slopes are tangents: a sine of 0.005 over a cosine near 1 gives -0.005, an umbra
        // that narrows by 5 km over 1000 km.
        shadow.umbraSlope = float(-volume->umbraSin / volume->umbraCos);
        shadow.penumbraSlope = float(volume->penumbraSin / volume->penumbraCos);
        m_found.push_back(shadow);
        // An occluder with a semi-axis of 0 still yields a found shadow, but is not taken to
        // enclose the receiver in its umbra.
        if (!flat && umbraContains(*volume, position, radius)) {
            m_receiverInUmbra = true;
        }
    }
    return !m_found.empty();
}

} // namespace tavril
