/*
 * Turns the kernel pool variables of one instrument into a FieldOfView. readFieldOfView takes the
 * frame, shape and boresight, then the class variable picks the path: readCorners copies stored
 * boundary vectors, while readAngles constructs them from a reference vector and half angles. Both
 * paths share FieldOfViewReader, which builds variable names and reports failures, and
 * requiredBoundCount, which ties each shape to its number of vectors. The steps run in a fixed
 * order, and the first failure signals an error and ends the read, leaving whatever was already
 * stored in the result.
 */
#include "spice/field_of_view.h"

#include "common/constants.h"
#include "spice/error_subsystem.h"
#include "spice/kernel_pool.h"
#include "spice/text_utilities.h"

#include <cmath>

namespace spice {

namespace {

using Vector = std::array<double, 3>;

// Half angles of a rectangle must have cosines above this, or its corners lie at infinity.
constexpr double kMinimumCosine = 1e-10;

double dot(const Vector& a, const Vector& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The order of the operands sets the sign: swapping them would flip the direction of the result.
Vector cross(const Vector& a, const Vector& b)
{
    return { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] };
}

Vector scaled(const Vector& v, double s)
{
    return { v[0] * s, v[1] * s, v[2] * s };
}

Vector sum(const Vector& a, const Vector& b)
{
    return { a[0] + b[0], a[1] + b[1], a[2] + b[2] };
}

// Divides by the length, so the vector must not be zero. Before calling it, readFieldOfView checks
// the boresight and readAngles checks the part of the reference across it; a rectangle corner has
// a component of 1 along the boresight.
Vector unit(const Vector& v)
{
    return scaled(v, 1.0 / std::sqrt(dot(v, v)));
}

// Radians per unit for the angle units the toolkit converts.
bool radiansPerUnit(const std::string& unitName, double& factor)
{
    // Each factor multiplies a value in that unit to give radians. The last three measure angle as
    // time, with 24 hours to a full turn, so one HOURANGLE is 15 degrees.
    static const struct {
        const char* name;
        double factor;
    } units[] = {
        { "RADIANS", 1.0 },
        { "DEGREES", kRadiansPerDegree },
        { "ARCMINUTES", kRadiansPerDegree / 60.0 },
        { "ARCSECONDS", kRadiansPerDegree / 3600.0 },
        { "HOURANGLE", kPi / 12.0 },
        { "MINUTEANGLE", kPi / 12.0 / 60.0 },
        { "SECONDANGLE", kPi / 12.0 / 3600.0 },
    };
    // Case and surrounding blanks in the kernel's text do not matter; an unknown unit leaves
    // factor untouched.
    const std::string key = toUpper(trim(unitName));
    for (const auto& unitEntry : units) {
        if (key == unitEntry.name) {
            factor = unitEntry.factor;
            return true;
        }
    }
    return false;
}

// Looks up the variables of one instrument and signals an error when they are unusable. For
// instrument -12 the prefix is "INS-12_", so the suffix FOV_SHAPE names INS-12_FOV_SHAPE.
class FieldOfViewReader {
public:
    explicit FieldOfViewReader(int instrument)
        : m_prefix("INS" + std::to_string(instrument) + "_")
    {
    }

    const PoolValues* find(const char* suffix) const { return KernelPool::instance().find(m_prefix + suffix); }
    std::string name(const char* suffix) const { return m_prefix + suffix; }

    // Always returns false, so a caller can signal and leave in one statement. Under the ABORT and
    // DEFAULT actions the signal ends the program and control does not come back.
    bool fail(const char* shortMessage, const std::string& text) const
    {
        signalError(shortMessage, text);
        return false;
    }

    // Takes the first string and ignores further ones. An undefined variable, a numeric one and an
    // empty one all signal the same short message; just the long text tells them apart.
    bool readString(const char* suffix, const char* missingMessage, const char* what, std::string& value) const
    {
        const PoolValues* values = find(suffix);
        if (values == nullptr || values->numeric || values->strings.empty()) {
            return fail(missingMessage,
                "The kernel pool holds no " + std::string(what) + " of the instrument: the string variable "
                    + name(suffix) + " is " + (values ? "not a string." : "not defined."));
        }
        value = values->strings[0];
        return true;
    }

