/*
 * Holds the visualizer and passes it the entity's removal test; an empty handle reads as not
 * removed.
 */
#include "app/shell/visualizer_object.h"

#include "tavril/scene/entity.h"
#include "tavril/scene/visualizer.h"

VisualizerObject::VisualizerObject(tavril::Visualizer* visualizer, QObject* parent)
    : QObject(parent)
    , m_visualizer(visualizer)
{
}

VisualizerObject::~VisualizerObject() = default;

bool VisualizerObject::isRemoved() const
{
    return m_visualizer && m_visualizer->refersTo(&tavril::Entity::isRemoved);
}
