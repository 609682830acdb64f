#pragma once

#include "app/shell/visualizer_object.h"

namespace tavril {
class VectorVisualizer;
} // namespace tavril

// The panels' handle on an arrow visualizer.
class VectorVisualizerObject : public VisualizerObject {
    Q_OBJECT
public:
    explicit VectorVisualizerObject(tavril::VectorVisualizer* visualizer = nullptr, QObject* parent = nullptr);

    tavril::VectorVisualizer* vectorVisualizer() const;
};
