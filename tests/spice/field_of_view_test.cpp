/*
 * Checks how getfov_c turns an instrument's kernel variables into a shape, a frame, a boresight
 * and boundary vectors, and which error it signals for a bad definition. A test starts from a
 * working set of variables, changes some, writes them out as kernel text, loads that file and
 * reads it back with one call. Loaded variables stay in the toolkit's shared pool, so the loops
 * unload each file before loading the next; a value left behind could hide one that a later case
 * leaves out.
 */
#include "SpiceUsr.h"

#include "common/constants.h"
#include "tests/support/spice_toolkit_fixture.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <map>

namespace {

using FieldOfView = testsupport::SpiceToolkitFixture;

// Must match the INS-1000_ prefix that kernelText writes, or getfov_c would look up variables that
// no file defines.
constexpr int kInstrument = -1000;

using Variables = std::map<std::string, std::string>;

// Values are copied as they stand, so string values must carry their own single quotes. An empty
// value leaves its variable out, which is how a test removes an entry from a base definition.
std::string kernelText(const Variables& variables)
{
    std::string text = "KPL/IK\n\\begindata\n";
    for (const auto& [suffix, value] : variables) {
        if (!value.empty()) {
            text += "INS-1000_" + suffix + " = " + value + "\n";
        }
    }
    return text;
}

struct Result {
    std::string shape;
    std::string frame;
    Eigen::Vector3d boresight;
    std::vector<Eigen::Vector3d> bounds;
};

// room is the number of boundary vectors getfov_c may write and must not exceed the 10 rows of
// bounds. frameLength counts the terminating null and must not exceed the 40 characters of frame.
Result readFov(int room = 10, int frameLength = 33)
{
    // Everything starts empty or zero, so the Result can still be built when the call signals an
    // error before writing its outputs.
    char shape[33] = "";
    char frame[40] = "";
    SpiceDouble boresight[3] = {};
    SpiceDouble bounds[10][3] = {};
    SpiceInt count = 0;
    getfov_c(kInstrument, room, sizeof shape, frameLength, shape, frame, boresight, &count, bounds);
    Result result { shape, frame, Eigen::Vector3d(boresight), {} };
    for (int i = 0; i < count; ++i) {
        result.bounds.emplace_back(bounds[i][0], bounds[i][1], bounds[i][2]);
    }
    return result;
}

// Works for vectors of any nonzero length and keeps its precision at small angles, where an arc
// cosine of the dot product would lose digits. The 1e-15 tolerances below depend on that.
double angleBetween(const Eigen::Vector3d& a, const Eigen::Vector3d& b)
{
    return std::atan2(a.cross(b).norm(), a.dot(b));
}

const Variables kPolygon = {
    { "FOV_FRAME", "'SENSOR_FRAME'" },
    { "FOV_SHAPE", "'POLYGON'" },
    { "BORESIGHT", "( 0 0 1 )" },
    { "FOV_BOUNDARY_CORNERS", "( 1 1 1  -1 1 1  0 -1 1 )" },
};

// Both angles are half angles from the boresight: 10 degrees towards the reference vector and 5
// degrees across it.
const Variables kAnglesRectangle = {
    { "FOV_CLASS_SPEC", "'ANGLES'" },
    { "FOV_FRAME", "'SENSOR_FRAME'" },
    { "FOV_SHAPE", "'RECTANGLE'" },
    { "BORESIGHT", "( 0 0 1 )" },
    { "FOV_REF_VECTOR", "( 1 0 0 )" },
    { "FOV_REF_ANGLE", "10" },
    { "FOV_CROSS_ANGLE", "5" },
    { "FOV_ANGLE_UNITS", "'DEGREES'" },
};

// base is a copy, so the shared definitions stay unchanged. A change replaces an existing variable
// or adds a new one.
Variables with(Variables base, const Variables& changes)
{
    for (const auto& [suffix, value] : changes) {
        base[suffix] = value;
    }
    return base;
}

} // namespace

