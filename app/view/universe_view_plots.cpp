/*
 * Draws the paths of bodies as plots and refreshes them for the current simulation time. A plot
 * lives in two places: as a visualizer on the entity the path is drawn around, under a tag built
 * from the body's name, and as an entry in m_trajectoryPlots that tells how to resample it. The
 * plot methods fill both and the clear methods empty both, matching entries to visualizers by
 * address. Adding a plot computes no samples except for tabulated states, so updateTrajectoryPlots
 * has to run before the others have a path, and again whenever the time changes.
 */
#include "app/view/universe_view.h"

#include "app/catalog/body_info.h"
#include "app/catalog/radiation_exposure_table.h"
#include "app/catalog/universe_catalog.h"
#include "app/ephemeris/interpolated_state_trajectory.h"
#include "app/ephemeris/spice_error.h"
#include "app/shell/body_object.h"
#include "app/view/body_position_sample_generator.h"
#include "tavril/render/spectrum.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame.h"
#include "tavril/scene/observer.h"
#include "tavril/visualizers/trajectory_geometry.h"

#include <algorithm>
#include <unordered_set>

using namespace tavril;

namespace {

// An automatic plot shows a little less than one period, so that its ends never meet.
constexpr double kAutomaticPeriodPart = 0.99;
// Plots are drawn at half the body's colour.
constexpr float kPlotColorScale = 0.5f;

// These defaults stand when a body has no catalog info. A duration of zero asks for an automatic
// one, worked out from the trajectory's period.
struct PlotStyle {
    double duration = 0.0;
    double lead = 0.0;
    double fade = 0.0;
    Spectrum color = Spectrum::White();
    float lineWidth = 1.0f;
    int sampleCount = 100;
    float opacity = 1.0f;
};

// The info may be null, but the trajectory may not be unless the info gives a positive duration,
// because the fallback reads its period.
PlotStyle plotStyle(const BodyInfo* info, const Trajectory* trajectory)
{
    PlotStyle style;
    if (info) {
        style.duration = info->plotDuration;
        style.lead = info->plotLead;
        style.fade = info->plotFade;
        style.color = Spectrum(info->plotColor.x(), info->plotColor.y(), info->plotColor.z());
        style.lineWidth = info->plotLineWidth;
        style.sampleCount = info->plotSampleCount;
        style.opacity = info->plotOpacity;
    }
    // Written as a negation so that NaN is replaced as well as zero and negative values. A period
    // of 200 then gives a duration of 198.
    if (!(style.duration > 0.0)) {
        style.duration = kAutomaticPeriodPart * trajectory->period();
    }
    return style;
}

// Shared by both kinds of plot, so that they differ only in the frame and in the style passed in.
// It adds no samples.
CountedPtr<TrajectoryGeometry> makePlotGeometry(const PlotStyle& style, const BodyInfo* info, Frame* frame)
{
    auto geometry = makeCounted<TrajectoryGeometry>();
    geometry->setFrame(CountedPtr<Frame>(frame));
    geometry->setDuration(style.duration);
    geometry->setLead(style.lead);
    geometry->setFade(style.fade);
    geometry->setWindowMode(TrajectoryGeometry::MovingWindow);
    // Each channel is scaled alone, so the hue stays: (1.0, 0.6, 0.2) becomes (0.5, 0.3, 0.1).
    geometry->setColor(Spectrum(kPlotColorScale * style.color.red(), kPlotColorScale * style.color.green(),
        kPlotColorScale * style.color.blue()));
    geometry->setLineWidth(style.lineWidth);
    geometry->setOpacity(style.opacity);
    // The geometry gets a counted pointer to the table itself, not to the info that refers to it.
    if (info && info->radiationTable) {
        geometry->setColorSource(CountedPtr<TrajectoryColorSource>(info->radiationTable.get()));
    }
    return geometry;
}

} // namespace

// Takes over the entry. The replaced visualizer is only compared by address, and null means that
// there is nothing to replace. Its old entry has to go, or the update would keep sampling a plot
// that is no longer shown.
void UniverseView::addTrajectoryPlot(TrajectoryPlotEntry entry, const Visualizer* replaced)
{
    if (replaced) {
        const auto found = std::find_if(m_trajectoryPlots.begin(), m_trajectoryPlots.end(),
            [replaced](const TrajectoryPlotEntry& plot) { return plot.visualizer.get() == replaced; });
        if (found != m_trajectoryPlots.end()) {
            m_trajectoryPlots.erase(found);
        }
    }
    m_trajectoryPlots.push_back(std::move(entry));
}

