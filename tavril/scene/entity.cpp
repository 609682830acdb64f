/*
 * Evaluates where an entity is and how it is turned by taking the active arc of its chronology and
 * combining the arc's centre, frames, trajectory and rotation model. Centres and frames may lead
 * to further entities, so evaluation recurses, and a shared depth counter ends chains that loop. A
 * missing position is passed on as NaN, which findMissingEntity later traces back to its cause.
 * Between openPositionCache and closePositionCache each entity remembers its last evaluated
 * position.
 */
#include "tavril/scene/entity.h"

#include "tavril/scene/arc.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/debug_log.h"
#include "tavril/scene/frame.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/light_source.h"
#include "tavril/scene/rotation_model.h"
#include "tavril/scene/scene_revision.h"
#include "tavril/scene/trajectory.h"
#include "tavril/scene/visualizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavril {

namespace {

// Shared by every entity evaluation, so a loop through frames and centres is
// counted as one chain. The library is single-threaded.
int evaluationDepth = 0;

// Counts one level for as long as it lives, so every return path gives the level back. A copy
// would lower the count without having raised it, hence the deleted copying.
class EvaluationScope {
public:
    EvaluationScope() { ++evaluationDepth; }
    ~EvaluationScope() { --evaluationDepth; }
    EvaluationScope(const EvaluationScope&) = delete;
    EvaluationScope& operator=(const EvaluationScope&) = delete;
};

// Outside its chronology an entity does not exist: it has no position,
// as one whose data fail has none, so that nothing placed about it, no camera
// and no frame that follows it, is taken to the origin. Nor has one past the
// depth guard, whose chain loops.
Eigen::Vector3d noPosition()
{
    return noVector();
}

// The open position cache's number, 0 when none is open; and the last number given.
std::uint64_t openCache = 0;
// Only ever goes up, so a stamp left in an entity by an earlier cache cannot match a later one.
std::uint64_t lastCache = 0;

MissingEntity missingUnder(const Entity& entity, double t, int depth);

// The entity missing at t under a frame without axes then; none where the
// frame follows no entity that lacks anything (its own data fail).
MissingEntity missingUnderFrame(const Frame& frame, double t, int depth)
{
    // One that does not exist is the cause itself; one that lacks a position
    // or axes is followed further.
    const Entity* absent = nullptr;
    frame.refersTo([&absent, t](const Entity& referred) {
        if (!referred.chronology()->covers(t)) {
            absent = &referred;
        }
        return absent != nullptr;
    });
    if (absent) {
        return { absent, false };
    }
    const Entity* lacking = nullptr;
    // The referred entities all exist at t by now, so the identity that orientation gives outside
    // a chronology cannot be mistaken for axes here.
    frame.refersTo([&lacking, t](const Entity& referred) {
        if (!referred.position(t).allFinite() || !hasAxes(referred.orientation(t))) {
            lacking = &referred;
        }
        return lacking != nullptr;
    });
    return lacking ? missingUnder(*lacking, t, depth + 1) : MissingEntity();
}

// Follows the position first and the axes second, one entity per level. The flag in the result is
// false for an entity that does not exist at t and true for one that exists but lacks data.
MissingEntity missingUnder(const Entity& entity, double t, int depth)
{
    const Arc* arc = entity.chronology()->activeArc(t);
    if (!arc) {
        return { &entity, false };
    }
    const MissingEntity itself { &entity, true };
    // Ends the search where centres or frames loop, naming the entity reached at the limit.
    if (depth >= kMaxEntityChainDepth) {
        return itself;
    }
    if (!entity.position(t).allFinite()) {
        // Its own trajectory first: where that has nothing, the entity is the cause.
        if (!arc->trajectory()->position(t).allFinite()) {
            return itself;
        }
        if (!hasAxes(arc->trajectoryFrame()->orientation(t))) {
            const MissingEntity found = missingUnderFrame(*arc->trajectoryFrame(), t, depth);
            return found.entity ? found : itself;
        }
        const Entity* center = arc->center();
        // An entity that is its own centre is evaluated about the origin, so following that centre
        // would lead nowhere.
        if (center && center != &entity && !center->position(t).allFinite()) {
            return missingUnder(*center, t, depth + 1);
        }
        return itself;
    }
    if (!hasAxes(entity.orientation(t))) {
        if (!hasAxes(arc->bodyFrame()->orientation(t))) {
            const MissingEntity found = missingUnderFrame(*arc->bodyFrame(), t, depth);
            return found.entity ? found : itself;
        }
        return itself;
    }
    // At depth 0 nothing is missing. Deeper down the caller already found this entity lacking, so
    // it is named even if it evaluates here.
    return depth == 0 ? MissingEntity() : itself;
}

} // namespace

