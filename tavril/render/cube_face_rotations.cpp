/*
 * Builds the six face orientations during static initialisation, so static initialisers in other
 * source files cannot rely on them being ready.
 */
#include "tavril/render/cube_face_rotations.h"

#include "common/constants.h"

namespace tavril {

namespace {

// The right-hand factor acts first: the half turn about Z leaves −Z in place, then face 0's −90°
// about Y carries −Z to +X.
Eigen::Quaterniond faceRotation(double angle, const Eigen::Vector3d& axis)
{
    // Every face is turned half a turn about its view axis.
    return Eigen::Quaterniond(Eigen::AngleAxisd(angle, axis)) * Eigen::Quaterniond(Eigen::AngleAxisd(kPi, Eigen::Vector3d::UnitZ()));
}

} // namespace

const std::array<Eigen::Quaterniond, 6> CubeFaceRotations = {
    faceRotation(-kHalfPi, Eigen::Vector3d::UnitY()),
    faceRotation(kHalfPi, Eigen::Vector3d::UnitY()),
    faceRotation(kHalfPi, Eigen::Vector3d::UnitX()),
    faceRotation(-kHalfPi, Eigen::Vector3d::UnitX()),
    faceRotation(0.0, Eigen::Vector3d::UnitZ()),
    faceRotation(kPi, Eigen::Vector3d::UnitY()),
};

} // namespace tavril
