#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/trajectory.h"

// Weighted sum of two trajectories, positions and velocities alike; a null
// part contributes nothing. For example the Earth as the Earth–Moon
// barycentre minus the geocentric Moon over (1 + Earth/Moon mass ratio).
class LinearCombinationTrajectory : public tavril::Trajectory {
public:
    LinearCombinationTrajectory(const tavril::CountedPtr<tavril::Trajectory>& trajectory1, double weight1,
        const tavril::CountedPtr<tavril::Trajectory>& trajectory2, double weight2);

    tavril::StateVector state(double t) const override;
    // The first part's held time, else the second's: where either part holds
    // the sum no longer moves as it should.
    double heldTime(double t) const override;
    // |weight1|·r1 + |weight2|·r2.
    double boundingSphereRadius() const override;
    bool isPeriodic() const override;
    double period() const override;

    void setPeriod(double seconds) { m_periodLength = seconds; }

private:
    tavril::CountedPtr<tavril::Trajectory> m_trajectory1;
    tavril::CountedPtr<tavril::Trajectory> m_trajectory2;
    double m_weight1;
    double m_weight2;
    double m_periodLength = 0.0;
};
