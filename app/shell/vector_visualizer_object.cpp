#include "app/shell/vector_visualizer_object.h"

#include "tavril/visualizers/vector_visualizer.h"

VectorVisualizerObject::VectorVisualizerObject(tavril::VectorVisualizer* visualizer, QObject* parent)
    : VisualizerObject(visualizer, parent)
{
}

tavril::VectorVisualizer* VectorVisualizerObject::vectorVisualizer() const
{
    // Constructed only from a vector visualizer.
    return static_cast<tavril::VectorVisualizer*>(visualizer());
}
