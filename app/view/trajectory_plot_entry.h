#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/trajectory.h"
#include "tavril/scene/visualizer.h"
#include "tavril/visualizers/trajectory_geometry.h"

#include <memory>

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
