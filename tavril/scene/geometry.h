#pragma once

#include "tavril/scene/aligned_ellipsoid.h"
#include "tavril/scene/entity_predicate.h"
#include "tavril/scene/object.h"

#include <Eigen/Core>

#include <cmath>
#include <cstdint>
#include <string>

namespace tavril {

class RenderContext;

// Whether a ray from origin along the unit direction meets the sphere, and at
// which distance: the near intersection, or the far one from inside. A tangent
// ray and a sphere behind the origin miss.
bool testRaySphereIntersection(const Eigen::Vector3d& origin, const Eigen::Vector3d& direction,
    const Eigen::Vector3d& center, double radius, double* distance = nullptr);

// Whether a ray from origin along direction meets the ellipsoid centred at
// the origin with the given semi-axes (all positive), and at which distance
// in units of the direction's length: the entry, or the exit from inside. A
// tangent ray, an ellipsoid behind the origin and NaN anywhere miss.
template <typename Scalar>
bool testRayEllipsoidIntersection(const Eigen::Matrix<Scalar, 3, 1>& origin,
    const Eigen::Matrix<Scalar, 3, 1>& direction, const Eigen::Matrix<Scalar, 3, 1>& semiAxes,
    Scalar* distance = nullptr)
{
    const Eigen::Matrix<Scalar, 3, 1> w = semiAxes.cwiseProduct(semiAxes).cwiseInverse();
    const Scalar q2 = w.dot(direction.cwiseProduct(direction));
    const Scalar q1 = w.dot(origin.cwiseProduct(direction));
    const Scalar q0 = w.dot(origin.cwiseProduct(origin)) - Scalar(1);
    const Scalar disc = q1 * q1 - q2 * q0;
    if (!(disc > Scalar(0))) {
        return false;
    }
    const Scalar root = std::sqrt(disc);
    Scalar t = (-q1 - root) / q2;
    if (!(t > Scalar(0))) {
        t = (root - q1) / q2;
        if (!(t > Scalar(0))) {
            return false;
        }
    }
    if (distance) {
        *distance = t;
    }
    return true;
}

// The drawable shape a body holds and a visualizer draws, in model coordinates
// (kilometres, body axes, centred on the entity).
class Geometry : public Object {
public:
    // How the renderer derives the item's near and far distances when it
    // splits the scene into depth spans.
    enum DepthSpanPolicy : std::int32_t {
        NearFromRadius = 0,
        MinimalNear = 1,
        SplitAcrossSpans = 2,
        PaddedNearFar = 3,
    };

    ~Geometry() override;

    virtual std::string className() const;
    virtual void render(RenderContext& rc, double t) = 0;
    // Draws into a shadow map; the same as render unless a kind says otherwise.
    virtual void renderShadow(RenderContext& rc, double t);
    // Kilometres about the entity's position.
    virtual float boundingSphereRadius() const = 0;
    virtual bool isOpaque() const;
    // Kinds described by an ellipsoid (globes, rings) take part in eclipse shadows.
    virtual bool isEllipsoidal() const;
    // All zero when the kind has none.
    virtual AlignedEllipsoid ellipsoid() const;
    // cameraPosition is in the geometry's frame.
    virtual float nearPlaneDistance(const Eigen::Vector3f& cameraPosition) const;
    // Pixels on screen, for fixed-size geometry.
    virtual float apparentSize() const;
    // Whether render() would draw nothing in the context's current pass for
    // an item at distance (km) from the camera, so the renderer can leave the
    // item out before setting its lights and transforms. False unless a kind
    // knows better.
    virtual bool drawsNothing(const RenderContext& rc, float distance, double t) const;
    // Whether render() is sure to draw nothing, in any pass, for an item
    // whose distance (km) from the camera may be anything from
    // nearestDistance to farthestDistance, in a view of pixelSize radians per
    // pixel: the renderer then need not place the item at all. A kind answers
    // true only when certain; false unless a kind knows better.
    virtual bool drawsNothingWithin(float nearestDistance, float farthestDistance, float pixelSize, double t) const;
    // The times from..to, about t, over which drawsNothingWithin answers as at
    // t for the same distances and pixel size; t alone unless a kind knows better.
    virtual void drawsNothingWithinSpan(double t, double& from, double& to) const;
    // Live particles the geometry draws at most in one frame once its own
    // budget holds: what it asks of the scene's particle budget. 0 unless a
    // kind draws particles.
    virtual double particleDemand() const;
    // The kind's exact pick test in its own coordinates; on a hit it may set
    // distance along the ray.
    virtual bool handleRayPick(
        const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double t, double& distance) const;
    // Whether what it draws follows an entity that passes the test, other
    // than the one it is drawn at: the axes it is drawn in, a body it is
    // drawn toward or about. False unless a kind follows other entities.
    virtual bool refersTo(const EntityPredicate& test) const;
    // Lets go of the entities that pass the test (they have left the scene,
    // say): it draws nothing about them from now on. Nothing unless a kind
    // holds entities.
    virtual void forgetEntities(const EntityPredicate& test);

    // The pick test with the ray in the geometry's coordinates: the bounding
    // sphere first, then the kind's exact test, which starts from the distance
    // the caller passes in. A NaN distance is a miss and leaves distance as it was.
    bool rayPick(const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double t, double& distance) const;

    // Drawn at a fixed size on screen, and picked by angle rather than by ray.
    bool isFixedApparentSize() const { return (m_flags & FixedApparentSizeFlag) != 0; }
    void setFixedApparentSize(bool on) { setFlag(FixedApparentSizeFlag, on); }
    bool isShadowCaster() const { return (m_flags & ShadowCasterFlag) != 0; }
    void setShadowCaster(bool on) { setFlag(ShadowCasterFlag, on); }
    bool isShadowReceiver() const { return (m_flags & ShadowReceiverFlag) != 0; }
    void setShadowReceiver(bool on) { setFlag(ShadowReceiverFlag, on); }

    DepthSpanPolicy depthSpanPolicy() const { return m_depthSpanPolicy; }
    void setDepthSpanPolicy(DepthSpanPolicy policy) { m_depthSpanPolicy = policy; }

protected:
    Geometry();

private:
    enum Flags : unsigned char {
        FixedApparentSizeFlag = 0x01,
        ShadowCasterFlag = 0x02,
        ShadowReceiverFlag = 0x04,
    };

    void setFlag(Flags flag, bool on);

    unsigned char m_flags = 0;
    DepthSpanPolicy m_depthSpanPolicy = NearFromRadius;
};

} // namespace tavril