// The caller's vector holds references to the removed visualizers, so their addresses can't be
// reused while the entries are compared. Entries that stay keep their order.
void UniverseView::eraseTrajectoryPlots(const std::vector<CountedPtr<Visualizer>>& removed)
{
    if (removed.empty()) {
        return;
    }
    // One pass over the entries whatever the number removed: unloading a
    // large catalog removes many plots at once.
    std::unordered_set<const Visualizer*> gone;
    gone.reserve(removed.size());
    for (const CountedPtr<Visualizer>& visualizer : removed) {
        gone.insert(visualizer.get());
    }
    m_trajectoryPlots.erase(std::remove_if(m_trajectoryPlots.begin(), m_trajectoryPlots.end(),
                                [&gone](const TrajectoryPlotEntry& plot) {
                                    return gone.count(plot.visualizer.get()) != 0;
                                }),
        m_trajectoryPlots.end());
}

// A missing body passes on a null arc, which plotArcTrajectory turns away, so nothing is drawn.
void UniverseView::plotTrajectory(Entity* body, const BodyInfo* info)
{
    plotArcTrajectory(body, body ? body->chronology()->activeArc(m_simulationTime) : nullptr, info);
}

// The plot is set on the arc's centre, not on the body. Because the tag holds only the body's
// name, a centre carries one such plot per body: plotting a second arc about the same centre
// replaces the first, while arcs about other centres keep theirs.
void UniverseView::plotArcTrajectory(Entity* body, const Arc* arc, const BodyInfo* info)
{
    if (!body || !arc || !arc->center()) {
        return;
    }
    Entity* center = arc->center();
    const std::string tag = kPlotTagPrefix + body->name();
    // Held until its entry is gone, so that no other visualizer can take its address.
    const CountedPtr<Visualizer> old(center->visualizer(tag));

    const PlotStyle style = plotStyle(info, arc->trajectory());
    const CountedPtr<TrajectoryGeometry> geometry = makePlotGeometry(style, info, arc->trajectoryFrame());
    TrajectoryPlotEntry entry;
    entry.visualizer = makeCounted<Visualizer>(geometry);
    entry.sampleCount = style.sampleCount;
    center->setVisualizer(tag, entry.visualizer);

    // Tabulated states are drawn as they are, once.
    if (const auto* table = dynamic_cast<const InterpolatedStateTrajectory*>(arc->trajectory())) {
        // The entry gets neither trajectory nor generator here, so updateTrajectoryPlots passes it
        // by and these samples stay. plottedArcs also finds no trajectory to match and falls back
        // to the first arc about the centre.
        for (unsigned int i = 0; i < table->sampleCount(); ++i) {
            const double t = table->sampleTime(i);
            geometry->addSample(t, table->state(t));
        }
    } else {
        // Keeping the trajectory marks the entry for resampling and lets plottedArcs tell which
        // arc is drawn.
        entry.trajectory = CountedPtr<Trajectory>(arc->trajectory());
    }
    addTrajectoryPlot(std::move(entry), old.get());
}

void UniverseView::plotTrajectoryObserver(Entity* body, const BodyInfo* info)
{
    plotTrajectorySeenFrom(body, info, CountedPtr<Entity>(m_observer->center()),
        CountedPtr<Frame>(m_observer->positionFrame()));
}

void UniverseView::plotTrajectorySeenFrom(
    Entity* body, const BodyInfo* info, const CountedPtr<Entity>& center, const CountedPtr<Frame>& frame)
{
    plotPathSeenFrom(body, body ? body->chronology()->activeArc(m_simulationTime) : nullptr, info, center, frame);
}

