#include "app/view/universe_view.h"

#include "app/catalog/universe_catalog.h"
#include "app/view/simulation_settings.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/inertial_frame.h"

using tavril::CountedPtr;
using tavril::Entity;

void UniverseView::setSelectedBody(Entity* body)
{
    m_selectedEntity = CountedPtr<Entity>(body);
}

void UniverseView::setSelectedBody(const QString& name)
{
    for (const QString& candidate : m_catalog->names()) {
        if (candidate.compare(name, Qt::CaseInsensitive) == 0) {
            m_selectedEntity = CountedPtr<Entity>(m_catalog->find(candidate, UniverseCatalog::ExactMatch));
            return;
        }
    }
}

void UniverseView::setBodyToObserverCenter(Entity* body)
{
    if (!body) {
        return;
    }
    setObserverCenter(body);
    setObserverFrame(SimulationSettings::Inertial, CountedPtr<tavril::Frame>(tavril::InertialFrame::equatorJ2000()));
}
