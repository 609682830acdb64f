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
};