MissingEntity findMissingEntity(const Entity& entity, double t)
{
    return missingUnder(entity, t, 0);
}

// Distance to a flat ring around the centre. At height 3 and 4 across, with radii 6 and 10, the
// gap in the plane is 2 and the result is the root of 13, about 3.6. With a zero normal the height
// is 0 and the ring becomes a spherical shell.
double PositionBound::nearestDistance(const Eigen::Vector3d& point) const
{
    const Eigen::Vector3d offset = point - center;
    // Height above the plane and distance from the centre within it.
    const double height = std::abs(offset.dot(planeNormal));
    // Rounding can make the difference slightly negative, which would turn the root into NaN.
    const double across = std::sqrt(std::max(0.0, offset.squaredNorm() - height * height));
    const double withinPlane = std::max(std::max(0.0, innerRadius - across), across - outerRadius);
    return std::sqrt(height * height + withinPlane * withinPlane);
}

double PositionBound::farthestDistance(const Eigen::Vector3d& point) const
{
    // An upper limit from the triangle inequality; the plane is ignored, so the true farthest
    // distance may be smaller.
    return (point - center).norm() + outerRadius;
}

// Opening takes a fresh number, which invalidates every cached position without visiting the
// entities. The setters here do not drop cached positions, so the scene should stay unchanged
// while a cache is open.
void openPositionCache()
{
    openCache = ++lastCache;
}

void closePositionCache()
{
    openCache = 0;
}

// The new chronology has no arcs, so the entity has no position until one is added.
Entity::Entity()
    : m_chronology(makeCounted<Chronology>())
{
}

Entity::~Entity() = default;

std::string Entity::className() const
{
    return "Entity";
}

Geometry* Entity::geometry() const
{
    return nullptr;
}

void Entity::setVisible(bool visible)
{
    if (visible == isVisible()) {
        return;
    }
    noteSceneChange();
    if (visible) {
        m_flags |= VisibleFlag;
    } else {
        m_flags &= static_cast<unsigned char>(~VisibleFlag);
    }
}

void Entity::setRemoved(bool removed)
{
    if (removed) {
        m_flags |= RemovedFlag;
    } else {
        m_flags &= static_cast<unsigned char>(~RemovedFlag);
    }
}

void Entity::setLightSource(const CountedPtr<LightSource>& lightSource)
{
    if (m_lightSource != lightSource) {
        m_lightSource = lightSource;
        noteSceneChange();
    }
}

void Entity::setVisualizer(const std::string& tag, const CountedPtr<Visualizer>& visualizer)
{
    if (!visualizer) {
        debugLog("Entity '%s': null visualizer for tag '%s' ignored.", m_name.c_str(), tag.c_str());
        return;
    }
    // The map is made with the first visualizer, so the other methods must allow for its absence.
    if (!m_visualizers) {
        m_visualizers = std::make_unique<VisualizerMap>();
    }
    (*m_visualizers)[tag] = visualizer;
    noteSceneChange();
}

void Entity::removeVisualizer(const std::string& tag)
{
    if (m_visualizers && m_visualizers->erase(tag) > 0) {
        noteSceneChange();
    }
}

