/*
 * Turns class texts into BodyClass values and keeps a body's children grouped by class. Children
 * are told apart by pointer, and each is recorded under one class at a time.
 */
#include "app/catalog/body_info.h"

#include "app/catalog/radiation_exposure_table.h"
#include "tavril/scene/body.h"

#include <algorithm>
#include <iterator>

BodyClass parseBodyClass(const QString& text)
{
    static const struct {
        const char* text;
        BodyClass bodyClass;
    } kClasses[] = {
        { "planet", BodyClass::Planet },
        { "dwarf planet", BodyClass::DwarfPlanet },
        { "satellite", BodyClass::Satellite },
        { "spacecraft", BodyClass::Spacecraft },
        { "asteroid", BodyClass::Asteroid },
        { "reference point", BodyClass::ReferencePoint },
        { "star", BodyClass::Star },
        { "sensor", BodyClass::Sensor },
        { "observation", BodyClass::Observation },
    };
    for (const auto& entry : kClasses) {
        if (text == QLatin1String(entry.text)) {
            return entry.bodyClass;
        }
    }
    return BodyClass::Other;
}

BodyInfo::BodyInfo() = default;

BodyInfo::~BodyInfo() = default;

void BodyInfo::addChild(tavril::Body* child, BodyClass childClass)
{
    // The search covers every class, since the child may be recorded under another one than
    // childClass.
    const auto recorded = std::find_if(
        m_children.begin(), m_children.end(), [child](const auto& entry) { return entry.second == child; });
    if (recorded != m_children.end()) {
        if (recorded->first == childClass) {
            return;
        }
        // A multimap key cannot change in place, so the old record goes and the child joins the
        // end of its new class.
        m_children.erase(recorded);
    }
    m_children.emplace(childClass, tavril::CountedPtr<tavril::Body>(child));
}

void BodyInfo::removeChildren(const tavril::EntityPredicate& test)
{
    for (auto it = m_children.begin(); it != m_children.end();) {
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
        it = tavril::passes(it->second.get(), test) ? m_children.erase(it) : std::next(it);
    }
}

void BodyInfo::childrenOfClass(BodyClass childClass, std::vector<tavril::Body*>* children) const
{
    // A reused vector loses its earlier contents. The pointers put in it are plain ones and hold
    // no reference.
    children->clear();
    const auto range = m_children.equal_range(childClass);
    for (auto it = range.first; it != range.second; ++it) {
        children->push_back(it->second.get());
    }
}
