#include "tavril/scene/scene_revision.h"

namespace tavril {

namespace {

// The library is single-threaded.
std::uint64_t revision = 0;

} // namespace

std::uint64_t sceneRevision()
{
    return revision;
}

void noteSceneChange()
{
    ++revision;
}

} // namespace tavril
