#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/sky_layer.h"

#include <Eigen/Geometry>

class StoredSensorObservations;

// The sky outlines of stored observations, each drawn as a closed line on
// the sky sphere once the simulated time has passed its instant.
class SkyObservations : public tavril::SkyLayer {
public:
    SkyObservations();
    ~SkyObservations() override;

    void render(tavril::RenderContext& rc, double t) override;

    StoredSensorObservations* observations() const;
    void setObservations(StoredSensorObservations* observations);
    // Turns the stored inertial directions into the sky's axes.
    const Eigen::Quaterniond& orientation() const { return m_orientation; }
    void setOrientation(const Eigen::Quaterniond& orientation) { m_orientation = orientation; }

private:
    Eigen::Quaterniond m_orientation = Eigen::Quaterniond::Identity();
    tavril::CountedPtr<StoredSensorObservations> m_observations;
};
