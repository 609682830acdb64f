#include "app/view/universe_view.h"

#include "app/catalog/universe_catalog.h"
#include "app/shell/body_object.h"
#include "app/view/gallery_overlay.h"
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
    if (!m_catalog) {
        return;
    }
    for (const QString& candidate : m_catalog->names()) {
        if (candidate.compare(name, Qt::CaseInsensitive) == 0) {
            m_selectedEntity = CountedPtr<Entity>(m_catalog->find(candidate, UniverseCatalog::ExactMatch));
            return;
        }
    }
}

void UniverseView::setSelectedBody(BodyObject* body)
{
    m_selectedEntity = CountedPtr<Entity>(body ? body->body() : nullptr);
}

bool UniverseView::isGalleryVisible() const
{
    return m_gallery && m_gallery->isVisible();
}

void UniverseView::setGalleryVisible(bool visible)
{
    if (m_gallery) {
        m_gallery->setVisible(visible);
    }
}

void UniverseView::toggleGallery()
{
    if (m_gallery) {
        m_gallery->setVisible(!isGalleryVisible());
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
