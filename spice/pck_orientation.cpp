/*
 * Works out how a body-fixed frame is turned relative to its reference frame at a given time.
 * link() first looks for a binary segment that covers the time and otherwise evaluates polynomials
 * and periodic terms whose coefficients come from the kernel pool. Both routes end in a 3-1-3
 * Euler rotation, inverted so that it leads from the body-fixed frame to its parent. The pool
 * constants are parsed once per body, failures included, and kept until the pool's generation
 * changes.
 */
#include "spice/pck_orientation.h"

#include "common/constants.h"
#include "spice/kernel_pool.h"
#include "spice/pool_lookup.h"

#include <algorithm>
#include <cmath>

namespace spice {

namespace {

constexpr double kSecondsPerCentury = 36525.0 * kSecondsPerDay;

// The code under which a body's planetary system keeps shared constants: the
// barycentre for planets (n99) and natural satellites (PNN, PXNNN), the body itself otherwise.
int systemCode(int body)
{
    // The hundreds digit names the system: 399 and 301 both give 3, while 10 falls through and
    // stays 10.
    if (body > 100 && body < 1000) {
        return body / 100;
    }
    // Five-digit satellite codes carry the planet in their first digit: 50101 gives 5.
    if (body > 10000 && body < 100000) {
        return body / 10000;
    }
    return body;
}

// c0 + c1 x + c2 x² and its derivative with respect to x.
void quadratic(const double (&c)[3], double x, double& value, double& derivative)
{
    value = c[0] + x * (c[1] + x * c[2]);
    // The derivative is per unit of x, so the caller has to convert it when x is not in seconds.
    derivative = c[1] + 2.0 * x * c[2];
}

} // namespace

PckOrientation& PckOrientation::instance()
{
    // Allocated once and never deleted, so the object outlives static destruction at exit.
    static PckOrientation* const orientation = new PckOrientation;
    return *orientation;
}

PckOrientation::PckOrientation()
    : m_segments([](const PckSegment& segment) { return segment.classId(); })
{
}

LinkStatus PckOrientation::link(int classId, double et, bool withRates, FrameLink& link, MissingLink& missing)
{
    for (PckSegment* segment : m_segments.segmentsFor(classId)) {
        // The first covering segment decides; later ones are not consulted.
        if (!segment->covers(et)) {
            continue;
        }
        double a[6];
        // A covering segment that cannot be read ends the search: neither another segment nor the
        // text constants stand in for it.
        if (!segment->angles(et, a)) {
            return LinkStatus::Failed;
        }
        link.parent = segment->frame();
        link.toParent = invert(eulerRotation313(a[0], a[1], a[2], a[3], a[4], a[5], withRates), withRates);
        return LinkStatus::Linked;
    }

    const Constants& c = constants(classId);
    // Here `link` is still untouched; the caller gets the stored reason instead.
    if (!c.complete) {
        missing = c.missing;
        return LinkStatus::Missing;
    }
    const double t = et - c.epoch;
    // The pole polynomials run in centuries and the prime meridian's in days: one day past the
    // epoch is x = 1 for the meridian but 1/36525 for the pole.
    const double centuries = t / kSecondsPerCentury;
    const double days = t / kSecondsPerDay;
    double rightAscension = 0.0;
    double declination = 0.0;
    double meridian = 0.0;
    double rightAscensionRate = 0.0;
    double declinationRate = 0.0;
    double meridianRate = 0.0;
    quadratic(c.rightAscension, centuries, rightAscension, rightAscensionRate);
    quadratic(c.declination, centuries, declination, declinationRate);
    quadratic(c.meridian, days, meridian, meridianRate);
    // Rates so far per century and per day; from here on per second.
    rightAscensionRate /= kSecondsPerCentury;
    declinationRate /= kSecondsPerCentury;
    meridianRate /= kSecondsPerDay;
    // Angles come in value and rate pairs, so four numbers give i = 0 and 1. The three series may
    // differ in length, hence the separate bounds checks below.
    for (std::size_t i = 0; 2 * i + 1 < c.angles.size(); ++i) {
        const double angle = (c.angles[2 * i] + c.angles[2 * i + 1] * centuries) * kRadiansPerDegree;
        // In radians per second, so that a coefficient in degrees times this rate adds degrees per
        // second to rates already converted above.
        const double angleRate = c.angles[2 * i + 1] * kRadiansPerDegree / kSecondsPerCentury;
        const double sine = std::sin(angle);
        const double cosine = std::cos(angle);
        if (i < c.rightAscensionTerms.size()) {
            rightAscension += c.rightAscensionTerms[i] * sine;
            rightAscensionRate += c.rightAscensionTerms[i] * cosine * angleRate;
        }
        if (i < c.declinationTerms.size()) {
            declination += c.declinationTerms[i] * cosine;
            // Declination is a cosine series, so its derivative takes the minus sign.
            declinationRate -= c.declinationTerms[i] * sine * angleRate;
        }
        if (i < c.meridianTerms.size()) {
            meridian += c.meridianTerms[i] * sine;
            meridianRate += c.meridianTerms[i] * cosine * angleRate;
        }
    }
    // The body-fixed axes are [W]_3 [pi/2 - DEC]_1 [pi/2 + RA]_3 of the reference frame's.
    link.parent = c.reference;
    // The second angle is pi/2 - DEC, so its rate is the declination rate negated; the constant
    // quarter turns add nothing to the rates.
    link.toParent = invert(
        eulerRotation313(0.5 * kPi + rightAscension * kRadiansPerDegree, 0.5 * kPi - declination * kRadiansPerDegree,
            meridian * kRadiansPerDegree, rightAscensionRate * kRadiansPerDegree, -declinationRate * kRadiansPerDegree,
            meridianRate * kRadiansPerDegree, withRates),
        withRates);
    return LinkStatus::Linked;
}

const PckOrientation::Constants& PckOrientation::constants(int body)
{
    const std::uint64_t generation = KernelPool::instance().generation();
    // Clearing invalidates references returned earlier, so a caller must not keep one across a
    // later call.
    if (generation != m_poolGeneration) {
        m_constants.clear();
        m_poolGeneration = generation;
    }
    auto found = m_constants.find(body);
    if (found == m_constants.end()) {
        // An incomplete result is stored too, so a body without data does not search the pool
        // again until the pool changes.
        found = m_constants.emplace(body, readConstants(body)).first;
    }
    return found->second;
}

PckOrientation::Constants PckOrientation::readConstants(int body)
{
    Constants c;
    const std::string prefix = "BODY" + std::to_string(body) + "_";
    // Returns a copy of `c` with `complete` still false, which is what marks the failure for
    // link().
    auto fail = [&](const char* shortMessage, const std::string& reason) {
        c.missing = { shortMessage, reason };
        return c;
    };
    struct Polynomial {
        const char* item;
        // A reference to the array inside `c`, so the loop below fills the result directly.
        double (&coefficients)[3];
    };
    const Polynomial polynomials[] = {
        { "POLE_RA", c.rightAscension },
        { "POLE_DEC", c.declination },
        { "PM", c.meridian },
    };
    for (const Polynomial& polynomial : polynomials) {
        std::vector<double> values;
        if (!poolNumbers(prefix + polynomial.item, values) || values.empty()) {
            return fail("SPICE(FRAMEDATANOTFOUND)",
                "No loaded binary PCK has data for the body " + std::to_string(body)
                    + " at that time, and no loaded text PCK gives its orientation (" + prefix + polynomial.item
                    + " is not in the kernel pool).");
        }
        // Must come before the copy, since the destination arrays hold three numbers. Fewer are
        // fine: with two values the quadratic coefficient stays zero.
        if (values.size() > 3) {
            return fail("SPICE(BADVARIABLESIZE)",
                prefix + polynomial.item + " has " + std::to_string(values.size())
                    + " coefficients; the orientation models are polynomials of at most the second degree.");
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            polynomial.coefficients[i] = values[i];
        }
    }

    const int system = systemCode(body);
    // The terms are stored under the body's own code but the angles under its system's: 301 pairs
    // BODY301_NUT_PREC_RA with BODY3_NUT_PREC_ANGLES.
    poolNumbers(prefix + "NUT_PREC_RA", c.rightAscensionTerms);
    poolNumbers(prefix + "NUT_PREC_DEC", c.declinationTerms);
    poolNumbers(prefix + "NUT_PREC_PM", c.meridianTerms);
    const std::size_t terms
        = std::max({ c.rightAscensionTerms.size(), c.declinationTerms.size(), c.meridianTerms.size() });
    if (terms > 0) {
        const std::string anglesName = "BODY" + std::to_string(system) + "_NUT_PREC_ANGLES";
        poolNumbers(anglesName, c.angles);
        // The longest series sets the need: 13 terms take at least 26 numbers. Without this check
        // link() would silently drop the terms that have no angle.
        if (c.angles.size() % 2 != 0 || c.angles.size() / 2 < terms) {
            return fail("SPICE(INSUFFICIENTANGLES)",
                "The orientation of the body " + std::to_string(body) + " has " + std::to_string(terms)
                    + " nutation-precession terms, but " + anglesName + " gives "
                    + (c.angles.size() % 2 != 0 ? "an odd number of values"
                                                : std::to_string(c.angles.size() / 2) + " angles")
                    + "; each angle needs a value and a rate.");
        }
    }

    const std::string frameName = "BODY" + std::to_string(system) + "_CONSTANTS_REF_FRAME";
    // Absence is allowed and keeps the default reference code 1; only a variable that is present
    // but unusable is an error.
    if (poolHas(frameName) && !poolInteger(frameName, c.reference)) {
        return fail("SPICE(BADFRAMESPEC)", frameName + " must hold one frame code.");
    }
    const std::string epochName = "BODY" + std::to_string(system) + "_CONSTANTS_JED_EPOCH";
    std::vector<double> epoch;
    // Without this variable the epoch stays 0, which is J2000 itself.
    if (poolNumbers(epochName, epoch)) {
        if (epoch.size() != 1 || !std::isfinite(epoch[0])) {
            return fail("SPICE(BADVARIABLESIZE)", epochName + " must hold one Julian ephemeris date.");
        }
        c.epoch = (epoch[0] - kJ2000JulianDate) * kSecondsPerDay;
    }
    // Set last, so that every early return above leaves the constants marked incomplete.
    c.complete = true;
    return c;
}

} // namespace spice