// Does the same for a centre and frame of the caller's choice. The arc gives only the style, such
// as a duration taken from its period; the positions come from a generator made for the body. The
// separate tag prefix lets this plot and the arc's own plot sit on one entity together.
void UniverseView::plotPathSeenFrom(Entity* body, const Arc* arc, const BodyInfo* info,
    const CountedPtr<Entity>& center, const CountedPtr<Frame>& frame)
{
    if (!body || !arc || !arc->center() || !center || !frame) {
        return;
    }
    const std::string tag = kObserverPlotTagPrefix + body->name();
    const CountedPtr<Visualizer> old(center->visualizer(tag));

    PlotStyle style = plotStyle(info, arc->trajectory());
    // Overrides the opacity from the catalog, which only the plots about an arc's own centre use.
    style.opacity = 1.0f;
    const CountedPtr<TrajectoryGeometry> geometry = makePlotGeometry(style, info, frame.get());
    TrajectoryPlotEntry entry;
    entry.visualizer = makeCounted<Visualizer>(geometry);
    entry.sampleCount = style.sampleCount;
    // The generator gets the same frame as the geometry, so samples and drawing agree on their
    // axes.
    entry.generator = std::make_unique<BodyPositionSampleGenerator>(CountedPtr<Entity>(body), center, frame);
    center->setVisualizer(tag, entry.visualizer);
    addTrajectoryPlot(std::move(entry), old.get());
}

void UniverseView::clearTrajectoryPlots(Entity* body)
{
    clearTrajectoryPlots(std::vector<Entity*> { body });
}

// Walks all arcs, not just the active one, since plots made at other times may sit on other
// centres. A centre shared by several arcs gives up its plot at the first of them. Null bodies are
// skipped.
void UniverseView::clearTrajectoryPlots(const std::vector<Entity*>& bodies)
{
    std::vector<CountedPtr<Visualizer>> removed;
    for (Entity* body : bodies) {
        if (!body) {
            continue;
        }
        const std::string tag = kPlotTagPrefix + body->name();
        const Chronology* chronology = body->chronology();
        for (int i = 0; i < chronology->arcCount(); ++i) {
            Entity* center = chronology->arc(i)->center();
            if (Visualizer* plot = center ? center->visualizer(tag) : nullptr) {
                // The reference is taken before the centre lets go of the plot, so the pointer
                // stays valid until the entries are erased.
                removed.emplace_back(plot);
                center->removeVisualizer(tag);
            }
        }
    }
    eraseTrajectoryPlots(removed);
}

// Drops the entries of plots that these bodies hold as centres, which are the paths of other
// bodies around them. The visualizers stay on the bodies; only the updating stops.
void UniverseView::dropPlotsCarriedBy(const std::vector<Entity*>& bodies)
{
    std::vector<CountedPtr<Visualizer>> carried;
    for (const Entity* body : bodies) {
        const Entity::VisualizerMap* visualizers = body ? body->visualizers() : nullptr;
        if (!visualizers) {
            continue;
        }
        for (const auto& [tag, visualizer] : *visualizers) {
            // A tag shorter than the prefix compares as unequal, so short names need no check of
            // their own.
            if (tag.compare(0, kPlotTagPrefix.size(), kPlotTagPrefix) == 0
                || tag.compare(0, kObserverPlotTagPrefix.size(), kObserverPlotTagPrefix) == 0) {
                carried.push_back(visualizer);
            }
        }
    }
    eraseTrajectoryPlots(carried);
}

// The entity that holds the plot is the centre chosen when it was made, which the body doesn't
// record, so every name in the catalog is tried.
void UniverseView::clearTrajectoryObserverPlots(Entity* body)
{
    if (!body || !m_catalog) {
        return;
    }
    const std::string tag = kObserverPlotTagPrefix + body->name();
    std::vector<CountedPtr<Visualizer>> removed;
    for (const QString& name : m_catalog->names()) {
        Entity* holder = m_catalog->find(name, UniverseCatalog::ExactMatch);
        if (Visualizer* plot = holder ? holder->visualizer(tag) : nullptr) {
            removed.emplace_back(plot);
            holder->removeVisualizer(tag);
        }
    }
    eraseTrajectoryPlots(removed);
}

