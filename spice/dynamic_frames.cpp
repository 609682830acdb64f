/*
 * Computes the rotation from a dynamic frame to its base frame, and its rate on request, from a
 * definition in the kernel pool. link() takes the definition from a cache that is emptied when the
 * pool's generation changes; on a miss, Reader parses the pool variables and keeps the first
 * problem it meets as text. Evaluation turns a sound definition into a rotation at one epoch,
 * which link() then refers to the base frame, applying a freeze epoch or an inertial state.
 * Defining vectors may need other dynamic frames, so evaluations can nest, and a shared counter
 * bounds their depth.
 */
#include "spice/dynamic_frames.h"

#include "common/constants.h"
#include "spice/angle_units.h"
#include "spice/body_name_table.h"
#include "spice/earth_precession_nutation.h"
#include "spice/error_subsystem.h"
#include "spice/frame_table.h"
#include "spice/frame_transforms.h"
#include "spice/kernel_pool.h"
#include "spice/pool_lookup.h"
#include "spice/rotations.h"
#include "spice/spk_ephemeris.h"
#include "spice/text_utilities.h"
#include "spice/time_picture.h"

#include <Eigen/Geometry>

#include <cmath>

namespace spice {

namespace {

constexpr int kJ2000 = 1;
// The precession, nutation and obliquity models take time in Julian centuries from J2000, while et
// is in seconds; the same factor turns their rates back to per second.
constexpr double kSecondsPerCentury = 36525.0 * kSecondsPerDay;
// The step of the central differences that give the rates of velocity and near-point vectors.
constexpr double kDifferenceStep = 1.0;

using Family = DynamicFrames::Family;
using VectorKind = DynamicFrames::VectorKind;
using VectorDefinition = DynamicFrames::VectorDefinition;
using Definition = DynamicFrames::Definition;

// The number of dynamic frames being evaluated, one within another.
int g_nesting = 0;

// Counts one evaluation for as long as the object lives, so that each return path of link()
// restores the counter. Copying is disabled because a copy would decrement the counter without
// having incremented it.
struct NestingLevel {
    NestingLevel() { ++g_nesting; }
    ~NestingLevel() { --g_nesting; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

// A vector and its rate, in J2000.
struct VectorState {
    Eigen::Vector3d value;
    Eigen::Vector3d rate;
};

// The rate of u/|u|.
Eigen::Vector3d unitRate(const Eigen::Vector3d& u, const Eigen::Vector3d& rate)
{
    // Only the part of the rate orthogonal to u turns the unit vector; the part along u merely
    // changes its length. For u = (2, 0, 0) and rate (3, 4, 0) the result is (0, 4, 0) / 2 = (0,
    // 2, 0). u must not be zero.
    const double norm = u.norm();
    const Eigen::Vector3d unit = u / norm;
    return (rate - unit * unit.dot(rate)) / norm;
}

std::string describeFrame(int code)
{
    return FrameTransforms::instance().describe(code);
}

std::string describeBody(int code)
{
    std::string name;
    bool found = false;
    // Used while building error messages, so a failed or empty lookup falls back to the bare code
    // instead of failing in turn.
    if (BodyNameTable::instance().nameForCode(code, name, found) && found) {
        return name + " (" + std::to_string(code) + ")";
    }
    return "body " + std::to_string(code);
}

// The nearest point to `point` on the ellipsoid with semi-axes `radii`, for a point outside it:
// x_i = p_i r_i² / (r_i² + λ) with λ ≥ 0 the root of Σ (x_i / r_i)² = 1, by Newton's method
// from λ = 0, which approaches the root from below without overshooting (the function is convex).
Eigen::Vector3d nearestPointOnEllipsoid(const Eigen::Vector3d& point, const Eigen::Vector3d& radii)
{
    const Eigen::Vector3d squares = radii.cwiseProduct(radii);
    double lambda = 0.0;
    // For a unit sphere and a point at distance 2, the first pass has f = 3 and slope = -8, so λ
    // goes from 0 to 0.375, on its way to the root 1, where the nearest point is 2 / (1 + 1) = 1.
    // The iteration limit only guarantees an end.
    for (int iteration = 0; iteration < 100; ++iteration) {
        double f = -1.0;
        double slope = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double d = squares[i] + lambda;
            // This is x_i / r_i for the current λ, so the sum of squares less one is zero when the
            // point lies on the ellipsoid.
            const double term = point[i] * radii[i] / d;
            f += term * term;
            slope -= 2.0 * term * term / d;
        }
        const double step = f / slope;
        // f is positive below the root and the slope negative, so a useful step is negative. The
        // loop ends when rounding brings f to zero or below, when the step no longer changes λ, or
        // when the step is NaN, which the negated comparison catches.
        if (!(step < 0.0) || lambda - step == lambda) {
            break;
        }
        lambda -= step;
    }
    Eigen::Vector3d nearest;
    for (int i = 0; i < 3; ++i) {
        nearest[i] = point[i] * squares[i] / (squares[i] + lambda);
    }
    return nearest;
}

// Evaluates one sound definition at given epochs. It keeps a reference to the definition, which
// must outlive it, and knows nothing of freezing, the inertial state or, except for the Euler
// family, the base frame: link() deals with those. Rates are filled in only when withRates is set,
// so callers must not read them otherwise.
class Evaluation {
public:
    Evaluation(const Definition& definition, bool withRates)
        : m_definition(definition)
        , m_withRates(withRates)
    {
    }

