/*
 * Names arc plots and removes them by rebuilding the same tags from the current names, so removal
 * must run while the body still has the arcs whose plots are to go.
 */
#include "app/catalog/arc_plots.h"

#include "tavril/scene/arc.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"

std::string arcPlotTag(const std::string& bodyName, const tavril::Arc& arc)
{
    const tavril::Entity* center = arc.center();
    // Body "Probe", centre "Mars" and an unnamed arc give "arc-Probe-Mars-".
    return center ? "arc-" + bodyName + "-" + center->name() + "-" + arc.name() : std::string();
}

void removeArcPlots(const tavril::Entity& body)
{
    const tavril::Chronology* chronology = body.chronology();
    for (int i = 0; i < chronology->arcCount(); ++i) {
        const tavril::Arc* arc = chronology->arc(i);
        if (tavril::Entity* center = arc->center()) {
            center->removeVisualizer(arcPlotTag(body.name(), *arc));
        }
    }
}
