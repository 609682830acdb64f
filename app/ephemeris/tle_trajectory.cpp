/*
 * Follows an Earth satellite from a two-line element set, switching between two kinds of motion by
 * time. create() parses and vets the lines; the constructor then fixes the epoch and samples the
 * propagator at both ends of the window to prepare two Keplerian orbits. state() uses the
 * propagator inside the window and one of those orbits outside it.
 */
#include "app/ephemeris/tle_trajectory.h"

#include "common/constants.h"
#include "tavril/scene/calendar_date.h"
#include "tavril/scene/debug_log.h"

#include <cmath>

namespace {

constexpr double kFourPiSquared = 39.47841760435743;

// The element set's epoch is a UTC instant written as a Julian date.
double epochTdbSeconds(double utcJulianDate)
{
    // The calendar fields are read as if the date were TDB, only to split it up, and are then
    // relabelled as UTC so that toTdbSeconds() applies the offset between the scales. JD 2451545.0
    // thus gives about 64.184 s, not 0.
    const tavril::CalendarDate date = tavril::CalendarDate::fromTdbJulianDate(utcJulianDate);
    return tavril::CalendarDate(date.year(), date.month(), date.day(), date.hour(), date.minute(), date.second(),
        date.microsecond(), tavril::TimeScale::UTC)
        .toTdbSeconds();
}

// Osculating elements of a propagated state. A decayed orbit (zero state) or
// an unbound one has no closed orbit to follow: it keeps the zero state that
// the model gives it, with elements that are all zero.
tavril::OrbitalElements fallbackElements(const tavril::StateVector& state, double epoch)
{
    tavril::OrbitalElements elements = tavril::orbitalElementsFromState(state, TleTrajectory::kEarthGm, epoch);
    // The negated comparison also rejects a NaN periapsis distance, which "<= 0.0" would let
    // through.
    if (!tavril::unsupportedElementsReason(elements).empty() || !(elements.periapsisDistance > 0.0)) {
        elements = tavril::OrbitalElements();
        elements.epoch = epoch;
    }
    return elements;
}

} // namespace

TleTrajectory::TleTrajectory(const TleElements& elements)
    : m_elements(elements)
    , m_epoch(epochTdbSeconds(elements.epoch))
    , m_propagator(elements)
{
    // A scratch copy, so that the trajectory's own integrator starts at the epoch.
    NoradPropagator scratch = m_propagator;
    const double before = m_epoch - m_fallbackWindow;
    const double after = m_epoch + m_fallbackWindow;
    // The propagator takes minutes from the element epoch: 365 days are 525600. Each orbit gets
    // the window end as its epoch, so the two motions meet there.
    m_elementsBeforeWindow = fallbackElements(scratch.propagate(-m_fallbackWindow / 60.0), before);
    m_elementsAfterWindow = fallbackElements(scratch.propagate(m_fallbackWindow / 60.0), after);
}

tavril::CountedPtr<TleTrajectory> TleTrajectory::create(const QString& line1, const QString& line2, QString* reason)
{
    TleElements elements;
    const int result = parseTwoLineElements(line1.toStdString(), line2.toStdString(), elements);
    QString refusal;
    if (result < 0) {
        refusal = QStringLiteral("TLE parse error.");
    } else if (result > 0) {
        refusal = QStringLiteral("TLE checksum error.");
    } else {
        // Only lines that parsed with a good checksum reach this test, so the elements are filled
        // in by now.
        const std::string problem = unsupportedTleElementsReason(elements);
        if (!problem.empty()) {
            refusal = QStringLiteral("TLE elements give no orbit: %1.").arg(QString::fromStdString(problem));
        }
    }
    if (!refusal.isEmpty()) {
        tavril::debugLog("%s", refusal.toUtf8().constData());
        if (reason) {
            *reason = refusal;
        }
        return nullptr;
    }
    return tavril::makeCounted<TleTrajectory>(elements);
}

tavril::StateVector TleTrajectory::state(double t) const
{
    if (t < m_epoch - m_fallbackWindow) {
        return tavril::stateFromOrbitalElements(m_elementsBeforeWindow, t);
    }
    if (t > m_epoch + m_fallbackWindow) {
        return tavril::stateFromOrbitalElements(m_elementsAfterWindow, t);
    }
    // Both window ends belong to the propagator, as the comparisons above are strict.
    return m_propagator.propagate((t - m_epoch) / 60.0);
}

double TleTrajectory::boundingSphereRadius() const
{
    const double p = period();
    // Kepler's third law solved for the axis: a period of 86164 s gives about 42164 km. For a
    // circular orbit the radius returned is then about 46380 km, a tenth beyond the apoapsis.
    const double semiMajorAxis = std::cbrt(p * p * kEarthGm / kFourPiSquared);
    return 1.1 * (1.0 + m_elements.eccentricity) * semiMajorAxis;
}

bool TleTrajectory::isPeriodic() const
{
    return true;
}

double TleTrajectory::period() const
{
    // Mean motion is in radians per minute, hence the factor 60 to reach seconds.
    return 2.0 * kPi / m_elements.meanMotion * 60.0;
}

void TleTrajectory::copyState(const TleTrajectory* other)
{
    if (!other || other == this) {
        return;
    }
    m_elements = other->m_elements;
    m_epoch = other->m_epoch;
    // The window must travel with the two fallback orbits, which were sampled at its ends.
    m_fallbackWindow = other->m_fallbackWindow;
    m_propagator = other->m_propagator;
    m_elementsBeforeWindow = other->m_elementsBeforeWindow;
    m_elementsAfterWindow = other->m_elementsAfterWindow;
}
