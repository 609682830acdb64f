#pragma once

#include "app/shell/visualizer_object.h"

#include <QVariant>

class BodyObject;

namespace tavril {
class VectorVisualizer;
} // namespace tavril

// The panels' handle on an arrow visualizer. A handle holding no arrow
// ("VectorVisualizer {}" in QML) reads isAntiVector false and an empty direction.
class VectorVisualizerObject : public VisualizerObject {
    Q_OBJECT
    Q_PROPERTY(bool isAntiVector READ isAntiVector CONSTANT)
public:
    explicit VectorVisualizerObject(tavril::VectorVisualizer* visualizer = nullptr, QObject* parent = nullptr);

    tavril::VectorVisualizer* vectorVisualizer() const;

    // Set on the reversed copies of arrows.
    bool isAntiVector() const;
    // The arrow's unit direction for the parent body at t (TDB seconds), in
    // inertial axes, as the list [x, y, z]; an empty list without an arrow or
    // without a parent body.
    Q_INVOKABLE QVariant direction(BodyObject* parent, double t) const;
    // A new handle, owned by QML, on the body an arrow toward a body points
    // to: its direction needs that body's position as well as the parent's.
    // Null for every other kind of arrow and without an arrow.
    Q_INVOKABLE BodyObject* targetBody() const;
};
