#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/trajectory.h"
#include "tavril/scene/visualizer.h"
#include "tavril/visualizers/trajectory_geometry.h"

#include <memory>
#include <string>

// The tags of plots on the centres that hold them: the prefix, then the
// plotted body's name.
inline const std::string kPlotTagPrefix = "traj - ";
inline const std::string kObserverPlotTagPrefix = "trajobs - ";

// A trajectory plot the view refreshes every frame: its visualizer (whose
// geometry is a TrajectoryGeometry) and the source of its samples, either a
// trajectory or a generator. Neither is set when the plot was filled once
// from tabulated states.
struct TrajectoryPlotEntry {
    tavril::CountedPtr<tavril::Visualizer> visualizer;
    tavril::CountedPtr<tavril::Trajectory> trajectory;
    // Released with the entry.
    std::unique_ptr<tavril::TrajectoryPlotGenerator> generator;
    int sampleCount = 100;
};