void Entity::clearVisualizers()
{
    if (!m_visualizers || m_visualizers->empty()) {
        return;
    }
    noteSceneChange();
    // Released last: the visualizers may hold the last reference to this entity.
    const std::unique_ptr<VisualizerMap> dropped = std::move(m_visualizers);
}

// Null for an unknown tag. The map keeps the reference, so the pointer may dangle once the tag is
// replaced or removed.
Visualizer* Entity::visualizer(const std::string& tag) const
{
    if (!m_visualizers) {
        return nullptr;
    }
    auto found = m_visualizers->find(tag);
    return found == m_visualizers->end() ? nullptr : found->second.get();
}

bool Entity::hasVisualizers() const
{
    return m_visualizers && !m_visualizers->empty();
}

// Must be called with an EvaluationScope already open in the caller, since that counts the current
// level. A level equal to the limit still passes. Each entity reports only once, whether position
// or axes were lost first, so a loop does not flood the log.
bool Entity::evaluationTooDeep(const char* lost) const
{
    if (evaluationDepth <= kMaxEntityChainDepth) {
        return false;
    }
    if (!m_loopReported) {
        m_loopReported = true;
        debugLog("Entity '%s': its centres or frames refer back to it (more than %d levels deep); "
                 "it has no %s there.",
            m_name.c_str(), kMaxEntityChainDepth, lost);
    }
    return true;
}

Eigen::Vector3d Entity::position(double t) const
{
    // A NaN time never equals the stored one and is evaluated anew.
    if (openCache != 0 && m_positionCache == openCache && m_cachedTime == t) {
        return m_cachedPosition;
    }
    const Eigen::Vector3d result = evaluatePosition(t);
    if (openCache != 0) {
        m_positionCache = openCache;
        m_cachedTime = t;
        m_cachedPosition = result;
    }
    return result;
}

// Works in inertial axes: the trajectory's offset is turned by its frame and added to the centre's
// position. NaN in the centre, frame or trajectory carries into the sum, so the entity then has no
// position either.
Eigen::Vector3d Entity::evaluatePosition(double t) const
{
    EvaluationScope scope;
    const Arc* arc = m_chronology->activeArc(t);
    if (!arc) {
        return noPosition();
    }
    if (evaluationTooDeep("position")) {
        return noPosition();
    }

    Eigen::Vector3d centerPosition = Eigen::Vector3d::Zero();
    // Asking itself for a position would recurse, so the origin is used instead.
    if (arc->center() == this) {
        debugLog("Erroneous center definition: %s is its own center.\n", m_name.c_str());
    } else if (arc->center()) {
        centerPosition = arc->center()->position(t);
    }

    const Eigen::Vector3d relative = arc->trajectory()->position(t);
    return centerPosition + arc->trajectoryFrame()->orientation(t) * relative;
}

// Bounds the position by distance and plane about the centre without evaluating the trajectory at
// t. bound is written only on success. The centre is sampled at t; centerEntity tells whose
// position it is, null for the origin.
bool Entity::positionBound(double t, PositionBound& bound) const
{
    EvaluationScope scope;
    double from = 0.0;
    double to = 0.0;
    const Arc* arc = m_chronology->activeArc(t, from, to);
    if (!arc || arc->center() == this || evaluationTooDeep("position")) {
        return false;
    }
    const PathBound path = arc->trajectory()->pathBound();
    // Negated so that a NaN distance is refused along with an infinite one.
    if (!(path.maximumDistance < std::numeric_limits<double>::infinity())) {
        return false;
    }
    // About a centre without a position the entity has none either.
    const Eigen::Vector3d center = arc->center() ? arc->center()->position(t) : Eigen::Vector3d::Zero();
    if (!center.allFinite()) {
        return false;
    }
    // The trajectory frame only turns the path (frame orientations are unit
    // quaternions): distances from the centre and the normal's length stay.
    bound.center = center;
    // Keeps the inner radius between zero and the outer one.
    bound.innerRadius = std::max(0.0, std::min(path.minimumDistance, path.maximumDistance));
    bound.outerRadius = path.maximumDistance;
    bound.centerEntity = arc->center();
    bound.from = from;
    bound.to = to;
    if (path.planeNormal.isZero()) {
        bound.planeNormal = Eigen::Vector3d::Zero();
    } else if (const auto* inertial = dynamic_cast<const InertialFrame*>(arc->trajectoryFrame())) {
        // This orientation takes no time, so the plane holds for the whole of from..to.
        bound.planeNormal = inertial->orientation() * path.planeNormal;
    } else {
        // A turning frame turns the plane.
        bound.planeNormal = arc->trajectoryFrame()->orientation(t) * path.planeNormal;
        bound.from = t;
        bound.to = t;
    }
    return true;
}