    // The rotation from the frame to J2000 (two-vector and of-date families) or to its base (Euler).
    LinkStatus rotation(double et, FrameRotation& result) const
    {
        // Only the two-vector family can fail here, since it alone needs ephemerides and other
        // frames; the others are closed formulas of time and the definition.
        switch (m_definition.family) {
        case Family::TwoVector:
            return twoVector(et, result);
        case Family::Euler:
            result = euler(et);
            return LinkStatus::Linked;
        default:
            result = ofDate(et);
            return LinkStatus::Linked;
        }
    }

private:
    FrameRotation ofDate(double et) const
    {
        // One variable serves precession, obliquity and nutation, so all three are taken at the
        // same instant.
        const double t = et / kSecondsPerCentury;
        Eigen::Matrix3d precessionRate;
        const Eigen::Matrix3d precession
            = precessionMatrix(precessionAngles1976(0.0, t), m_withRates ? &precessionRate : nullptr);
        // v_date = R v_J2000.
        Eigen::Matrix3d r = precession;
        Eigen::Matrix3d rRate = precessionRate;
        // The mean equator needs precession alone. The other two families apply a second turn to
        // it: nutation for the true equator, or a turn about the x axis by the mean obliquity for
        // the ecliptic.
        if (m_definition.family != Family::MeanEquator) {
            double obliquityRate = 0.0;
            const double obliquity = meanObliquity1980(t, &obliquityRate);
            Eigen::Matrix3d turn;
            Eigen::Matrix3d turnRate;
            if (m_definition.family == Family::TrueEquator) {
                turn = nutationMatrix(obliquity, obliquityRate, nutation1980(t), m_withRates ? &turnRate : nullptr);
            } else {
                turn = axisRotation(0, obliquity);
                turnRate = obliquityRate * axisRotationDerivative(0, obliquity);
            }
            r = turn * precession;
            if (m_withRates) {
                // Product rule: both the second turn and the precession change with time.
                rRate = turnRate * precession + turn * precessionRate;
            }
        }
        FrameRotation result;
        // r takes J2000 vectors to the frame of date, while rotation() promises the opposite
        // direction; the inverse of a rotation is its transpose, and the transpose of the rate is
        // the rate of the transpose.
        result.rotation = r.transpose();
        if (m_withRates) {
            // The models differentiate by centuries, and the callers expect rates per second.
            result.rate = rRate.transpose() / kSecondsPerCentury;
        }
        return result;
    }

    FrameRotation euler(double et) const
    {
        // Seconds from the angles' own epoch, so the coefficient of power k is in radians per
        // second to the power k.
        const double dt = et - m_definition.epoch;
        Eigen::Matrix3d turns[3];
        Eigen::Matrix3d turnRates[3];
        for (int i = 0; i < 3; ++i) {
            const std::vector<double>& c = m_definition.coefficients[i];
            double angle = 0.0;
            double rate = 0.0;
            // Horner's scheme from the highest power down, with the derivative alongside.
            // Coefficients 1, 2, 3 at dt = 10 give the angle 3, 32, 321 and the rate 6, 62, which
            // stays as it is at k = 0 because the constant term has no derivative.
            for (std::size_t k = c.size(); k-- > 0;) {
                angle = angle * dt + c[k];
                if (k > 0) {
                    rate = rate * dt + static_cast<double>(k) * c[k];
                }
            }
            turns[i] = axisRotation(m_definition.axes[i], angle);
            if (m_withRates) {
                turnRates[i] = rate * axisRotationDerivative(m_definition.axes[i], angle);
            }
        }
        FrameRotation result;
        // The third turn acts on a vector first and the first turn last. The order matters because
        // rotations about different axes do not commute.
        result.rotation = turns[0] * turns[1] * turns[2];
        if (m_withRates) {
            // Product rule over three factors, each term differentiating one turn and keeping the
            // order of the product.
            result.rate = turnRates[0] * turns[1] * turns[2] + turns[0] * turnRates[1] * turns[2]
                + turns[0] * turns[1] * turnRates[2];
        }
        return result;
    }

