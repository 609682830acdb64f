#pragma once

#include "norad/norad_propagator.h"
#include "norad/tle_elements.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/orbital_elements.h"
#include "tavril/scene/trajectory.h"

#include <QString>

// An Earth satellite moving by its two-line element set: SGP4 or SDP4 within
// a year of the element epoch, two-body motion from the osculating elements
// at the year's ends beyond it. Geocentric, in the axes of the models (no
// frame rotation is applied). Evaluating an SDP4 resonant orbit moves its
// integrator, so state() must not run on two threads at once.
class TleTrajectory : public tavril::Trajectory {
public:
    // Gravitational parameter of the two-body motion beyond the window, km³/s².
    static constexpr double kEarthGm = 398600.4418;
    static constexpr double kFallbackWindow = 3.1536e7; // 365 days, s

    explicit TleTrajectory(const TleElements& elements);

    // Null, with "TLE parse error." or "TLE checksum error." in the debug log,
    // when the lines are no valid element set, and with "TLE elements give no
    // orbit: <reason>." when the models cannot follow it (a mean motion field
    // that holds no number reads as zero; see unsupportedTleElementsReason).
    // The same line goes to `reason` when it is given.
    static tavril::CountedPtr<TleTrajectory> create(
        const QString& line1, const QString& line2, QString* reason = nullptr);

    tavril::StateVector state(double t) const override;
    // 1.1 · (1 + e) · a, with a from the period.
    double boundingSphereRadius() const override;
    bool isPeriodic() const override;
    // From the element set's mean motion.
    double period() const override;

    // Takes over another trajectory's element set, epoch, fallback orbits and
    // propagator (with its integrator's running values); null changes nothing.
    void copyState(const TleTrajectory* other);

    const TleElements& elements() const { return m_elements; }
    // The element epoch, TDB seconds since J2000.0.
    double epoch() const { return m_epoch; }
    TleModel model() const { return m_propagator.model(); }
    double fallbackWindow() const { return m_fallbackWindow; }
    const tavril::OrbitalElements& elementsBeforeWindow() const { return m_elementsBeforeWindow; }
    const tavril::OrbitalElements& elementsAfterWindow() const { return m_elementsAfterWindow; }

private:
    TleElements m_elements;
    double m_epoch;
    double m_fallbackWindow = kFallbackWindow;
    mutable NoradPropagator m_propagator;
    tavril::OrbitalElements m_elementsBeforeWindow;
    tavril::OrbitalElements m_elementsAfterWindow;
};
