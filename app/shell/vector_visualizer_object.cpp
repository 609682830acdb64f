/*
 * Gives QML an arrow's direction and target through the visualizer pointer the base class holds.
 * Each query tests for a missing arrow itself and answers with a neutral value.
 */
#include "app/shell/vector_visualizer_object.h"

#include "app/shell/body_object.h"
#include "tavril/visualizers/direction_vector_visualizer.h"

#include <QQmlEngine>
#include <QVariantList>

VectorVisualizerObject::VectorVisualizerObject(tavril::VectorVisualizer* visualizer, QObject* parent)
    : VisualizerObject(visualizer, parent)
{
}

// The cast is unchecked and passes null on as null, so callers must test the result.
tavril::VectorVisualizer* VectorVisualizerObject::vectorVisualizer() const
{
    // Constructed only from a vector visualizer.
    return static_cast<tavril::VectorVisualizer*>(visualizer());
}

bool VectorVisualizerObject::isAntiVector() const
{
    const tavril::VectorVisualizer* arrow = vectorVisualizer();
    return arrow && arrow->isAntiVector();
}

QVariant VectorVisualizerObject::direction(BodyObject* parent, double t) const
{
    const tavril::VectorVisualizer* arrow = vectorVisualizer();
    const tavril::Entity* body = parent ? parent->body() : nullptr;
    if (!arrow || !body) {
        return QVariantList();
    }
    const Eigen::Vector3d direction = arrow->direction(body, t);
    // A plain list of three numbers, which QML reads as an array.
    return QVariantList { direction.x(), direction.y(), direction.z() };
}

BodyObject* VectorVisualizerObject::targetBody() const
{
    // The cast gives null both for no arrow and for another kind of arrow, so one test covers the
    // two.
    const auto* arrow = dynamic_cast<const tavril::DirectionVectorVisualizer*>(vectorVisualizer());
    if (!arrow || !arrow->target()) {
        return nullptr;
    }
    auto* handle = new BodyObject(arrow->target());
    QQmlEngine::setObjectOwnership(handle, QQmlEngine::JavaScriptOwnership);
    return handle;
}