TEST_F(FieldOfView, CornersComeBackAsWritten)
{
    // The padded frame name and lower-case shape must come back trimmed and in capitals, while the
    // vectors are compared exactly because they must not be normalized.
    const std::string polygon = writeFile("polygon.ti",
        kernelText(with(kPolygon, { { "FOV_FRAME", "'  SENSOR_FRAME  '" }, { "FOV_SHAPE", "'polygon'" } })));
    ASSERT_TRUE(load(polygon));
    const Result fov = readFov();
    EXPECT_EQ(fov.shape, "POLYGON");
    EXPECT_EQ(fov.frame, "SENSOR_FRAME");
    EXPECT_EQ(fov.boresight, Eigen::Vector3d(0, 0, 1));
    ASSERT_EQ(fov.bounds.size(), 3u);
    EXPECT_EQ(fov.bounds[1], Eigen::Vector3d(-1, 1, 1));

    // The older variable name for the boundary is read too.
    unload_c(polygon.c_str());
    ASSERT_TRUE(load(writeFile("circle.ti",
        kernelText(with(kPolygon,
            { { "FOV_SHAPE", "'CIRCLE'" }, { "FOV_BOUNDARY_CORNERS", "" }, { "FOV_BOUNDARY", "( 0 0.1 1 )" } })))));
    EXPECT_EQ(readFov().bounds, std::vector<Eigen::Vector3d> { Eigen::Vector3d(0, 0.1, 1) });
}

TEST_F(FieldOfView, AnglesBuildBoundsAtTheStatedAngles)
{
    // A boresight of any length, a reference vector off the perpendicular, angles in arcseconds.
    const double reference = 7200.0 * kPi / 648000.0;
    // 648000 arcseconds make 180 degrees, so the reference angle is 2 degrees and the cross angle
    // 0.5 degrees.
    const double crossAngle = 1800.0 * kPi / 648000.0;
    const Variables base = with(kAnglesRectangle,
        { { "BORESIGHT", "( 0 2 0 )" }, { "FOV_REF_VECTOR", "( 0 1 1 )" }, { "FOV_REF_ANGLE", "7200" },
            { "FOV_CROSS_ANGLE", "1800" }, { "FOV_ANGLE_UNITS", "'ARCSECONDS'" } });
    // The expected axes: b is the boresight's direction, r is what remains of (0, 1, 1) without
    // its part along b, and c = b x r = (1, 0, 0).
    const Eigen::Vector3d b(0, 1, 0);
    const Eigen::Vector3d r(0, 0, 1);
    const Eigen::Vector3d c = b.cross(r);

    for (const char* shape : { "CIRCLE", "ELLIPSE", "RECTANGLE" }) {
        SCOPED_TRACE(shape);
        const std::string path = writeFile(
            std::string(shape) + ".ti", kernelText(with(base, { { "FOV_SHAPE", std::string("'") + shape + "'" } })));
        ASSERT_TRUE(load(path));
        const Result fov = readFov();
        EXPECT_EQ(fov.shape, shape);
        EXPECT_EQ(fov.boresight, Eigen::Vector3d(0, 2, 0));
        for (const Eigen::Vector3d& bound : fov.bounds) {
            EXPECT_NEAR(bound.norm(), 1.0, 1e-15);
        }
        if (std::string(shape) != "RECTANGLE") {
            ASSERT_EQ(fov.bounds.size(), std::string(shape) == "CIRCLE" ? 1u : 2u);
            // The angle alone would accept any vector on a cone around b. The next two checks put
            // the vector in the plane of b and r, on the side of r.
            EXPECT_NEAR(angleBetween(fov.bounds[0], b), reference, 1e-15);
            EXPECT_NEAR(fov.bounds[0].dot(c), 0.0, 1e-15);
            EXPECT_GT(fov.bounds[0].dot(r), 0.0);
            if (fov.bounds.size() == 2) {
                EXPECT_NEAR(angleBetween(fov.bounds[1], b), crossAngle, 1e-15);
                EXPECT_NEAR(fov.bounds[1].dot(r), 0.0, 1e-15);
                EXPECT_GT(fov.bounds[1].dot(c), 0.0);
            }
        } else {
            // Corners (+r, +c), (-r, +c), (-r, -c), (+r, -c) at the half angles in each plane.
            ASSERT_EQ(fov.bounds.size(), 4u);
            const double signs[4][2] = { { 1, 1 }, { -1, 1 }, { -1, -1 }, { 1, -1 } };
            for (int i = 0; i < 4; ++i) {
                const Eigen::Vector3d& corner = fov.bounds[i];
                // Each angle is measured after projecting the corner onto one plane, since a
                // corner's full angle from b is larger than either half angle. The sign also
                // checks the order: corner 1 must give -2 and +0.5 degrees.
                EXPECT_NEAR(std::atan2(corner.dot(r), corner.dot(b)), signs[i][0] * reference, 1e-15) << i;
                EXPECT_NEAR(std::atan2(corner.dot(c), corner.dot(b)), signs[i][1] * crossAngle, 1e-15) << i;
            }
        }
        unload_c(path.c_str());
    }
}

