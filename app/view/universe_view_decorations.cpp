/*
 * Carries what was added to bodies at run time, such as globe layers, plots, visibility and other
 * visualizers, from one set of catalog bodies to another. userDecorations takes a record of it
 * from the catalog as it stands, and restoreUserDecorations puts that record on whatever bodies
 * the catalog then holds under the same names. Bodies are matched by exact name, and a name that
 * is no longer found is passed over. forgetRemovedBodies does the opposite work: it drops
 * visualizers and plots that refer to removed bodies, and makes geometries let go of them.
 */
#include "app/view/universe_view.h"

#include "app/catalog/body_info.h"
#include "app/catalog/universe_catalog.h"
#include "app/view/body_counterparts.h"
#include "app/view/marker_layer.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/universe.h"
#include "tavril/scene/visualizer.h"
#include "tavril/visualizers/trajectory_geometry.h"

#include <algorithm>
#include <unordered_set>

using tavril::CountedPtr;
using tavril::Entity;

namespace {

// The tag without the prefix, when it starts with it.
std::optional<std::string> afterPrefix(const std::string& tag, const std::string& prefix)
{
    // A tag shorter than the prefix compares unequal here. A tag equal to the prefix gives an
    // empty string, which still counts as a match.
    if (tag.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    return tag.substr(prefix.size());
}

// Null both for no plot and for a visualizer whose geometry is of another kind, so callers need a
// single test.
const tavril::TrajectoryGeometry* plotGeometry(const tavril::Visualizer* plot)
{
    return plot ? dynamic_cast<const tavril::TrajectoryGeometry*>(plot->geometry()) : nullptr;
}

} // namespace

// Each pair in catalogVisualizers is a tag and then a body name, in that order; visualizers listed
// there are left out of the record. Without a catalog the record is empty.
UserDecorations UniverseView::userDecorations(const QSet<QPair<QString, QString>>& catalogVisualizers) const
{
    UserDecorations noted;
    if (!m_catalog) {
        return noted;
    }
    for (const QString& name : m_catalog->names()) {
        Entity* body = m_catalog->find(name, UniverseCatalog::ExactMatch);
        if (!body) {
            continue;
        }
        if (const auto* globe = dynamic_cast<const tavril::WorldGeometry*>(body->geometry())) {
            for (const auto& [layerName, layer] : globe->layers()) {
                noted.layers.push_back({ name, layerName, layer });
            }
        }
        UserDecorations::BodyState state { name, body->isVisible(), plottedArcs(*body) };
        if (!state.plottedArcs.empty()) {
            // A trajectory plot hangs on the center of the arc, tagged with the plotted body's
            // name, and not on the body itself. One width is noted per body, read at the center of
            // its first plotted arc.
            const Entity* center = body->chronology()->arc(state.plottedArcs.front())->center();
            if (const tavril::TrajectoryGeometry* plot
                = plotGeometry(center->visualizer(kPlotTagPrefix + body->name()))) {
                state.plotWidth = plot->lineWidth();
            }
        }
        noted.bodies.push_back(std::move(state));

        const Entity::VisualizerMap* visualizers = body->visualizers();
        if (!visualizers) {
            continue;
        }
        for (const auto& [tag, visualizer] : *visualizers) {
            // Labels come with every body; plots are noted by the bodies plotted.
            if (tag == "label" || afterPrefix(tag, kPlotTagPrefix)
                || catalogVisualizers.contains(qMakePair(QString::fromStdString(tag), name))) {
                continue;
            }
            // The holder of this visualizer is the center the path is seen from, and the rest of
            // the tag names the body plotted. Only names and the frame are kept, since restoring
            // draws the plot anew.
            if (const auto plotted = afterPrefix(tag, kObserverPlotTagPrefix)) {
                if (const tavril::TrajectoryGeometry* plot = plotGeometry(visualizer.get())) {
                    noted.observerPlots.push_back(
                        { QString::fromStdString(*plotted), name, CountedPtr<tavril::Frame>(plot->frame()) });
                }
                continue;
            }
            noted.decorations.push_back({ name, tag, visualizer });
        }
    }
    return noted;
}

void UniverseView::restoreUserDecorations(const UserDecorations& decorations)
{
    if (!m_catalog) {
        return;
    }
    const auto find = [this](const QString& name) { return m_catalog->find(name, UniverseCatalog::ExactMatch); };
    // Gives null for an old body whose name the catalog lacks.
    const BodyCounterpart counterpart
        = [&find](const Entity& old) { return find(QString::fromStdString(old.name())); };

    for (const UserDecorations::GlobeLayer& layer : decorations.layers) {
        Entity* body = find(layer.body);
        auto* globe = body ? dynamic_cast<tavril::WorldGeometry*>(body->geometry()) : nullptr;
        // A layer the globe already has under this name wins over the noted one.
        if (globe && !globe->layer(layer.name)) {
            globe->setLayer(layer.name, layer.layer.get());
        }
    }
    for (const UserDecorations::Decoration& decoration : decorations.decorations) {
        Entity* body = find(decoration.body);
        if (!body || body->visualizer(decoration.tag)) {
            continue;
        }
        if (const CountedPtr<tavril::Visualizer> carried
            = decorationForCounterparts(*decoration.visualizer, counterpart)) {
            body->setVisualizer(decoration.tag, carried);
        }
    }
    for (const UserDecorations::BodyState& state : decorations.bodies) {
        Entity* body = find(state.body);
        if (!body) {
            continue;
        }
        if (body->isVisible() != state.visible) {
            body->setVisible(state.visible);
        }
        // The plots go on the same arcs of the body of the same name, also
        // where it does not exist now, so that they are there once it does;
        // an arc it lacks gives way to its arc nearest in time.
        const tavril::Chronology* chronology = body->chronology();
        std::vector<int> wanted;
        const tavril::Arc* nearest = chronology->nearestArc(m_simulationTime);
        for (int index : state.plottedArcs) {
            // Swaps an index past the last arc for that of the nearest arc, which also ends the
            // loop. With two arcs, the second nearest, noted arcs 0, 3 and 4 become 0, 1 and 1,
            // and the repeat is dropped below. A body without arcs ends up with nothing wanted.
            for (int i = 0; index >= chronology->arcCount() && i < chronology->arcCount(); ++i) {
                if (chronology->arc(i) == nearest) {
                    index = i;
                }
            }
            if (index < chronology->arcCount() && std::find(wanted.begin(), wanted.end(), index) == wanted.end()) {
                wanted.push_back(index);
            }
        }
        // A swapped index can land out of order: 1 and 5 become 1 and 0 when the first arc is
        // nearest. The comparison with the plotted arcs goes element by element, so order matters.
        std::sort(wanted.begin(), wanted.end());
        const std::vector<int> plotted = plottedArcs(*body);
        BodyInfo* info = m_catalog->findInfo(state.body);
        // A new width alone forces a redraw, even on the same arcs. It is stored in info first
        // because plotArcTrajectory is handed info below.
        const bool widthChanged = !wanted.empty() && info && info->plotLineWidth != state.plotWidth;
        if (widthChanged) {
            info->plotLineWidth = state.plotWidth;
        }
        if (plotted == wanted && !widthChanged) {
            continue;
        }
        // With nothing wanted this only clears, so a body noted without plots loses those it has
        // now.
        clearTrajectoryPlots(body);
        for (const int index : wanted) {
            plotArcTrajectory(body, chronology->arc(index), info);
        }
    }
    for (const UserDecorations::ObserverPlot& plot : decorations.observerPlots) {
        Entity* body = find(plot.body);
        const CountedPtr<Entity> center(find(plot.center));
        const CountedPtr<tavril::Frame> frame = frameForCounterparts(plot.frame.get(), counterpart);
        // Styled by the body's arc nearest in time where it does not exist now.
        if (body && center && !center->visualizer(kObserverPlotTagPrefix + body->name())) {
            plotPathSeenFrom(
                body, body->chronology()->nearestArc(m_simulationTime), m_catalog->findInfo(plot.body), center, frame);
        }
    }
    m_markers->replaceBodies(counterpart);
    emit bodiesCarriedAcross();
}

void UniverseView::forgetRemovedBodies()
{
    // The bodies must already be marked as removed when this runs, as that mark alone decides what
    // goes.
    const tavril::EntityPredicate removed = &Entity::isRemoved;
    // A plot of a body seen from another follows both through its sampler.
    std::vector<CountedPtr<tavril::Visualizer>> dropped;
    std::unordered_set<const tavril::Visualizer*> followingPlots;
    for (const TrajectoryPlotEntry& plot : m_trajectoryPlots) {
        if (plot.generator && plot.generator->refersTo(removed)) {
            followingPlots.insert(plot.visualizer.get());
            dropped.push_back(plot.visualizer);
        }
    }
    // Tags are gathered first and removed after the loop, because removing an entry while walking
    // the map would invalidate the iterator.
    std::vector<std::string> tags;
    for (const CountedPtr<Entity>& holder : m_universe->entityList()) {
        if (tavril::Geometry* geometry = holder->geometry(); geometry && geometry->refersTo(removed)) {
            geometry->forgetEntities(removed);
        }
        const Entity::VisualizerMap* visualizers = holder->visualizers();
        if (!visualizers) {
            continue;
        }
        tags.clear();
        for (const auto& [tag, visualizer] : *visualizers) {
            // These plots are in dropped already, so only their tag is noted.
            if (followingPlots.count(visualizer.get()) != 0) {
                tags.push_back(tag);
            } else if (visualizer->refersTo(removed)) {
                tags.push_back(tag);
                dropped.push_back(visualizer);
            }
        }
        for (const std::string& tag : tags) {
            holder->removeVisualizer(tag);
        }
    }
    // The overlay writes the selected visualizer's name while one is selected, so both are cleared
    // together.
    if (m_selectedVisualizer && std::find(dropped.begin(), dropped.end(), m_selectedVisualizer) != dropped.end()) {
        m_selectedVisualizer = nullptr;
        m_selectedVisualizerName.clear();
    }
    eraseTrajectoryPlots(dropped);
}