    // The vector in J2000 at et; false after signalling an error.
    bool vectorValue(const VectorDefinition& vector, double et, Eigen::Vector3d& value) const
    {
        double state[6];
        FrameRotation toJ2000;
        switch (vector.kind) {
        case VectorKind::Velocity:
            if (!SpkEphemeris::instance().geometricState(vector.target, et, vector.frame, vector.observer, state)) {
                return false;
            }
            value = Eigen::Vector3d(state[3], state[4], state[5]);
            if (vector.frame != kJ2000) {
                // Only the components are turned into J2000 axes. No term for the spin of
                // vector.frame is added, so the vector remains the velocity that geometricState()
                // gives relative to that frame.
                if (!FrameTransforms::instance().transform(vector.frame, kJ2000, et, false, toJ2000)) {
                    return false;
                }
                value = toJ2000.rotation * value;
            }
            return true;
        case VectorKind::NearPoint: {
            // Target and observer are swapped compared with the other kinds: this asks for the
            // observer's position as seen from the target's centre, where the ellipsoid is
            // centred.
            if (!SpkEphemeris::instance().geometricState(vector.observer, et, kJ2000, vector.target, state)
                || !FrameTransforms::instance().transform(vector.bodyFrame, kJ2000, et, false, toJ2000)) {
                return false;
            }
            // The radii lie along the body-fixed axes, so the observer is brought there by the
            // transpose, which undoes the rotation to J2000.
            const Eigen::Vector3d observer = toJ2000.rotation.transpose() * Eigen::Vector3d(state[0], state[1], state[2]);
            const Eigen::Vector3d scaled = observer.cwiseQuotient(vector.radii);
            // Scaling by the radii turns the ellipsoid into a unit sphere: with radii (2, 1, 1),
            // an observer at (3, 0, 0) gives 2.25 and is outside. nearestPointOnEllipsoid() relies
            // on this check, because its iteration from λ = 0 needs a point outside.
            if (scaled.squaredNorm() <= 1.0) {
                signalError("SPICE(DEGENERATECASE)",
                    "The near point of " + describeBody(vector.target) + " seen from " + describeBody(vector.observer)
                        + ", a defining vector of " + describeFrame(m_definition.code)
                        + ", is undefined at the ephemeris epoch " + describeEpoch(et)
                        + ": the observer is on or inside the body's ellipsoid.");
                return false;
            }
            // The difference points from the observer to the surface point, in body-fixed axes
            // until the rotation takes it to J2000.
            value = toJ2000.rotation * (nearestPointOnEllipsoid(observer, vector.radii) - observer);
            return true;
        }
        // vectorState() answers the Position and Constant kinds itself, so they do not come
        // through here.
        default:
            return false;
        }
    }

    // Gives a defining vector with its rate, by the cheapest route for its kind: positions take
    // the velocity that comes with the state, constants take the rate of their frame, and the rest
    // are differenced. Without m_withRates the rate may be left unset, and twoVector() then does
    // not read it.
    bool vectorState(const VectorDefinition& vector, double et, VectorState& result) const
    {
        double state[6];
        switch (vector.kind) {
        case VectorKind::Position:
            if (!SpkEphemeris::instance().geometricState(vector.target, et, kJ2000, vector.observer, state)) {
                return false;
            }
            result.value = Eigen::Vector3d(state[0], state[1], state[2]);
            result.rate = Eigen::Vector3d(state[3], state[4], state[5]);
            return true;
        case VectorKind::Constant: {
            if (vector.frame == kJ2000) {
                result.value = vector.constant;
                // A vector fixed in J2000 does not move, whereas one fixed in another frame is
                // carried along by that frame's rotation.
                result.rate.setZero();
                return true;
            }
            FrameRotation toJ2000;
            if (!FrameTransforms::instance().transform(vector.frame, kJ2000, et, m_withRates, toJ2000)) {
                return false;
            }
            result.value = toJ2000.rotation * vector.constant;
            if (m_withRates) {
                result.rate = toJ2000.rate * vector.constant;
            }
            return true;
        }
        default: {
            if (!vectorValue(vector, et, result.value)) {
                return false;
            }
            if (m_withRates) {
                // The rate needs values one second either side of et, so the ephemeris and frame
                // data must cover et - 1 to et + 1 even though the vector itself needs only et.
                // For a component of 5 before and 9 after, the rate is 4 / 2 = 2 per second.
                Eigen::Vector3d before;
                Eigen::Vector3d after;
                if (!vectorValue(vector, et - kDifferenceStep, before)
                    || !vectorValue(vector, et + kDifferenceStep, after)) {
                    return false;
                }
                result.rate = (after - before) / (2.0 * kDifferenceStep);
            }
            return true;
        }
        }
    }

