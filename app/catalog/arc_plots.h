#pragma once

#include <string>

namespace tavril {
class Arc;
class Entity;
} // namespace tavril

// The tag under which an arc's centre holds the plot of the arc that a
// catalog asked for (`arcPlot`): "arc-<body>-<centre>-<arc>", the arc's name
// possibly empty. Empty for an arc without a centre.
std::string arcPlotTag(const std::string& bodyName, const tavril::Arc& arc);

// Takes the plots of the body's arcs off the arcs' centres, wherever they
// are: the plot of an arc goes with the body, or with the arc when a catalog
// gives the body new arcs.
void removeArcPlots(const tavril::Entity& body);