StateVector Entity::state(double t) const
{
    EvaluationScope scope;
    const Arc* arc = m_chronology->activeArc(t);
    if (!arc) {
        return StateVector(noPosition(), noPosition());
    }
    if (evaluationTooDeep("position")) {
        return StateVector(noPosition(), noPosition());
    }

    StateVector centerState;
    if (arc->center() && arc->center() != this) {
        centerState = arc->center()->state(t);
    }

    const StateVector relative = arc->trajectory()->state(t);
    const Frame* frame = arc->trajectoryFrame();
    const Eigen::Matrix3d toInertial = frame->orientation(t).toRotationMatrix();
    const Eigen::Vector3d frameSpin = frame->angularVelocity(t);
    const Eigen::Vector3d rotatedPosition = toInertial * relative.position;

    // The turning frame adds its spin crossed with the turned offset. With spin (0, 0, 2) and
    // offset (3, 0, 0), a point at rest in the frame moves at (0, 6, 0).
    return StateVector(centerState.position + rotatedPosition,
        centerState.velocity + toInertial * relative.velocity + frameSpin.cross(rotatedPosition));
}

// Finds the first entity, going from this one up through its centres, whose trajectory reports a
// held time; NaN means it reports none. The result is empty when the chain ends without one.
Entity::HeldState Entity::heldState(double t) const
{
    EvaluationScope scope;
    const Arc* arc = m_chronology->activeArc(t);
    if (!arc || evaluationTooDeep("position")) {
        return HeldState();
    }
    const double held = arc->trajectory()->heldTime(t);
    if (!std::isnan(held)) {
        return HeldState { this, held };
    }
    if (!arc->center() || arc->center() == this) {
        return HeldState();
    }
    return arc->center()->heldState(t);
}

Eigen::Quaterniond Entity::orientation(double t) const
{
    EvaluationScope scope;
    const Arc* arc = m_chronology->activeArc(t);
    if (!arc) {
        // Not NaN, so callers that must tell absence from real axes check the chronology, as
        // BodyFixedFrame does.
        return Eigen::Quaterniond::Identity();
    }
    if (evaluationTooDeep("axes")) {
        return noAxes();
    }
    // The right-hand factor acts first: the rotation model turns into the body frame, which then
    // turns into inertial axes.
    return arc->bodyFrame()->orientation(t) * arc->rotationModel()->orientation(t);
}

Eigen::Vector3d Entity::angularVelocity(double t) const
{
    EvaluationScope scope;
    const Arc* arc = m_chronology->activeArc(t);
    if (!arc) {
        return Eigen::Vector3d::Zero();
    }
    if (evaluationTooDeep("axes")) {
        return noVector();
    }
    return arc->bodyFrame()->orientation(t) * arc->rotationModel()->angularVelocity(t);
}

// A null entity gives null without calling replace, so an absent body and one without a
// replacement look alike to the caller.
CountedPtr<Entity> replacementOf(const Entity* entity, const EntityReplacement& replace)
{
    return CountedPtr<Entity>(entity ? replace(*entity) : nullptr);
}

} // namespace tavril
