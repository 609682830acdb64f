#pragma once

#include "tavril/geometry/world_layer.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/frame.h"
#include "tavril/scene/visualizer.h"

#include <QString>

#include <string>
#include <vector>

// What the user put on the scene's bodies, noted by body name, so that it can
// go onto the bodies of the same names once their catalogs are read again
// (UniverseView::userDecorations and restoreUserDecorations).
struct UserDecorations {
    // A visualizer stored on a body under a tag: arrows, terminators.
    struct Decoration {
        QString body;
        std::string tag;
        tavril::CountedPtr<tavril::Visualizer> visualizer;
    };
    // A layer of a body's globe: latitude and longitude grids.
    struct GlobeLayer {
        QString body;
        std::string name;
        tavril::CountedPtr<tavril::WorldLayer> layer;
    };
    // A plot of the body's path as seen from the centre, in the frame.
    struct ObserverPlot {
        QString body;
        QString center;
        tavril::CountedPtr<tavril::Frame> frame;
    };

    // Whether a body is shown; the arcs (indices) whose paths its trajectory
    // plots show, whether or not the body exists now (none for a body not
    // plotted), and their line width.
    struct BodyState {
        QString body;
        bool visible = true;
        std::vector<int> plottedArcs;
        float plotWidth = 1.0f;
    };

    // Every body of the scene.
    std::vector<BodyState> bodies;
    std::vector<Decoration> decorations;
    std::vector<GlobeLayer> layers;
    std::vector<ObserverPlot> observerPlots;
};
