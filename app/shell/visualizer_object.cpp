#include "app/shell/visualizer_object.h"

#include "tavril/scene/visualizer.h"

VisualizerObject::VisualizerObject(tavril::Visualizer* visualizer, QObject* parent)
    : QObject(parent)
    , m_visualizer(visualizer)
{
}

VisualizerObject::~VisualizerObject() = default;