TEST_F(FieldOfView, MissingOrBadDefinitionsSignal)
{
    struct Case {
        Variables variables;
        const char* shortMessage;
        // Lowered only for the BOUNDARYTOOBIG cases: 2 for the polygon's three corners, 3 for the
        // rectangle's four.
        int room = 10;
    };
    // Each definition differs from a working one in a single variable, so only one error can be
    // the cause. Among the less obvious: 8 or 5 numbers do not divide into vectors of three, a
    // RECTANGLE needs four corners but gets three, and ( 0 0 5 ) is parallel to the boresight and
    // so gives no direction across it.
    const Case cases[] = {
        { with(kPolygon, { { "FOV_FRAME", "" } }), "SPICE(FRAMEMISSING)" },
        { with(kPolygon, { { "FOV_SHAPE", "" } }), "SPICE(SHAPEMISSING)" },
        { with(kPolygon, { { "FOV_SHAPE", "'HEXAGON'" } }), "SPICE(SHAPENOTSUPPORTED)" },
        { with(kPolygon, { { "BORESIGHT", "" } }), "SPICE(BORESIGHTMISSING)" },
        { with(kPolygon, { { "BORESIGHT", "( 0 1 )" } }), "SPICE(BADBORESIGHTSPEC)" },
        { with(kPolygon, { { "FOV_CLASS_SPEC", "'SIDES'" } }), "SPICE(UNSUPPORTEDSPEC)" },
        { with(kPolygon, { { "FOV_BOUNDARY_CORNERS", "" } }), "SPICE(BOUNDARYMISSING)" },
        { with(kPolygon, { { "FOV_BOUNDARY_CORNERS", "( 1 1 1 -1 1 1 0 -1 )" } }), "SPICE(BADBOUNDARY)" },
        { with(kPolygon, { { "FOV_BOUNDARY_CORNERS", "( 1 1 1 -1 1 )" } }), "SPICE(BADBOUNDARY)" },
        { with(kPolygon, { { "FOV_SHAPE", "'RECTANGLE'" } }), "SPICE(BADBOUNDARY)" },
        { kPolygon, "SPICE(BOUNDARYTOOBIG)", 2 },
        { kAnglesRectangle, "SPICE(BOUNDARYTOOBIG)", 3 },
        { with(kAnglesRectangle, { { "FOV_SHAPE", "'POLYGON'" } }), "SPICE(SHAPENOTSUPPORTED)" },
        { with(kAnglesRectangle, { { "FOV_REF_VECTOR", "" } }), "SPICE(REFVECTORMISSING)" },
        { with(kAnglesRectangle, { { "FOV_REF_VECTOR", "( 0 0 5 )" } }), "SPICE(BADREFVECTORSPEC)" },
        { with(kAnglesRectangle, { { "FOV_REF_VECTOR", "( 'X' 'Y' 'Z' )" } }), "SPICE(BADREFVECTORSPEC)" },
        { with(kAnglesRectangle, { { "FOV_REF_ANGLE", "" } }), "SPICE(REFANGLEMISSING)" },
        { with(kAnglesRectangle, { { "FOV_ANGLE_UNITS", "" } }), "SPICE(UNITSMISSING)" },
        { with(kAnglesRectangle, { { "FOV_ANGLE_UNITS", "'FURLONGS'" } }), "SPICE(UNITSNOTREC)" },
        { with(kAnglesRectangle, { { "FOV_CROSS_ANGLE", "" } }), "SPICE(CROSSANGLEMISSING)" },
        { with(kAnglesRectangle, { { "FOV_REF_ANGLE", "90" } }), "SPICE(BADBOUNDARY)" },
    };
    for (const Case& c : cases) {
        const std::string text = kernelText(c.variables);
        SCOPED_TRACE(text);
        const std::string path = writeFile("case.ti", text);
        ASSERT_TRUE(load(path));
        // The result is ignored; what counts is the error the call leaves for expectError.
        readFov(c.room);
        expectError(c.shortMessage);
        unload_c(path.c_str());
    }
}

TEST_F(FieldOfView, FrameNamesOf32CharactersNeed33)
{
    const std::string frame = "A_FRAME_NAME_OF_32_CHARACTERS_XY";
    ASSERT_EQ(frame.size(), 32u);
    ASSERT_TRUE(load(writeFile("frame.ti", kernelText(with(kPolygon, { { "FOV_FRAME", "'" + frame + "'" } })))));
    EXPECT_EQ(readFov(10, 33).frame, frame);
    // One of the 32 characters of room goes to the terminating null, so the name loses its last
    // letter.
    EXPECT_EQ(readFov(10, 32).frame, frame.substr(0, 31));
}
