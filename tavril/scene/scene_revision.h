#pragma once

#include <cstdint>

namespace tavril {

// A count of the changes that can alter which entities a view must place:
// entities joining or leaving a universe; an entity's visibility, geometry,
// light source, visualizers and arcs; an arc's centre, frame, trajectory and
// duration; a visualizer's visibility; a label's opacity and fade; a particle
// system's emitters, which the renderer's share of particles follows. What a
// renderer learns about an entity over several frames holds only while the
// count stands. Setters note a change only when they change something.
std::uint64_t sceneRevision();
void noteSceneChange();

} // namespace tavril
