#include "tavril/scene/chronology.h"

#include "tavril/scene/debug_log.h"

namespace tavril {

Chronology::Chronology() = default;

Chronology::~Chronology() = default;

std::string Chronology::className() const
{
    return "Chronology";
}

void Chronology::addArc(const CountedPtr<Arc>& arc)
{
    if (!arc) {
        debugLog("Chronology: null arc ignored.");
        return;
    }
    m_arcs.push_back(arc);
    m_duration += arc->duration();
}

Arc* Chronology::arc(int index) const
{
    if (index < 0 || index >= arcCount()) {
        return nullptr;
    }
    return m_arcs[static_cast<std::size_t>(index)].get();
}

void Chronology::clearArcs()
{
    m_arcs.clear();
    m_beginning = 0.0;
    m_duration = 0.0;
}

Arc* Chronology::activeArc(double t) const
{
    // Written so that NaN falls outside.
    if (!(t >= m_beginning && t <= m_beginning + m_duration)) {
        return nullptr;
    }
    if (m_arcs.empty()) {
        return nullptr;
    }
    double arcStart = m_beginning;
    for (const CountedPtr<Arc>& arc : m_arcs) {
        if (arc->duration() > t - arcStart) {
            return arc.get();
        }
        arcStart += arc->duration();
    }
    return m_arcs.back().get();
}

} // namespace tavril