    LinkStatus twoVector(double et, FrameRotation& result) const
    {
        VectorState primary;
        VectorState secondary;
        if (!vectorState(m_definition.primary, et, primary) || !vectorState(m_definition.secondary, et, secondary)) {
            return LinkStatus::Failed;
        }
        const Eigen::Vector3d& p = primary.value;
        const Eigen::Vector3d& s = secondary.value;
        const Eigen::Vector3d normal = p.cross(s);
        // The arctangent of sine and cosine parts stays accurate near 0 and pi, where an arccosine
        // would lose digits just as the tolerance test needs them.
        const double separation = std::atan2(normal.norm(), p.dot(s));
        const double tolerance = m_definition.separationTolerance;
        // The comparison is negated so that an angle that is NaN is refused as well. The distance
        // from pi is tested too, since opposite vectors fix a plane no better than parallel ones.
        if (!(separation >= tolerance && kPi - separation >= tolerance) || p.squaredNorm() == 0.0) {
            signalError("SPICE(DEGENERATECASE)",
                "The defining vectors of the two-vector frame " + describeFrame(m_definition.code)
                    + " are too near parallel at the ephemeris epoch " + describeEpoch(et) + ": their angle is "
                    + formatDouble(separation) + " rad, within the tolerance " + formatDouble(tolerance)
                    + " rad of 0 or pi.");
            return LinkStatus::Failed;
        }
        // a along the primary vector, b along the secondary one's part orthogonal to it, n = a × b.
        const Eigen::Vector3d a = p.normalized();
        const Eigen::Vector3d n = normal.normalized();
        // For p = (1, 0, 0) and s = (1, 1, 0), n is (0, 0, 1) and b is (0, 1, 0): the part of s
        // along p is gone and the sense of the rest is kept.
        const Eigen::Vector3d b = n.cross(a);
        Eigen::Vector3d axes[3];
        Eigen::Vector3d rates[3];
        const VectorDefinition& pri = m_definition.primary;
        const VectorDefinition& sec = m_definition.secondary;
        // The axis indices 0, 1 and 2 add up to 3, so this is the one neither vector uses. It is a
        // valid index only because Reader::read() refuses definitions that tie both vectors to one
        // axis.
        const int third = 3 - pri.axis - sec.axis;
        axes[pri.axis] = pri.sign * a;
        axes[sec.axis] = sec.sign * b;
        // Taking the cross product in cyclic order keeps the frame right-handed whatever the axes
        // and signs. With the primary on Z and the secondary on X, third is 1 and Y = Z × X.
        axes[third] = axes[(third + 1) % 3].cross(axes[(third + 2) % 3]);
        if (m_withRates) {
            const Eigen::Vector3d aRate = unitRate(p, primary.rate);
            // The normal is a cross product, so its rate before normalising follows from the
            // product rule.
            const Eigen::Vector3d nRate = unitRate(normal, primary.rate.cross(s) + p.cross(secondary.rate));
            const Eigen::Vector3d bRate = nRate.cross(a) + n.cross(aRate);
            rates[pri.axis] = pri.sign * aRate;
            rates[sec.axis] = sec.sign * bRate;
            const int i = (third + 1) % 3;
            const int j = (third + 2) % 3;
            // Differentiates the cross product that gave the third axis, with the same cyclic
            // indices, so the rates stay consistent with the axes.
            rates[third] = rates[i].cross(axes[j]) + axes[i].cross(rates[j]);
        }
        for (int column = 0; column < 3; ++column) {
            // The frame's axes, expressed in J2000, are the columns of the matrix that takes frame
            // coordinates to J2000.
            result.rotation.col(column) = axes[column];
            if (m_withRates) {
                result.rate.col(column) = rates[column];
            }
        }
        return LinkStatus::Linked;
    }

    const Definition& m_definition;
    bool m_withRates;
};

// Reading definitions.

struct Reader {
    // Parses one frame's definition from the kernel pool into a Definition it does not own. Each
    // helper returns false after recording the problem in that definition, so callers chain them
    // with || and stop at the first one; nothing is signalled here, and link() later hands the
    // text on.
    const FrameInfo& frame;
    Definition& definition;

    // For a frame of code 1400 the item PRI_AXIS is looked up as FRAME_1400_PRI_AXIS.
    std::string variable(const std::string& item) const { return "FRAME_" + std::to_string(frame.code) + "_" + item; }

    bool fail(const char* shortMessage, const std::string& reason)
    {
        definition.shortMessage = shortMessage;
        definition.problem = "The definition of the dynamic frame " + frame.name + " (code "
            + std::to_string(frame.code) + ") " + reason;
        // Returning false here lets a caller record a problem and give up in one statement.
        return false;
    }
    bool missing(const std::string& item, const std::string& what)
    {
        return fail("SPICE(INCOMPLETEFRAME)", "needs " + variable(item) + " to hold " + what + ".");
    }

    bool string(const std::string& item, const std::string& what, std::string& value)
    {
        if (!poolString(variable(item), value)) {
            return missing(item, what);
        }
        // Upper case makes keywords match the literals below however the kernel writes them. Names
        // of frames and bodies do not pass through here but go to their tables as they stand.
        value = toUpper(value);
        return true;
    }

    bool number(const std::string& item, const std::string& what, double& value)
    {
        std::vector<double> values;
        // One finite number exactly: a list is refused rather than cut to its first element, and
        // later code need not test for NaN or infinity.
        if (!poolNumbers(variable(item), values) || values.size() != 1 || !std::isfinite(values[0])) {
            return missing(item, what);
        }
        value = values[0];
        return true;
    }

    bool frameCode(const std::string& item, int& code)
    {
        std::string name;
        if (!poolString(variable(item), name)) {
            return missing(item, "one string, the name of a frame");
        }
        if (!FrameTable::instance().codeForName(name, code)) {
            return fail("SPICE(UNKNOWNFRAME)", "names '" + name + "' in " + variable(item) + ", which is not a known frame.");
        }
        // Catches a frame that names itself directly. A loop through other frames is not visible
        // here and is stopped by the nesting limit in link().
        if (code == frame.code) {
            return fail("SPICE(SELFREFERENCE)", "refers to the frame itself in " + variable(item) + ".");
        }
        return true;
    }

    bool body(const std::string& item, int& code)
    {
        // A number is taken as the body's code; a name is looked up only when the variable does
        // not hold an integer.
        if (poolInteger(variable(item), code)) {
            return true;
        }
        std::string name;
        bool found = false;
        if (!poolString(variable(item), name)) {
            return missing(item, "one body name or code");
        }
        if (!BodyNameTable::instance().codeForName(name, code, found) || !found) {
            return fail("SPICE(IDCODENOTFOUND)", "names the body '" + name + "' in " + variable(item)
                    + ", which is not a known body.");
        }
        return true;
    }

