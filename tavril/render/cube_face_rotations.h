#pragma once

#include <Eigen/Geometry>

#include <array>

namespace tavril {

// The camera orientation of each face of a cube map, relative to the cube's
// own orientation, for faces 0..5 in GL's order (+X, −X, +Y, −Y, +Z, −Z).
// Drawn through a mirrored perspective, face i then holds world direction
// (x, y, z) where GL's cube-face table puts (x, y, −z): the rule of the
// reflection and omnidirectional shadow lookups.
extern const std::array<Eigen::Quaterniond, 6> CubeFaceRotations;

} // namespace tavril
