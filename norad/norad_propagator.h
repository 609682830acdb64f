#pragma once

#include "norad/deep_space_perturbations.h"
#include "norad/tle_elements.h"
#include "tavril/scene/state_vector.h"

#include <optional>
#include <string>

enum class TleModel { Sgp4, Sdp4 };

// SDP4 for orbits whose period from the recovered (Brouwer) mean motion is
// 225 minutes or more, SGP4 below.
TleModel tleModelFor(const TleElements& elements);

// Empty when the models can start from the element set, else why not: an
// element that is not finite, a mean motion that is not above zero, an
// eccentricity outside [0, 1), a mean motion of more than about 18.4
// revolutions a day (a semi-major axis below 0.95 earth radii), or a
// recovered (Brouwer) mean motion or semi-major axis that is not finite and
// above zero. Such sets give NaN states, or place the body at the Earth's
// centre or anywhere.
std::string unsupportedTleElementsReason(const TleElements& elements);

// The NORAD analytic models of Spacetrack Report No. 3 with the WGS-72
// constants: SGP4 for near-Earth orbits, SDP4 (SGP4 with lunar-solar and
// resonance terms) for deep-space ones. A copy carries the resonance
// integrator's running values with it. The formulas keep the report's symbols.
class NoradPropagator {
public:
    explicit NoradPropagator(const TleElements& elements);

    TleModel model() const { return m_deepSpace ? TleModel::Sdp4 : TleModel::Sgp4; }

    // Position (km) and velocity (km/s) at t minutes after the epoch, in the
    // axes the models work in (true equator, mean equinox of the epoch). A
    // decayed or unbound orbit prints one "ERROR" line to standard output and
    // gives a zero state. Moves the resonance integrator of SDP4 to t.
    tavril::StateVector propagate(double t);

private:
    struct ElementsAtTime {
        double semiMajorAxis; // earth radii
        double eccentricity;
        double meanLongitude; // M + ω + Ω
        double argumentOfPerigee;
        double ascendingNode;
        double inclination;
    };

    // Long-period periodics, Kepler's equation and short-period periodics,
    // shared by both models.
    tavril::StateVector positionAndVelocity(const ElementsAtTime& orbit) const;

    TleElements m_elements;
    double m_meanMotion; // recovered, rad/min
    double m_semiMajorAxis; // recovered, earth radii
    double m_cosInclination;
    double m_sinInclination;
    double m_x3thm1; // 3cos²i − 1
    double m_x1mth2; // 1 − cos²i
    double m_x7thm1; // 7cos²i − 1
    double m_eta;
    double m_c1;
    double m_c4;
    double m_meanAnomalyRate;
    double m_perigeeRate;
    double m_nodeRate;
    double m_nodeDragCoefficient;
    double m_t2cof;
    double m_longPeriodLongitudeCoefficient; // XLCOF: long-period term of the mean longitude
    double m_longPeriodAynCoefficient; // AYCOF: long-period term of e·sin ω

    // SGP4 only; the higher drag terms are left out when the perigee is low.
    bool m_simplifiedDrag = true;
    double m_c5 = 0.0;
    double m_perigeeDragCoefficient = 0.0; // OMGCOF: drag's turn of the perigee per minute
    double m_meanAnomalyDragCoefficient = 0.0; // XMCOF: drag's change of the mean anomaly
    double m_epochDragFactorCubed = 0.0; // DELMO: (1 + η·cos M₀)³
    double m_sinEpochMeanAnomaly = 0.0; // SINMO: sin M₀
    double m_d2 = 0.0, m_d3 = 0.0, m_d4 = 0.0;
    double m_t3cof = 0.0, m_t4cof = 0.0, m_t5cof = 0.0;

    std::optional<DeepSpacePerturbations> m_deepSpace;
};