    bool abcorr(const std::string& item, bool required)
    {
        std::string correction;
        if (!poolHas(variable(item))) {
            // Vectors between bodies must state their correction, while constant vectors may omit
            // it. An absent item then counts as 'NONE'.
            return required ? missing(item, "the aberration correction, 'NONE'") : true;
        }
        if (!string(item, "one string, the aberration correction", correction)) {
            return false;
        }
        std::string compact;
        for (char c : correction) {
            if (c != ' ') {
                compact += c;
            }
        }
        // Any other correction is refused instead of being ignored, because it would quietly yield
        // a different frame.
        if (compact != "NONE") {
            return fail("SPICE(NOTSUPPORTED)",
                "asks in " + variable(item) + " for the aberration correction '" + correction
                    + "'; this program computes only geometric vectors ('NONE').");
        }
        return true;
    }

    bool axis(const std::string& item, int& index, double& sign)
    {
        std::string label;
        if (!string(item, "one of the axis labels 'X', 'Y', 'Z', '-X', '-Y', '-Z'", label)) {
            return false;
        }
        std::string compact;
        for (char c : label) {
            if (c != ' ') {
                compact += c;
            }
        }
        sign = 1.0;
        // One leading sign is taken off and the rest must be a single letter: '- Z' gives the sign
        // -1 and the index 2, while '--X' and a lone '+' are refused.
        if (!compact.empty() && (compact[0] == '-' || compact[0] == '+')) {
            sign = compact[0] == '-' ? -1.0 : 1.0;
            compact.erase(0, 1);
        }
        if (compact != "X" && compact != "Y" && compact != "Z") {
            return fail("SPICE(BADAXIS)",
                "gives the axis '" + label + "' in " + variable(item) + "; the axes are X, Y, Z, -X, -Y and -Z.");
        }
        index = compact[0] - 'X';
        return true;
    }

    bool angleUnit(const std::string& item, double& radians)
    {
        std::string units;
        if (!string(item, "one string, an angle unit", units)) {
            return false;
        }
        if (!radiansPerAngleUnit(units, radians)) {
            return fail("SPICE(BADFRAMESPEC)",
                "gives the angle unit '" + units + "' in " + variable(item) + "; the units are " + kAngleUnitNames + ".");
        }
        return true;
    }

