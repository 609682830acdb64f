#pragma once

#include "tavril/geometry/world_geometry.h"

namespace testsupport {

// Puts the process-wide globe switches (atmospheres and clouds visible) back
// as they were when it goes out of scope.
class GlobeSwitches {
public:
    GlobeSwitches()
        : m_atmospheres(tavril::WorldGeometry::atmospheresVisible())
        , m_clouds(tavril::WorldGeometry::cloudsVisible())
    {
    }
    ~GlobeSwitches()
    {
        tavril::WorldGeometry::setAtmospheresVisible(m_atmospheres);
        tavril::WorldGeometry::setCloudsVisible(m_clouds);
    }
    GlobeSwitches(const GlobeSwitches&) = delete;
    GlobeSwitches& operator=(const GlobeSwitches&) = delete;

private:
    bool m_atmospheres;
    bool m_clouds;
};

} // namespace testsupport
