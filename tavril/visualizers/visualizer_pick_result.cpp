/*
 * Finds which visualizer of an entity a ray meets first. pickObjectAtPixel turns a window pixel
 * into a ray and passes it to pickVisualizers, which measures the distance to the entity's own
 * surface and then keeps the nearest visualizer hit in front of it. Each candidate is tested
 * twice: its bounding sphere in inertial axes, then its geometry with the ray turned into its own
 * axes.
 */
#include "tavril/visualizers/visualizer_pick_result.h"

#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/pick_context.h"

#include <cmath>
#include <limits>
#include <optional>

namespace tavril {

bool pickVisualizers(const PickContext* context, double t, VisualizerPickResult* result, const Entity* entity)
{
    if (!context || !entity || !entity->hasVisualizers() || !entity->isVisible()) {
        return false;
    }
    if (!entity->chronology()->activeArc(t)) {
        return false;
    }
    const Eigen::Vector3d& origin = context->pickOrigin;
    const Eigen::Vector3d& direction = context->pickDirection;
    const Eigen::Vector3d position = entity->position(t);
    const Eigen::Vector3d relativeOrigin = origin - position;

    // Where the ray meets the entity's own geometry, which hides what lies behind it.
    bool bodyHit = false;
    double bodyDistance = 0.0;
    const Geometry* body = entity->geometry();
    double sphereDistance = 0.0;
    if (body && testRaySphereIntersection(origin, direction, position, body->boundingSphereRadius(), &sphereDistance)) {
        // A rotation keeps lengths, so distances found along the turned ray compare directly with
        // those along the original.
        const Eigen::Quaterniond toBody = entity->orientation(t).inverse();
        bodyDistance = sphereDistance;
        bodyHit = body->rayPick(toBody * relativeOrigin, toBody * direction, t, bodyDistance);
    }

    // Comparisons are strict and false for NaN: a NaN distance never wins.
    double best = std::numeric_limits<double>::infinity();
    VisualizerPickResult nearest;
    for (const auto& [name, visualizer] : *entity->visualizers()) {
        const Geometry* geometry = visualizer ? visualizer->geometry() : nullptr;
        if (!geometry || !visualizer->isVisible()) {
            continue;
        }
        double entry = 0.0;
        if (!testRaySphereIntersection(origin, direction, position, geometry->boundingSphereRadius(), &entry)
            || !(entry < best)) {
            continue;
        }
        const Eigen::Quaterniond toVisualizer = visualizer->orientation(entity, t).inverse();
        // A geometry may report a hit without writing the distance, as VectorGeometry does for its
        // head alone; the sphere entry then stands in.
        double refined = entry;
        // A visualizer at or past the body's surface is hidden behind it; one
        // whose refined hit lies past the best so far is behind that one.
        if (geometry->rayPick(toVisualizer * relativeOrigin, toVisualizer * direction, t, refined)
            && (!bodyHit || refined < bodyDistance) && refined < best) {
            // The record keeps the sphere entry while best keeps the refined hit: an arrow entered
            // at 5 and hit at 8 is reported at 5, but a later one replaces it only when hit before
            // 8.
            nearest.setHit(visualizer, name, entry, origin + entry * direction);
            best = refined;
        }
    }

    if (!std::isfinite(best)) {
        return false;
    }
    if (result) {
        *result = nearest;
    }
    return true;
}

bool pickObjectAtPixel(double t, const Eigen::Vector2d& pixel, const Eigen::Vector3d& cameraPosition,
    const Eigen::Quaterniond& cameraOrientation, const ViewProjection& projection, const Eigen::Vector4i& viewport,
    VisualizerPickResult* result, const Entity* entity)
{
    const std::optional<PickContext> context
        = pickContextAtPixel(pixel, cameraPosition, cameraOrientation, projection, viewport);
    // An empty context ends the expression before it is dereferenced.
    return context && pickVisualizers(&*context, t, result, entity);
}

} // namespace tavril
