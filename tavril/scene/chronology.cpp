/*
 * Lays arcs end to end and finds the one in effect at a time. addArc keeps a running total of the
 * durations, so covers and nearestArc can test the ends of the span without visiting the arcs.
 * Only a time inside the span makes activeArc walk them.
 */
#include "tavril/scene/chronology.h"

#include "tavril/scene/debug_log.h"
#include "tavril/scene/scene_revision.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    noteSceneChange();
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
    noteSceneChange();
}

void Chronology::setBeginning(double t)
{
    if (t != m_beginning) {
        m_beginning = t;
        noteSceneChange();
    }
}

bool Chronology::covers(double t) const
{
    // Written so that NaN falls outside.
    return !m_arcs.empty() && t >= m_beginning && t <= m_beginning + m_duration;
}

Arc* Chronology::activeArc(double t) const
{
    double from = 0.0;
    double to = 0.0;
    return activeArc(t, from, to);
}

Arc* Chronology::nearestArc(double t) const
{
    if (m_arcs.empty() || std::isnan(t)) {
        return nullptr;
    }
    if (t < m_beginning) {
        return m_arcs.front().get();
    }
    if (t > m_beginning + m_duration) {
        return m_arcs.back().get();
    }
    return activeArc(t);
}

// from and to are written only when an arc is returned. With durations 10, 20 and 30 from
// beginning 0, t = 10 passes the first arc and gives the second, from just above 10 to just below
// 30.
Arc* Chronology::activeArc(double t, double& from, double& to) const
{
    // Written so that NaN falls outside.
    const double end = m_beginning + m_duration;
    if (!(t >= m_beginning && t <= end)) {
        return nullptr;
    }
    if (m_arcs.empty()) {
        return nullptr;
    }
    const std::size_t last = m_arcs.size() - 1;
    double arcStart = m_beginning;
    std::size_t i = 0;
    // The last arc is not tested, so the end of the span still finds an arc.
    for (; i < last; ++i) {
        const double duration = m_arcs[i]->duration();
        // Strictly greater, so a boundary goes to the later arc and a zero-length arc before the
        // last is passed over.
        if (duration > t - arcStart) {
            break;
        }
        arcStart += duration;
    }
    from = arcStart;
    to = i < last ? arcStart + m_arcs[i]->duration() : end;
    if (last > 0) {
        // Each sum of durations may round a unit either way of where the
        // comparison above puts a boundary between arcs.
        const double slack = double(last + 8) * std::numeric_limits<double>::epsilon()
            * std::max({ std::abs(m_beginning), std::abs(end), 1.0 });
        from += i > 0 ? slack : 0.0;
        to -= i < last ? slack : 0.0;
    }
    return m_arcs[i].get();
}

} // namespace tavril