    bool direction(const std::string& prefix, double longitudeOrRa, double latitudeOrDec, Eigen::Vector3d& result)
    {
        double radians = 0.0;
        if (!angleUnit(prefix + "UNITS", radians)) {
            return false;
        }
        const double lon = longitudeOrRa * radians;
        const double lat = latitudeOrDec * radians;
        // Longitude and latitude, or right ascension and declination, give a unit vector by the
        // same formula: 90 degrees and 0 degrees give (0, 1, 0) up to rounding.
        result = Eigen::Vector3d(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
        return true;
    }

    // Reads the primary or secondary vector, told apart by the prefix 'PRI_' or 'SEC_' in the
    // variable names. The kind is read before its parameters because it decides which ones must
    // exist; only the fields of that kind are filled in, and Evaluation reads no others.
    bool vector(const std::string& prefix, VectorDefinition& vector)
    {
        if (!axis(prefix + "AXIS", vector.axis, vector.sign)) {
            return false;
        }
        std::string kind;
        if (!string(prefix + "VECTOR_DEF", "one string, the kind of vector", kind)) {
            return false;
        }
        if (kind == "OBSERVER_TARGET_POSITION" || kind == "OBSERVER_TARGET_VELOCITY" || kind == "TARGET_NEAR_POINT") {
            vector.kind = kind == "OBSERVER_TARGET_POSITION" ? VectorKind::Position
                : kind == "OBSERVER_TARGET_VELOCITY"         ? VectorKind::Velocity
                                                             : VectorKind::NearPoint;
            if (!body(prefix + "OBSERVER", vector.observer) || !body(prefix + "TARGET", vector.target)
                || !abcorr(prefix + "ABCORR", true)) {
                return false;
            }
            // Compared as codes, after names are resolved, so one body given once by name and once
            // by code is caught too. The vector would have zero length.
            if (vector.observer == vector.target) {
                return fail("SPICE(DEGENERATECASE)",
                    "gives the same body as observer and target of its " + prefix.substr(0, 3) + " vector.");
            }
            // A velocity depends on the frame it is measured in, so the frame is required here; a
            // position is taken directly in J2000.
            if (vector.kind == VectorKind::Velocity && !frameCode(prefix + "FRAME", vector.frame)) {
                return false;
            }
            if (vector.kind == VectorKind::NearPoint && !nearPointBody(vector)) {
                return false;
            }
            return true;
        }
        if (kind != "CONSTANT") {
            return fail("SPICE(NOTSUPPORTED)",
                "defines a vector as '" + kind + "' in " + variable(prefix + "VECTOR_DEF")
                    + "; the kinds are OBSERVER_TARGET_POSITION, OBSERVER_TARGET_VELOCITY, TARGET_NEAR_POINT and "
                      "CONSTANT.");
        }
        vector.kind = VectorKind::Constant;
        std::string spec;
        if (!frameCode(prefix + "FRAME", vector.frame) || !abcorr(prefix + "ABCORR", false)
            || !string(prefix + "SPEC", "one string, 'RECTANGULAR', 'LATITUDINAL' or 'RA/DEC'", spec)) {
            return false;
        }
        if (spec == "RECTANGULAR") {
            std::vector<double> values;
            if (!poolNumbers(variable(prefix + "VECTOR"), values) || values.size() != 3) {
                return missing(prefix + "VECTOR", "the three components of the vector");
            }
            vector.constant = Eigen::Vector3d(values[0], values[1], values[2]);
        } else if (spec == "LATITUDINAL" || spec == "RA/DEC") {
            const bool latitudinal = spec == "LATITUDINAL";
            double first = 0.0;
            double second = 0.0;
            if (!number(prefix + (latitudinal ? "LONGITUDE" : "RA"), "one number, an angle", first)
                || !number(prefix + (latitudinal ? "LATITUDE" : "DEC"), "one number, an angle", second)
                || !direction(prefix, first, second, vector.constant)) {
                return false;
            }
        } else {
            return fail("SPICE(NOTSUPPORTED)",
                "gives the coordinates '" + spec + "' in " + variable(prefix + "SPEC")
                    + "; they are 'RECTANGULAR', 'LATITUDINAL' and 'RA/DEC'.");
        }
        // Components read as 'RECTANGULAR' have not been checked for finiteness until now. A zero
        // vector has no direction and could not fix an axis.
        if (!vector.constant.allFinite() || vector.constant.squaredNorm() == 0.0) {
            return fail("SPICE(ZEROVECTOR)", "gives a zero or non-finite constant " + prefix.substr(0, 3) + " vector.");
        }
        return true;
    }

    // The target's radii and its body-fixed frame (OBJECT_<code>_FRAME, or the built-in IAU frame of the body).
    bool nearPointBody(VectorDefinition& vector)
    {
        std::vector<double> radii;
        const std::string radiiName = "BODY" + std::to_string(vector.target) + "_RADII";
        // The negated comparison refuses NaN as well as zero and negative radii, and the sum is
        // finite only if all three are. Later code divides by them.
        if (!poolNumbers(radiiName, radii) || radii.size() != 3 || !(radii[0] > 0.0 && radii[1] > 0.0 && radii[2] > 0.0)
            || !std::isfinite(radii[0] + radii[1] + radii[2])) {
            return fail("SPICE(MISSINGDATA)",
                "uses the near point of " + describeBody(vector.target) + ", whose radii (" + radiiName
                    + ", three positive numbers) are not in the kernel pool.");
        }
        vector.radii = Eigen::Vector3d(radii[0], radii[1], radii[2]);
        const FrameTable& table = FrameTable::instance();
        std::string frameName;
        const std::string objectFrame = "OBJECT_" + std::to_string(vector.target) + "_FRAME";
        // An explicit assignment in the pool comes first, as a code or as a name, and overrides
        // the built-in frame searched for below.
        if (poolInteger(objectFrame, vector.bodyFrame)) {
            return true;
        }
        if (poolString(objectFrame, frameName) && table.codeForName(frameName, vector.bodyFrame)) {
            return true;
        }
        MissingLink ignored;
        for (int code : table.builtInFrames(FrameTable::kPck)) {
            const FrameInfo* info = table.lookUp(code, ignored);
            // The class ID of a built-in PCK frame is matched against the body's code; the first
            // match is used.
            if (info != nullptr && info->classId == vector.target) {
                vector.bodyFrame = code;
                return true;
            }
        }
        return fail("SPICE(MISSINGDATA)",
            "uses the near point of " + describeBody(vector.target) + ", which has no body-fixed frame (" + objectFrame
                + ").");
    }

    bool rotationStateOrFreeze(bool required)
    {
        const bool hasState = poolHas(variable("ROTATION_STATE"));
        const bool hasFreeze = poolHas(variable("FREEZE_EPOCH"));
        // The two items contradict each other, so link() never has to combine freezing with an
        // inertial state.
        if (hasState && hasFreeze) {
            return fail("SPICE(BADFRAMESPEC)",
                "gives both a rotation state (" + variable("ROTATION_STATE") + ") and a freeze epoch ("
                    + variable("FREEZE_EPOCH") + "); a frozen frame has no rotation state.");
        }
        if (hasFreeze) {
            definition.frozen = true;
            return number("FREEZE_EPOCH", "one date, the epoch (TDB) at which the frame is frozen",
                definition.freezeEpoch);
        }
        if (hasState) {
            std::string state;
            if (!string("ROTATION_STATE", "one string, 'ROTATING' or 'INERTIAL'", state)) {
                return false;
            }
            if (state != "ROTATING" && state != "INERTIAL") {
                return fail("SPICE(BADFRAMESPEC)",
                    "gives the rotation state '" + state + "'; the states are 'ROTATING' and 'INERTIAL'.");
            }
            definition.inertial = state == "INERTIAL";
            return true;
        }
        // An optional item that is absent passes. A required one goes through missing(), which
        // records the problem and returns false.
        return !required
            || missing("ROTATION_STATE", "the rotation state ('ROTATING' or 'INERTIAL'), or "
                    + variable("FREEZE_EPOCH") + " a freeze epoch");
    }

    bool model(const char* item, const char* expected)
    {
        std::string value;
        if (!string(item, std::string("one string, '") + expected + "'", value)) {
            return false;
        }
        if (value != expected) {
            return fail("SPICE(NOTSUPPORTED)",
                "asks in " + variable(item) + " for the model '" + value + "'; the model this program has is '"
                    + expected + "'.");
        }
        return true;
    }

    bool read()
    {
        // Set before any check, so that even a definition that turns out unsound can be named.
        definition.code = frame.code;
        definition.name = frame.name;
        if (frame.classId != frame.code) {
            const std::string other = FrameTable::instance().nameForCode(frame.classId);
            return fail("SPICE(BADFRAMESPEC)",
                "gives the class ID " + std::to_string(frame.classId)
                    + (other.empty() ? std::string() : ", the code of the frame " + other)
                    + "; a dynamic frame's class ID is its own frame code.");
        }
        std::string style;
        if (!string("DEF_STYLE", "one string, 'PARAMETERIZED'", style)) {
            return false;
        }
        if (style != "PARAMETERIZED") {
            return fail("SPICE(NOTSUPPORTED)",
                "has the definition style '" + style + "'; this program computes 'PARAMETERIZED' dynamic frames.");
        }
        if (!frameCode("RELATIVE", definition.base)) {
            return false;
        }
        MissingLink ignored;
        const FrameInfo* base = FrameTable::instance().lookUp(definition.base, ignored);
        // Remembered for link(), which can then zero the rate of an inertial frame without working
        // out the base frame's own rate.
        definition.baseInertial = base != nullptr && base->frameClass == FrameTable::kInertial;
        std::string family;
        if (!string("FAMILY", "one string, the frame family", family)) {
            return false;
        }
        if (family == "TWO-VECTOR") {
            definition.family = Family::TwoVector;
            if (!rotationStateOrFreeze(false) || !vector("PRI_", definition.primary)
                || !vector("SEC_", definition.secondary)) {
                return false;
            }
            // The sign does not count: X and -X are the same axis. Without this check the third
            // axis index in twoVector() would leave the range 0 to 2, for example 3 for two
            // vectors on X.
            if (definition.primary.axis == definition.secondary.axis) {
                return fail("SPICE(BADAXIS)", "ties both its vectors to the same axis.");
            }
            if (poolHas(variable("ANGLE_SEP_TOL"))) {
                if (!number("ANGLE_SEP_TOL", "one number, the tolerance in radians", definition.separationTolerance)) {
                    return false;
                }
                // number() has already refused NaN and infinity, so only negative values remain.
                // When the variable is absent the default tolerance stands.
                if (!(definition.separationTolerance >= 0.0)) {
                    return fail("SPICE(BADFRAMESPEC)", "gives a negative angle tolerance in " + variable("ANGLE_SEP_TOL") + ".");
                }
            }
            return true;
        }
        if (family == "MEAN_EQUATOR_AND_EQUINOX_OF_DATE" || family == "TRUE_EQUATOR_AND_EQUINOX_OF_DATE"
            || family == "MEAN_ECLIPTIC_AND_EQUINOX_OF_DATE") {
            definition.family = family == "TRUE_EQUATOR_AND_EQUINOX_OF_DATE" ? Family::TrueEquator
                : family == "MEAN_ECLIPTIC_AND_EQUINOX_OF_DATE"                 ? Family::MeanEcliptic
                                                                                : Family::MeanEquator;
            // Each family names only the models it uses: precession for all three, nutation for
            // the true equator, obliquity for the ecliptic.
            if (!model("PREC_MODEL", "EARTH_IAU_1976")
                || (definition.family == Family::TrueEquator && !model("NUT_MODEL", "EARTH_IAU_1980"))
                || (definition.family == Family::MeanEcliptic && !model("OBLIQ_MODEL", "EARTH_IAU_1980"))) {
                return false;
            }
            // Unlike the other families, these must say whether they rotate, are inertial or are
            // frozen; silence is an error.
            return rotationStateOrFreeze(true);
        }
        if (family == "EULER") {
            definition.family = Family::Euler;
            std::vector<double> axes;
            double radians = 0.0;
            if (!rotationStateOrFreeze(false) || !number("EPOCH", "one date or number, the angles' epoch (TDB)", definition.epoch)
                || !angleUnit("UNITS", radians)) {
                return false;
            }
            if (!poolNumbers(variable("AXES"), axes) || axes.size() != 3) {
                return missing("AXES", "the three axes (1, 2 or 3) of its rotations");
            }
            for (int i = 0; i < 3; ++i) {
                const double value = axes[static_cast<std::size_t>(i)];
                // Compared as doubles before the cast, so 1.5 is refused rather than cut to 1. The
                // pool counts axes from 1 and axisRotation() is given them from 0.
                if (value != 1.0 && value != 2.0 && value != 3.0) {
                    return fail("SPICE(BADAXIS)",
                        "names the axis " + formatDouble(value) + " in " + variable("AXES") + "; the axes are 1, 2 and 3.");
                }
                definition.axes[i] = static_cast<int>(value) - 1;
            }
            // Two neighbouring turns about one axis would merge into a single turn. The first and
            // third may be equal, as in the sequence 3, 1, 3.
            if (definition.axes[1] == definition.axes[0] || definition.axes[1] == definition.axes[2]) {
                return fail("SPICE(BADAXIS)",
                    "turns twice in a row about one axis in " + variable("AXES")
                        + "; the middle axis must differ from the first and the third.");
            }
            for (int i = 0; i < 3; ++i) {
                const std::string item = "ANGLE_" + std::to_string(i + 1) + "_COEFFS";
                std::vector<double>& coefficients = definition.coefficients[i];
                if (!poolNumbers(variable(item), coefficients) || coefficients.empty()) {
                    return missing(item, "the coefficients of the angle's polynomial");
                }
                for (double& c : coefficients) {
                    if (!std::isfinite(c)) {
                        return fail("SPICE(BADFRAMESPEC)", "gives a coefficient that is not finite in " + variable(item) + ".");
                    }
                    // Converted once while reading, so euler() works in radians. The powers of
                    // time need no conversion, since dt is in seconds.
                    c *= radians;
                }
            }
            return true;
        }
        return fail("SPICE(NOTSUPPORTED)",
            "is of the family '" + family
                + "'; the families are TWO-VECTOR, MEAN_EQUATOR_AND_EQUINOX_OF_DATE, "
                  "TRUE_EQUATOR_AND_EQUINOX_OF_DATE, MEAN_ECLIPTIC_AND_EQUINOX_OF_DATE and EULER.");
    }
};

} // namespace

DynamicFrames& DynamicFrames::instance()
{
    // Never deleted, so the object remains usable while other static objects are being destroyed.
    static DynamicFrames* const frames = new DynamicFrames;
    return *frames;
}

Definition DynamicFrames::read(const FrameInfo& frame)
{
    Definition definition;
    Reader reader { frame, definition };
    // A failed reading still returns a definition, with sound false and the problem described.
    definition.sound = reader.read();
    return definition;
}

// Returns the cached definition, reading it on first use. Unsound definitions are cached too, so a
// broken one is not parsed again until the pool changes. The reference is good until a call that
// sees a new pool generation clears the cache; link() holds it across nested evaluations, so the
// pool must not change while a frame is being evaluated.
const Definition& DynamicFrames::definition(const FrameInfo& frame)
{
    const std::uint64_t generation = KernelPool::instance().generation();
    if (generation != m_poolGeneration) {
        m_definitions.clear();
        m_poolGeneration = generation;
    }
    auto found = m_definitions.find(frame.code);
    if (found == m_definitions.end()) {
        found = m_definitions.emplace(frame.code, read(frame)).first;
    }
    return found->second;
}

LinkStatus DynamicFrames::link(
    const FrameInfo& frame, double et, bool withRates, FrameLink& link, MissingLink& missing)
{
    const Definition& d = definition(frame);
    // A bad definition is handed back through missing without signalling an error, unlike the
    // Failed results below, which follow a signalled one.
    if (!d.sound) {
        missing = { d.shortMessage, d.problem };
        return LinkStatus::Missing;
    }
    // Definitions can refer to each other in a circle, which no single definition reveals. The
    // test precedes the NestingLevel object, so a refused call leaves the counter untouched.
    if (g_nesting >= kMaxNesting) {
        signalError("SPICE(RECURSIONTOODEEP)",
            "The dynamic frame " + describeFrame(d.code) + " is needed at the ephemeris epoch " + describeEpoch(et)
                + " within the evaluation of " + std::to_string(g_nesting)
                + " other dynamic frames, deeper than frames may nest; the definitions may refer back to themselves.");
        return LinkStatus::Failed;
    }
    const NestingLevel level;
    const double at = d.frozen ? d.freezeEpoch : et;
    // A frozen frame keeps the orientation of its freeze epoch, so no rates are computed for it
    // and the zero rate is filled in below.
    const bool rates = withRates && !d.frozen;
    const Evaluation evaluation(d, rates);
    FrameRotation toBase;
    const LinkStatus status = evaluation.rotation(at, toBase);
    if (status != LinkStatus::Linked) {
        return status;
    }
    const FrameTransforms& transforms = FrameTransforms::instance();
    // Euler angles already lead to the base frame, and a J2000 base needs no further step.
    if (d.family != Family::Euler && d.base != kJ2000) {
        // The rotation found is to J2000: the base frame's axes come from J2000's.
        FrameRotation fromJ2000;
        if (!transforms.transform(kJ2000, d.base, at, rates, fromJ2000)) {
            return LinkStatus::Failed;
        }
        // Frame to J2000, then J2000 to base, both taken at the same epoch, so a frozen frame is
        // frozen relative to its base.
        toBase = compose(fromJ2000, toBase, rates);
    }
    if (withRates && !rates) {
        toBase.rate.setZero();
    }
    if (withRates && d.inertial) {
        // No rate relative to inertial frames: d(B R)/dt = 0 for B the base frame's rotation to J2000.
        if (d.baseInertial) {
            toBase.rate.setZero();
        } else {
            FrameRotation baseToJ2000;
            if (!transforms.transform(d.base, kJ2000, et, true, baseToJ2000)) {
                return LinkStatus::Failed;
            }
            // Setting the rate of B R to zero gives B' R + B R' = 0, hence R' = -Bᵀ B' R: the
            // frame must turn against its base to stand still in J2000. Using et here is
            // consistent with the rotation because an inertial frame is never frozen.
            toBase.rate = -baseToJ2000.rotation.transpose() * baseToJ2000.rate * toBase.rotation;
        }
    }
    link.parent = d.base;
    link.toParent = toBase;
    return LinkStatus::Linked;
}

} // namespace spice