    // Unlike readString, it separates two failures: missingMessage for an undefined variable, and
    // badMessage for one that exists but is not exactly three numbers.
    bool readVector(
        const char* suffix, const char* missingMessage, const char* badMessage, const char* what, Vector& value) const
    {
        const PoolValues* values = find(suffix);
        if (values == nullptr) {
            return fail(missingMessage,
                "The kernel pool holds no " + std::string(what) + " of the instrument: the variable " + name(suffix)
                    + " is not defined.");
        }
        if (!values->numeric || values->numbers.size() != 3) {
            return fail(badMessage,
                "The " + std::string(what) + " of the instrument, " + name(suffix) + ", has "
                    + std::to_string(values->size()) + (values->numeric ? " numbers" : " strings")
                    + "; it must be a vector of three numbers.");
        }
        value = { values->numbers[0], values->numbers[1], values->numbers[2] };
        return true;
    }

    // Takes the first number and multiplies it by factor, so the angle comes out in radians when
    // factor came from radiansPerUnit.
    bool readAngle(const char* suffix, const char* missingMessage, const char* what, double factor, double& angle) const
    {
        const PoolValues* values = find(suffix);
        if (values == nullptr || !values->numeric || values->numbers.empty()) {
            return fail(missingMessage,
                "The kernel pool holds no " + std::string(what) + " of the instrument: the numeric variable "
                    + name(suffix) + " is " + (values ? "not a number." : "not defined."));
        }
        angle = values->numbers[0] * factor;
        return true;
    }

private:
    std::string m_prefix;
};

// The final 3 is for POLYGON, where it is a minimum and not an exact count; the shape must already
// be upper case and validated, since any other text would also give 3.
std::size_t requiredBoundCount(const std::string& shape)
{
    return shape == "CIRCLE" ? 1 : shape == "ELLIPSE" ? 2 : shape == "RECTANGLE" ? 4 : 3;
}

bool readCorners(const FieldOfViewReader& reader, int room, FieldOfView& fov)
{
    // FOV_BOUNDARY_CORNERS wins when both variables exist. suffix follows the one chosen, so that
    // later messages name the variable actually read.
    const char* suffix = "FOV_BOUNDARY_CORNERS";
    const PoolValues* values = reader.find(suffix);
    if (values == nullptr) {
        suffix = "FOV_BOUNDARY";
        values = reader.find(suffix);
    }
    if (values == nullptr) {
        return reader.fail("SPICE(BOUNDARYMISSING)",
            "The kernel pool holds no boundary of the instrument's field of view: neither "
                + reader.name("FOV_BOUNDARY_CORNERS") + " nor " + reader.name("FOV_BOUNDARY") + " is defined.");
    }
    // Seven numbers leave a remainder of 1 and are refused here. An empty list passes this test
    // but gives a count of 0, which the shape check below refuses.
    if (!values->numeric || values->numbers.size() % 3 != 0) {
        return reader.fail("SPICE(BADBOUNDARY)",
            "The boundary " + reader.name(suffix) + " has " + std::to_string(values->size())
                + (values->numeric ? " numbers" : " strings") + "; it must hold vectors of three numbers.");
    }
    const std::size_t count = values->numbers.size() / 3;
    // A negative room is taken as 0 before the cast; converted directly to an unsigned type it
    // would become huge and let any count through.
    if (count > static_cast<std::size_t>(room < 0 ? 0 : room)) {
        return reader.fail("SPICE(BOUNDARYTOOBIG)",
            "The boundary " + reader.name(suffix) + " has " + std::to_string(count) + " vectors; there is room for "
                + std::to_string(room) + ".");
    }
    const std::size_t required = requiredBoundCount(fov.shape);
    // A polygon may have more than the three vectors required, while the other shapes need their
    // exact number: a RECTANGLE with 5 fails and a POLYGON with 5 passes.
    if (fov.shape == "POLYGON" ? count < required : count != required) {
        return reader.fail("SPICE(BADBOUNDARY)",
            "The " + fov.shape + " field of view of " + reader.name(suffix) + " has " + std::to_string(count)
                + " boundary vectors; it needs " + (fov.shape == "POLYGON" ? "at least " : "")
                + std::to_string(required) + ".");
    }
    // Vectors are copied as the kernel gives them, without scaling to unit length, unlike those
    // built by readAngles.
    for (std::size_t i = 0; i < count; ++i) {
        fov.bounds.push_back({ values->numbers[3 * i], values->numbers[3 * i + 1], values->numbers[3 * i + 2] });
    }
    return true;
}

// Needs a non-zero boresight, which readFieldOfView checks first. All inputs and the room are
// checked before any bound is added, except that the angle limit for rectangles is tested after
// the circle and ellipse branch has returned.
bool readAngles(const FieldOfViewReader& reader, int room, FieldOfView& fov)
{
    if (fov.shape == "POLYGON") {
        return reader.fail("SPICE(SHAPENOTSUPPORTED)",
            "The field of view " + reader.name("FOV_SHAPE") + " is a POLYGON given by ANGLES; "
                + "only circles, ellipses and rectangles can be given by angles.");
    }
    Vector reference;
    if (!reader.readVector(
            "FOV_REF_VECTOR", "SPICE(REFVECTORMISSING)", "SPICE(BADREFVECTORSPEC)", "reference vector", reference)) {
        return false;
    }
    const Vector boresight = unit(fov.boresight);
    // Removes the part of the reference along the boresight. With boresight (0, 0, 1) and
    // reference (1, 0, 1) the dot product is 1 and (1, 0, 0) is left.
    const Vector across = sum(reference, scaled(boresight, -dot(reference, boresight)));
    // The limit is relative to the reference's own length, so its scale does not matter. Writing
    // the test as a negated "greater than" also refuses a zero reference and NaN, for which the
    // comparison is false.
    if (!(std::sqrt(dot(across, across)) > 1e-12 * std::sqrt(dot(reference, reference)))) {
        return reader.fail("SPICE(BADREFVECTORSPEC)",
            "The reference vector " + reader.name("FOV_REF_VECTOR") + " is zero or parallel to the boresight.");
    }
    const PoolValues* units = reader.find("FOV_ANGLE_UNITS");
    double factor = 1.0;
    if (units == nullptr || units->numeric || units->strings.empty()) {
        return reader.fail("SPICE(UNITSMISSING)",
            "The kernel pool holds no angle units of the instrument's field of view: the string variable "
                + reader.name("FOV_ANGLE_UNITS") + " is " + (units ? "not a string." : "not defined."));
    }
    if (!radiansPerUnit(units->strings[0], factor)) {
        return reader.fail("SPICE(UNITSNOTREC)",
            "The angle unit '" + units->strings[0] + "' of " + reader.name("FOV_ANGLE_UNITS")
                + " is not one of RADIANS, DEGREES, ARCMINUTES, ARCSECONDS, HOURANGLE, MINUTEANGLE and SECONDANGLE.");
    }
    double referenceAngle = 0.0;
    if (!reader.readAngle("FOV_REF_ANGLE", "SPICE(REFANGLEMISSING)", "reference angle", factor, referenceAngle)) {
        return false;
    }
    double crossAngle = 0.0;
    // A circle is described by the reference angle alone, so its cross angle is neither read nor
    // required.
    if (fov.shape != "CIRCLE"
        && !reader.readAngle("FOV_CROSS_ANGLE", "SPICE(CROSSANGLEMISSING)", "cross angle", factor, crossAngle)) {
        return false;
    }
    const std::size_t count = requiredBoundCount(fov.shape);
    if (count > static_cast<std::size_t>(room < 0 ? 0 : room)) {
        return reader.fail("SPICE(BOUNDARYTOOBIG)",
            "The " + fov.shape + " field of view has " + std::to_string(count) + " boundary vectors; there is room for "
                + std::to_string(room) + ".");
    }

    // Unit vectors across the boresight: r in the reference plane, c = b × r.
    const Vector r = unit(across);
    // Boresight and r are perpendicular unit vectors, so c already has unit length. For boresight
    // (0, 0, 1) and r (1, 0, 0) it is (0, 1, 0).
    const Vector c = cross(boresight, r);
    if (fov.shape == "CIRCLE" || fov.shape == "ELLIPSE") {
        // Tilts the boresight towards r by the reference angle; the result has unit length. At 30
        // degrees it is about 0.866 of the boresight plus 0.5 of r. An ellipse adds the end of its
        // other semi-axis in the same way, towards c.
        fov.bounds.push_back(sum(scaled(boresight, std::cos(referenceAngle)), scaled(r, std::sin(referenceAngle))));
        if (fov.shape == "ELLIPSE") {
            fov.bounds.push_back(sum(scaled(boresight, std::cos(crossAngle)), scaled(c, std::sin(crossAngle))));
        }
        return true;
    }
    // Corners are built with tangents, which grow without limit near 90 degrees; the cosine
    // computed there is around 1e-16 and fails. NaN fails too, because the comparison is negated.
    if (!(std::cos(referenceAngle) > kMinimumCosine && std::cos(crossAngle) > kMinimumCosine)) {
        return reader.fail("SPICE(BADBOUNDARY)",
            "The half angles of the RECTANGLE field of view (" + reader.name("FOV_REF_ANGLE") + ", "
                + reader.name("FOV_CROSS_ANGLE") + ") must be less than 90 degrees.");
    }
    // Corners in the order (+r, +c), (-r, +c), (-r, -c), (+r, -c).
    const double tanReference = std::tan(referenceAngle);
    const double tanCross = std::tan(crossAngle);
    const double signs[4][2] = { { 1, 1 }, { -1, 1 }, { -1, -1 }, { 1, -1 } };
    // Neighbouring sign pairs differ in one sign, so the corners go round the edge without
    // crossing. With both half angles at 45 degrees the first corner has equal components of about
    // 0.577 along r, c and the boresight.
    for (const auto& sign : signs) {
        fov.bounds.push_back(
            unit(sum(boresight, sum(scaled(r, sign[0] * tanReference), scaled(c, sign[1] * tanCross)))));
    }
    return true;
}

} // namespace

bool readFieldOfView(int instrument, int room, FieldOfView& fov)
{
    const FieldOfViewReader reader(instrument);
    // Starts from an empty result, so bounds from an earlier call cannot mix with the ones
    // appended below.
    fov = FieldOfView();
    if (!reader.readString("FOV_FRAME", "SPICE(FRAMEMISSING)", "field-of-view frame", fov.frame)) {
        return false;
    }
    fov.frame = trim(fov.frame);
    std::string shape;
    if (!reader.readString("FOV_SHAPE", "SPICE(SHAPEMISSING)", "field-of-view shape", shape)) {
        return false;
    }
    // Later code compares the shape with upper-case literals, so it is normalised once here; the
    // error text below quotes the kernel's own spelling.
    fov.shape = toUpper(trim(shape));
    if (fov.shape != "CIRCLE" && fov.shape != "ELLIPSE" && fov.shape != "RECTANGLE" && fov.shape != "POLYGON") {
        return reader.fail("SPICE(SHAPENOTSUPPORTED)",
            "The field-of-view shape '" + shape + "' of " + reader.name("FOV_SHAPE")
                + " is not one of CIRCLE, ELLIPSE, RECTANGLE and POLYGON.");
    }
    Vector boresight;
    if (!reader.readVector("BORESIGHT", "SPICE(BORESIGHTMISSING)", "SPICE(BADBORESIGHTSPEC)", "boresight", boresight)) {
        return false;
    }
    // The boresight is stored with the length the kernel gives it; readAngles makes its own unit
    // copy.
    fov.boresight = boresight;

    // CORNERS applies when the class variable is absent. If it exists but holds no string it
    // becomes "?", which matches neither class and so ends in the unsupported error.
    std::string fovClass = "CORNERS";
    if (const PoolValues* classValues = reader.find("FOV_CLASS_SPEC")) {
        fovClass = classValues->numeric || classValues->strings.empty() ? std::string("?")
                                                                        : toUpper(trim(classValues->strings[0]));
    }
    if (fovClass == "CORNERS") {
        return readCorners(reader, room, fov);
    }
    if (fovClass != "ANGLES") {
        return reader.fail("SPICE(UNSUPPORTEDSPEC)",
            "The field-of-view class " + reader.name("FOV_CLASS_SPEC") + " is neither CORNERS nor ANGLES.");
    }
    // Needed only on the ANGLES path, which divides by the boresight's length; the CORNERS path
    // has returned by now and accepts any three numbers.
    if (!(dot(boresight, boresight) > 0.0)) {
        return reader.fail("SPICE(BADBORESIGHTSPEC)",
            "The boresight " + reader.name("BORESIGHT") + " is the zero vector; angles cannot be measured from it.");
    }
    return readAngles(reader, room, fov);
}

} // namespace spice