// Gives the indices of the plotted arcs in ascending order, one for each centre that carries a
// plot of the body.
std::vector<int> UniverseView::plottedArcs(const Entity& body) const
{
    std::vector<int> arcs;
    const std::string tag = kPlotTagPrefix + body.name();
    const Chronology* chronology = body.chronology();
    const int count = chronology->arcCount();
    std::vector<const Entity*> centers;
    for (int i = 0; i < count; ++i) {
        const Entity* center = chronology->arc(i)->center();
        const Visualizer* plot = center ? center->visualizer(tag) : nullptr;
        if (!plot || std::find(centers.begin(), centers.end(), center) != centers.end()) {
            continue;
        }
        centers.push_back(center);
        // Of the arcs about that centre, the one whose trajectory the plot
        // samples; the first where none is sampled (tabulated states).
        const auto entry = std::find_if(m_trajectoryPlots.begin(), m_trajectoryPlots.end(),
            [plot](const TrajectoryPlotEntry& e) { return e.visualizer.get() == plot; });
        int plotted = i;
        // Take arcs 0 and 2 about centre P and arc 1 about Q, with both centres plotted and P's
        // plot sampling arc 2. At i = 0 the search moves on to 2, at i = 1 it stays at 1, and i =
        // 2 is skipped because P is done. The result {2, 1} is why the list is sorted afterwards.
        for (int j = i; entry != m_trajectoryPlots.end() && j < count; ++j) {
            const Arc* arc = chronology->arc(j);
            if (arc->center() == center && entry->trajectory.get() == arc->trajectory()) {
                plotted = j;
                break;
            }
        }
        arcs.push_back(plotted);
    }
    std::sort(arcs.begin(), arcs.end());
    return arcs;
}

// Looks only at the centre of the arc active now, so a plot about another arc's centre doesn't
// count.
bool UniverseView::hasTrajectoryPlots(Entity* body) const
{
    const Arc* arc = body ? body->chronology()->activeArc(m_simulationTime) : nullptr;
    return arc && arc->center() && arc->center()->visualizer(kPlotTagPrefix + body->name());
}

bool UniverseView::hasTrajectoryObserverPlots(Entity* body) const
{
    if (!body || !m_catalog) {
        return false;
    }
    const std::string tag = kObserverPlotTagPrefix + body->name();
    for (const QString& name : m_catalog->names()) {
        const Entity* holder = m_catalog->find(name, UniverseCatalog::ExactMatch);
        if (holder && holder->visualizer(tag)) {
            return true;
        }
    }
    return false;
}

// Resamples each plot for the current time. Entries with neither generator nor trajectory keep the
// samples they have.
void UniverseView::updateTrajectoryPlots()
{
    const double t = m_simulationTime;
    SpiceError* spiceError = SpiceError::instance();
    // Off for the whole pass, as sampling runs over many times; the loop has no early return that
    // would miss turning it on again.
    spiceError->setEnabled(false);
    for (const TrajectoryPlotEntry& plot : m_trajectoryPlots) {
        auto* geometry = dynamic_cast<TrajectoryGeometry*>(plot.visualizer->geometry());
        if (!geometry) {
            continue;
        }
        // Clamped before the cast, since -5 would otherwise become 4294967291 samples.
        const auto count = std::uint32_t(std::max(plot.sampleCount, 0));
        if (plot.generator) {
            geometry->updateSamples(plot.generator.get(), t - geometry->duration(), t, count);
        } else if (plot.trajectory) {
            const Trajectory* trajectory = plot.trajectory.get();
            // The window is shifted by the lead and cut to the span of the trajectory. With a span
            // of 0 to 1000, duration 100 and lead 20, t = 500 samples 420 to 520, while t = 990
            // samples 910 to 1000.
            const double start = std::max(trajectory->startTime(), t - geometry->duration() + geometry->lead());
            const double end = std::min(trajectory->endTime(), t + geometry->lead());
            geometry->computeSamples(trajectory, start, end, count);
        }
    }
    spiceError->setEnabled(true);
}

// Unwraps the QML handle and adds the catalog info. Without a catalog the plot takes the default
// style.
void UniverseView::plotTrajectory(QObject* body)
{
    if (Entity* entity = BodyObject::bodyOf(body)) {
        plotTrajectory(entity, m_catalog ? m_catalog->findInfoForBody(entity) : nullptr);
    }
}

void UniverseView::clearTrajectoryPlots(QObject* body)
{
    if (Entity* entity = BodyObject::bodyOf(body)) {
        clearTrajectoryPlots(entity);
    }
}

// A handle without a body gives null, which the Entity overload answers with false.
bool UniverseView::hasTrajectoryPlots(QObject* body) const
{
    return hasTrajectoryPlots(BodyObject::bodyOf(body));
}
