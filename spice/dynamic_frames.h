#pragma once

#include "spice/frame_link.h"

#include <Eigen/Core>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace spice {

struct FrameInfo;

// Dynamic frames (class 5) defined by parameters in frame kernels
// (FRAME_<code>_DEF_STYLE = 'PARAMETERIZED'), of the five families:
// TWO-VECTOR, MEAN_EQUATOR_AND_EQUINOX_OF_DATE, TRUE_EQUATOR_AND_EQUINOX_OF_DATE,
// MEAN_ECLIPTIC_AND_EQUINOX_OF_DATE (the Earth's, by the IAU 1976 precession
// and 1980 nutation and obliquity) and EULER. Each is linked to its base frame
// (FRAME_<code>_RELATIVE). A ROTATION_STATE of 'INERTIAL' makes the frame's
// rotation from any inertial frame rateless; a FREEZE_EPOCH (TDB) fixes its
// rotation from its base frame at that epoch. Definitions are read once per
// state of the kernel pool.
//
// Evaluating a frame may need ephemerides and other frames, and these may
// need dynamic frames in turn: a frame evaluated within the evaluation of
// kMaxNesting others is refused, which also ends any definitions that refer
// back to themselves. The evaluation keeps nothing between calls but the
// definitions, so nested evaluations share no storage.
class DynamicFrames {
public:
    static constexpr int kMaxNesting = 2;

    static DynamicFrames& instance();

    // The link from the frame to its base frame at `et`; Missing, with the
    // reason, when the definition is absent or not sound; Failed after
    // signalling an error (data missing for its vectors, degenerate geometry,
    // nesting too deep).
    LinkStatus link(const FrameInfo& frame, double et, bool withRates, FrameLink& link, MissingLink& missing);

    enum class Family { TwoVector, MeanEquator, TrueEquator, MeanEcliptic, Euler };
    enum class VectorKind { Position, Velocity, NearPoint, Constant };

    // One defining vector of a two-vector frame, and the frame axis it is tied to.
    struct VectorDefinition {
        VectorKind kind = VectorKind::Constant;
        int axis = 0;
        double sign = 1.0;
        int observer = 0;
        int target = 0;
        // The frame of a velocity or a constant vector.
        int frame = 1;
        Eigen::Vector3d constant = Eigen::Vector3d::Zero();
        // For near points: the target's body-fixed frame and its radii.
        int bodyFrame = 0;
        Eigen::Vector3d radii = Eigen::Vector3d::Ones();
    };

    struct Definition {
        bool sound = false;
        std::string shortMessage;
        std::string problem;

        int code = 0;
        std::string name;
        Family family = Family::Euler;
        int base = 1;
        bool baseInertial = true;
        bool inertial = false;
        bool frozen = false;
        double freezeEpoch = 0.0;
        VectorDefinition primary;
        VectorDefinition secondary;
        double separationTolerance = 1e-3;
        double epoch = 0.0;
        int axes[3] = { 2, 0, 2 };
        // The polynomial coefficients of each angle, in radians per second to the power.
        std::vector<double> coefficients[3];
    };

private:
    DynamicFrames() = default;

    const Definition& definition(const FrameInfo& frame);
    static Definition read(const FrameInfo& frame);

    std::unordered_map<int, Definition> m_definitions;
    std::uint64_t m_poolGeneration = ~std::uint64_t(0);
};

} // namespace spice
