/*
 * Checks dynamic frame transformations from pxform_c and sxform_c by working out the expected axes
 * another way: from tabulated matrices, from body states and poles, or from a second definition of
 * the same frame. The tests load mission kernels or write small text, SPK and CK files to a
 * scratch folder, then compare rotations at close to rounding level and rates with central
 * differences. Kernels have to be loaded before a frame or state that needs them is asked for. The
 * last test loads faulty definitions and checks the error raised when they are used.
 */
#include "SpiceUsr.h"
#include "common/constants.h"

#include "tests/support/ck_segment_words.h"
#include "tests/support/daf_writer.h"
#include "tests/support/spice_toolkit_fixture.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

// Dynamic frames: the Earth's frames of date against ERFA, two-vector and
// Euler frames of real mission kernels against the geometry they name, rates
// against differences of rotations, and the definitions that are refused.

namespace {

using Matrix6 = Eigen::Matrix<double, 6, 6>;
using Vector6 = Eigen::Matrix<double, 6, 1>;

// One epoch of reference values: the time in seconds past J2000 and three matrices that turn J2000
// vectors into the frames of date, stored row by row. The table is filled by aggregate
// initialisation from an included list, so the order of the members must match the order of the
// values there.
struct ErfaRotations {
    double et;
    double meanEquator[9];
    double trueEquator[9];
    double meanEcliptic[9];
};

const ErfaRotations kErfaRotations[] = {
#include "tests/spice/dynamic_frames_erfa_rotations.inc"
};

// Eigen's comma initialiser fills row by row whatever the storage order. Mapping the array
// straight onto a Matrix3d would read it by columns and give the transpose, which is the inverse
// rotation.
Eigen::Matrix3d rowMajor(const double (&values)[9])
{
    Eigen::Matrix3d m;
    m << values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7], values[8];
    return m;
}

// Takes the worst single element, so a tolerance bounds each entry instead of an average. Both
// matrices must have the same size; the dynamic-size parameters let 3x3 rotations and 6x6 state
// transforms share the function.
double largestDifference(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b)
{
    return (a - b).cwiseAbs().maxCoeff();
}

constexpr double kDay = 86400.0;
const char* const kDynamicDirectory = "picante/picante/spice/kernel/tk/fk/dynamic/";
const char* const kDe430Excerpt = "curryer/data/generic/de430_earth_sun_moon_20150101_20300101.bsp";

// Adds kernel loading, geometric states, rate checks and a small SPK writer to the toolkit
// fixture. The rotation, stateTransform and expectError helpers used below come from the base
// class.
class DynamicFramesTest : public testsupport::SpiceToolkitFixture {
protected:
    bool loadData(const std::string& file) { return load(testsupport::spiceDataFile(file)); }
    bool loadDynamic(const char* file) { return loadData(std::string(kDynamicDirectory) + file); }
    // Wraps bare assignments in a text kernel header and data markers, then loads the file. Frame,
    // clock and body radius data all go through here with the same FK header. The newline before
    // the closing marker keeps it on a line of its own even when the data does not end with one.
    bool loadText(const char* name, const std::string& data)
    {
        return load(writeFile(name, "KPL/FK\n\\begindata\n" + data + "\n\\begintext\n"));
    }

    // Geometric state of the target relative to the observer, in km and km/s, with no light time
    // or aberration correction. Swapping the two bodies flips the sign of all six components; the
    // light time is discarded.
    static Vector6 state(int target, double et, const char* frame, int observer)
    {
        Vector6 s;
        double lightTime = 0.0;
        spkgeo_c(target, et, frame, observer, s.data(), &lightTime);
        return s;
    }

    // The largest difference between sxform's rate block and central differences of pxform, step `h`.
    static double rateMismatch(const char* from, const char* to, double et, double h)
    {
        // The transform is laid out as [R 0; dR/dt R], so the lower left block is the time
        // derivative of the rotation in the upper left.
        const Matrix6 transform = stateTransform(from, to, et);
        // The central difference samples the rotation at et - h and et + h, so the loaded kernels
        // must cover both sides of the epoch. Its truncation error falls with h squared while
        // rounding error grows as h shrinks, which is why callers choose the step: 100 s for slow
        // precession, 1 s for orbital motion.
        const Eigen::Matrix3d differences = (rotation(from, to, et + h) - rotation(from, to, et - h)) / (2.0 * h);
        // The layout is checked exactly, with zero tolerance: positions must not depend on
        // velocities, and both diagonal blocks must be the same rotation bit for bit.
        EXPECT_TRUE(transform.topRightCorner(3, 3).isZero(0.0));
        EXPECT_EQ(transform.bottomRightCorner(3, 3), transform.topLeftCorner(3, 3));
        return largestDifference(transform.bottomLeftCorner(3, 3), differences);
    }

    // A type 9 (Lagrange) SPK segment of degree 1 through the states given, written to the scratch folder.
    std::string writeLinearSpk(const char* name, int target, int center, int frame, const std::vector<double>& epochs,
        const std::vector<Vector6>& states)
    {
        // A type 9 segment stores the states first, then their epochs, then the polynomial degree
        // and the number of states. Two states give 12 + 2 + 2 = 16 words. The epochs must be
        // increasing, not empty, and match the states one for one.
        std::vector<double> words;
        for (const Vector6& s : states) {
            words.insert(words.end(), s.data(), s.data() + 6);
        }
        words.insert(words.end(), epochs.begin(), epochs.end());
        words.push_back(1.0);
        words.push_back(static_cast<double>(epochs.size()));
        // An SPK descriptor has two doubles, the coverage bounds, and six integers. Four are given
        // below: target, centre, frame and data type. Coverage runs exactly from the first epoch
        // to the last, so a query outside that span finds no data here.
        testsupport::DafWriter writer("DAF/SPK", 2, 6);
        writer.addArray({ epochs.front(), epochs.back() }, { target, center, frame, 9 }, "LINEAR", words);
        return writeFile(name, writer.bytes());
    }
};

// Compares three of-date frames with the tabulated matrices in the J2000-to-frame direction, and
// their rates in the opposite direction, so both ways through the transformation are used.
TEST_F(DynamicFramesTest, EarthFramesOfDateMatchErfa)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(loadDynamic("custom.tf"));
    for (const ErfaRotations& row : kErfaRotations) {
        SCOPED_TRACE(row.et);
        EXPECT_LT(largestDifference(rotation("J2000", "EQUATDATE", row.et), rowMajor(row.meanEquator)), 1e-12);
        EXPECT_LT(largestDifference(rotation("J2000", "TRUEEQDATE", row.et), rowMajor(row.trueEquator)), 1e-12);
        EXPECT_LT(largestDifference(rotation("J2000", "SPP_ECLIPDATE", row.et), rowMajor(row.meanEcliptic)), 1e-12);
        // Rates of about 2e-12 rad/s; the differences over 100 s are good to a few 1e-19.
        for (const char* frame : { "EQUATDATE", "TRUEEQDATE", "SPP_ECLIPDATE" }) {
            SCOPED_TRACE(frame);
            EXPECT_LT(rateMismatch(frame, "J2000", row.et, 100.0), 2e-18);
        }
    }
    // A frame whose class ID is another frame's code is refused, naming both; the file's other frames still load.
    double m[3][3];
    // The kernel loaded without complaint above; the bad definition is only reported when the
    // frame is first used. The matrix is not looked at, as only the error matters.
    pxform_c("MEANECLIPTIC", "J2000", 0.0, m);
    const std::string message = expectError("SPICE(BADFRAMESPEC)");
    EXPECT_NE(message.find("MEANECLIPTIC"), std::string::npos) << message;
    EXPECT_NE(message.find("TRUEEQDATE"), std::string::npos) << message;
}

// The frame of date must have its Z axis on the Mars pole of the same epoch, taken independently
// from the IAU_MARS orientation.
TEST_F(DynamicFramesTest, MarsMeanEquatorOfDateFollowsTheMarsPole)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(loadData("spiceypytestkernels/mro_v15.tf"));
    ASSERT_TRUE(loadData("cspyce/pck00010.tpc"));
    // At epoch 0 the frame of date and its J2000 counterpart must coincide; they drift apart
    // afterwards as the pole moves.
    EXPECT_LT(largestDifference(rotation("MRO_MME_OF_DATE", "MRO_MME_2000", 0.0), Eigen::Matrix3d::Identity()), 1e-15);
    // Steps of 2.5 are exact in binary, so the loop does reach 30.0 and covers 13 epochs.
    for (double year = 0.0; year <= 30.0; year += 2.5) {
        const double et = year * 365.25 * kDay;
        SCOPED_TRACE(year);
        // Column 2 of a rotation from a frame to J2000 is that frame's Z axis written in J2000
        // coordinates. The tests below read axes off columns in the same way.
        const Eigen::Vector3d pole = rotation("IAU_MARS", "J2000", et).col(2);
        EXPECT_LT((rotation("MRO_MME_OF_DATE", "J2000", et).col(2) - pole).norm(), 1e-14);
        // Inertial rotation state: rotations change, their rate block is zero.
        EXPECT_TRUE(stateTransform("MRO_MME_OF_DATE", "J2000", et).bottomLeftCorner(3, 3).isZero(0.0));
    }
}

// Rebuilds the axes of Sun-centred and Mercury-centred frames from body states and the solar pole,
// after filling the gap in the ephemeris with a made-up barycentre path.
TEST_F(DynamicFramesTest, HeliocentricFramesFollowTheSunAndThePlanets)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(loadDynamic("custom.tf"));
    ASSERT_TRUE(loadDynamic("crucible-test.bsp"));
    ASSERT_TRUE(loadDynamic("pck00010.tpc"));
    // The kernel has Mercury relative to its barycentre only: the barycentre on a straight line about 0.4 AU out.
    const std::vector<double> epochs { -100.0, 1.1e9 };
    // The span reaches past both ends of the tested epochs, 0 and 1e9, so that central differences
    // with a 1 s step stay inside the segment.
    Vector6 first;
    Vector6 last;
    first << 5.0e7, -2.0e7, -1.0e7, 10.0, 40.0, 20.0;
    last = first;
    // The velocity typed above is in m/s, hence the factor 1e-3. In x, 10 m/s over 1.1e9 s moves
    // the end point by 1.1e7 km, from 5.0e7 to 6.1e7.
    last.head<3>() += 1.1e9 * first.tail<3>() * 1e-3;
    // Type 9 interpolates position and velocity separately, so the stored velocity must equal the
    // slope of the stored positions. Dividing by the real span, 1.1e9 + 100 s, makes the two
    // agree; otherwise frames built on velocity would not match the motion of the positions.
    last.tail<3>() = (last.head<3>() - first.head<3>()) / (epochs[1] - epochs[0]);
    first.tail<3>() = last.tail<3>();
    ASSERT_TRUE(load(writeLinearSpk("mercury_barycentre.bsp", 1, 0, 1, epochs, { first, last })));
    for (double et : { 0.0, 1.0e8, 1.0e9 }) {
        SCOPED_TRACE(et);
        const Eigen::Matrix3d heeq = rotation("SPP_HEEQ", "J2000", et);
        const Eigen::Vector3d pole = rotation("IAU_SUN", "J2000", et).col(2);
        // The primary axis is the solar pole. The direction to the Earth is secondary, so only its
        // part perpendicular to the pole fixes X; subtracting the projection on the pole gives
        // that part.
        const Eigen::Vector3d earth = state(399, et, "J2000", 10).head<3>();
        EXPECT_LT((heeq.col(2) - pole).norm(), 1e-14);
        EXPECT_LT((heeq.col(0) - (earth - earth.dot(pole) * pole).normalized()).norm(), 1e-14);

        const Matrix6 mso = stateTransform("SPP_MSO", "J2000", et);
        const Vector6 sun = state(10, et, "J2000", 199);
        const Eigen::Vector3d x = sun.head<3>().normalized();
        // The state is that of the Sun seen from Mercury, so the minus sign turns its velocity
        // into Mercury's velocity relative to the Sun.
        const Eigen::Vector3d mercuryVelocity = -sun.tail<3>();
        EXPECT_LT((mso.topLeftCorner(3, 3).col(0) - x).norm(), 1e-14);
        // Y points against Mercury's motion, once the part along X is removed. Adding the unit
        // vector of the motion to Y must therefore give nearly zero.
        EXPECT_LT((mso.topLeftCorner(3, 3).col(1) + (mercuryVelocity - mercuryVelocity.dot(x) * x).normalized()).norm(),
            1e-14);
        EXPECT_LT(rateMismatch("SPP_MSO", "J2000", et, 1.0), 1e-6 * mso.bottomLeftCorner(3, 3).norm());
        EXPECT_LT(rateMismatch("SPP_HEEQ", "J2000", et, 1.0), 1e-9 * stateTransform("SPP_HEEQ", "J2000", et).norm());

        // Frozen in 1900: the same rotation at every epoch, without rate; an Euler frame turning on a dynamic base.
        EXPECT_LT(largestDifference(rotation("SPP_HGI", "J2000", et), rotation("SPP_HGI", "J2000", 0.0)), 1e-15);
        EXPECT_TRUE(stateTransform("SPP_HGI", "J2000", et).bottomLeftCorner(3, 3).isZero(0.0));
        // The angle is negative for positive epochs, so the X axis moves towards +Y. At 1e8 s it
        // is -16335.03 degrees, which is 45 full turns and -135.03 degrees, so X lies 135.03
        // degrees from the X axis of SPP_HCI.
        const double angle = -1.63350267391797697e-04 * kRadiansPerDegree * et;
        const Eigen::Matrix3d spec = rotation("SPP_HGSPEC", "SPP_HCI", et);
        EXPECT_LT((spec.col(0) - Eigen::Vector3d(std::cos(angle), -std::sin(angle), 0.0)).norm(), 1e-14);
    }
}

// One frame is fixed at its freeze epoch; the other spins at a constant rate from that same epoch.
TEST_F(DynamicFramesTest, ImapSunFrameIsFrozenAndTheSpinFrameTurns)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(loadData("imap_processing/imap_frames_demo_euler.tf"));
    ASSERT_TRUE(loadData("imap_processing/imap_spk_demo.bsp"));
    ASSERT_TRUE(loadData(kDe430Excerpt));
    // @2025-APR-15/00:01:09.185, TDB.
    const double freeze = 797947269.185;
    // The freeze epoch is 9235.5 days after J2000, which starts at noon: 9235.5 * 86400 =
    // 797947200 s, plus the 69.185 s past midnight.
    const Eigen::Matrix3d sun = rotation("IMAP_SUN", "J2000", freeze);
    // The Z axis is the direction from body -43 to the Sun at the freeze epoch. This is the only
    // place where the frozen axes are tied to geometry; the loop then compares later epochs with
    // this matrix.
    EXPECT_LT((sun.col(2) - state(10, freeze, "J2000", -43).head<3>().normalized()).norm(), 1e-14);
    // Offsets are whole seconds because they add to the freeze epoch without rounding. Doubles
    // near 8e8 are about 1.2e-7 s apart, a spin of 5e-8 rad, so a rounded sum could exceed the
    // 1e-9 tolerance below.
    for (double later : { 1.0, kDay, 20.0 * kDay }) {
        SCOPED_TRACE(later);
        EXPECT_LT(largestDifference(rotation("IMAP_SUN", "J2000", freeze + later), sun), 1e-15);
        EXPECT_TRUE(stateTransform("IMAP_SUN", "ECLIPJ2000", freeze + later).bottomLeftCorner(3, 3).isZero(0.0));
        // 24 degrees a second about Z, from the epoch of the angles (the freeze epoch).
        const double angle = 24.0 * kRadiansPerDegree * later;
        // After 1 s the X axis stands at 24 degrees. A day gives 24 * 86400 = 2073600 degrees,
        // exactly 5760 turns, so there it must be back on the X axis of IMAP_DPS. The tolerance is
        // looser than for Z because the angle reaches some 7e5 rad after 20 days, where doubles
        // are 1.2e-10 apart.
        const Eigen::Matrix3d spin = rotation("IMAP_SPIN", "IMAP_DPS", freeze + later);
        EXPECT_LT((spin.col(0) - Eigen::Vector3d(std::cos(angle), std::sin(angle), 0.0)).norm(), 1e-9);
        EXPECT_LT((spin.col(2) - Eigen::Vector3d::UnitZ()).norm(), 1e-15);
        const Eigen::Vector3d omega = angularVelocity(stateTransform("IMAP_SPIN", "IMAP_DPS", freeze + later));
        EXPECT_LT((omega - Eigen::Vector3d(0.0, 0.0, 24.0 * kRadiansPerDegree)).norm(), 1e-14);
    }
}

// Frames of the two-vector family written here, over the Earth, Moon and Sun of DE430.
const char* const kTwoVectorFrames = R"(
FRAME_GSE_J = 1500001
FRAME_1500001_NAME = 'GSE_J'
FRAME_1500001_CLASS = 5
FRAME_1500001_CLASS_ID = 1500001
FRAME_1500001_CENTER = 399
FRAME_1500001_RELATIVE = 'J2000'
FRAME_1500001_DEF_STYLE = 'PARAMETERIZED'
FRAME_1500001_FAMILY = 'TWO-VECTOR'
FRAME_1500001_PRI_AXIS = 'X'
FRAME_1500001_PRI_VECTOR_DEF = 'OBSERVER_TARGET_POSITION'
FRAME_1500001_PRI_OBSERVER = 'EARTH'
FRAME_1500001_PRI_TARGET = 'SUN'
FRAME_1500001_PRI_ABCORR = 'NONE'
FRAME_1500001_SEC_AXIS = '-Y'
FRAME_1500001_SEC_VECTOR_DEF = 'OBSERVER_TARGET_VELOCITY'
FRAME_1500001_SEC_OBSERVER = 'SUN'
FRAME_1500001_SEC_TARGET = 399
FRAME_1500001_SEC_ABCORR = 'NONE'
FRAME_1500001_SEC_FRAME = 'J2000'

FRAME_GSE_E = 1500002
FRAME_1500002_NAME = 'GSE_E'
FRAME_1500002_CLASS = 5
FRAME_1500002_CLASS_ID = 1500002
FRAME_1500002_CENTER = 399
FRAME_1500002_RELATIVE = 'IAU_EARTH'
FRAME_1500002_DEF_STYLE = 'PARAMETERIZED'
FRAME_1500002_FAMILY = 'TWO-VECTOR'
FRAME_1500002_PRI_AXIS = 'X'
FRAME_1500002_PRI_VECTOR_DEF = 'OBSERVER_TARGET_POSITION'
FRAME_1500002_PRI_OBSERVER = 'EARTH'
FRAME_1500002_PRI_TARGET = 'SUN'
FRAME_1500002_PRI_ABCORR = 'NONE'
FRAME_1500002_SEC_AXIS = '-Y'
FRAME_1500002_SEC_VECTOR_DEF = 'OBSERVER_TARGET_VELOCITY'
FRAME_1500002_SEC_OBSERVER = 'SUN'
FRAME_1500002_SEC_TARGET = 'EARTH'
FRAME_1500002_SEC_ABCORR = 'NONE'
FRAME_1500002_SEC_FRAME = 'J2000'

FRAME_POLE_RECT = 1500003
FRAME_1500003_NAME = 'POLE_RECT'
FRAME_1500003_CLASS = 5
FRAME_1500003_CLASS_ID = 1500003
FRAME_1500003_CENTER = 399
FRAME_1500003_RELATIVE = 'J2000'
FRAME_1500003_DEF_STYLE = 'PARAMETERIZED'
FRAME_1500003_FAMILY = 'TWO-VECTOR'
FRAME_1500003_PRI_AXIS = 'Z'
FRAME_1500003_PRI_VECTOR_DEF = 'CONSTANT'
FRAME_1500003_PRI_FRAME = 'IAU_EARTH'
FRAME_1500003_PRI_SPEC = 'RECTANGULAR'
FRAME_1500003_PRI_VECTOR = ( 0.5, 0.5, 0.7071067811865476 )
FRAME_1500003_SEC_AXIS = 'X'
FRAME_1500003_SEC_VECTOR_DEF = 'OBSERVER_TARGET_POSITION'
FRAME_1500003_SEC_OBSERVER = 'EARTH'
FRAME_1500003_SEC_TARGET = 'MOON'
FRAME_1500003_SEC_ABCORR = 'NONE'

FRAME_POLE_LAT = 1500004
FRAME_1500004_NAME = 'POLE_LAT'
FRAME_1500004_CLASS = 5
FRAME_1500004_CLASS_ID = 1500004
FRAME_1500004_CENTER = 399
FRAME_1500004_RELATIVE = 'J2000'
FRAME_1500004_DEF_STYLE = 'PARAMETERIZED'
FRAME_1500004_FAMILY = 'TWO-VECTOR'
FRAME_1500004_PRI_AXIS = 'Z'
FRAME_1500004_PRI_VECTOR_DEF = 'CONSTANT'
FRAME_1500004_PRI_FRAME = 'IAU_EARTH'
FRAME_1500004_PRI_SPEC = 'LATITUDINAL'
FRAME_1500004_PRI_UNITS = 'DEGREES'
FRAME_1500004_PRI_LONGITUDE = 45
FRAME_1500004_PRI_LATITUDE = 45
FRAME_1500004_SEC_AXIS = 'X'
FRAME_1500004_SEC_VECTOR_DEF = 'OBSERVER_TARGET_POSITION'
FRAME_1500004_SEC_OBSERVER = 'EARTH'
FRAME_1500004_SEC_TARGET = 'MOON'
FRAME_1500004_SEC_ABCORR = 'NONE'

FRAME_POLE_RADEC = 1500005
FRAME_1500005_NAME = 'POLE_RADEC'
FRAME_1500005_CLASS = 5
FRAME_1500005_CLASS_ID = 1500005
FRAME_1500005_CENTER = 399
FRAME_1500005_RELATIVE = 'J2000'
FRAME_1500005_DEF_STYLE = 'PARAMETERIZED'
FRAME_1500005_FAMILY = 'TWO-VECTOR'
FRAME_1500005_PRI_AXIS = 'Z'
FRAME_1500005_PRI_VECTOR_DEF = 'CONSTANT'
FRAME_1500005_PRI_FRAME = 'IAU_EARTH'
FRAME_1500005_PRI_SPEC = 'RA/DEC'
FRAME_1500005_PRI_UNITS = 'HOURANGLE'
FRAME_1500005_PRI_RA = 3
FRAME_1500005_PRI_DEC = 3
FRAME_1500005_SEC_AXIS = 'X'
FRAME_1500005_SEC_VECTOR_DEF = 'OBSERVER_TARGET_POSITION'
FRAME_1500005_SEC_OBSERVER = 'EARTH'
FRAME_1500005_SEC_TARGET = 'MOON'
FRAME_1500005_SEC_ABCORR = 'NONE'

FRAME_MOON_NEAR = 1500006
FRAME_1500006_NAME = 'MOON_NEAR'
FRAME_1500006_CLASS = 5
FRAME_1500006_CLASS_ID = 1500006
FRAME_1500006_CENTER = 399
FRAME_1500006_RELATIVE = 'J2000'
FRAME_1500006_DEF_STYLE = 'PARAMETERIZED'
FRAME_1500006_FAMILY = 'TWO-VECTOR'
FRAME_1500006_PRI_AXIS = '-Z'
FRAME_1500006_PRI_VECTOR_DEF = 'TARGET_NEAR_POINT'
FRAME_1500006_PRI_OBSERVER = 'EARTH'
FRAME_1500006_PRI_TARGET = 'MOON'
FRAME_1500006_PRI_ABCORR = 'NONE'
FRAME_1500006_SEC_AXIS = 'Y'
FRAME_1500006_SEC_VECTOR_DEF = 'OBSERVER_TARGET_POSITION'
FRAME_1500006_SEC_OBSERVER = 'EARTH'
FRAME_1500006_SEC_TARGET = 'SUN'
FRAME_1500006_SEC_ABCORR = 'NONE'
FRAME_1500006_ANGLE_SEP_TOL = 0.01

FRAME_MOON_CENTRE = 1500007
FRAME_1500007_NAME = 'MOON_CENTRE'
FRAME_1500007_CLASS = 5
FRAME_1500007_CLASS_ID = 1500007
FRAME_1500007_CENTER = 399
FRAME_1500007_RELATIVE = 'J2000'
FRAME_1500007_DEF_STYLE = 'PARAMETERIZED'
FRAME_1500007_FAMILY = 'TWO-VECTOR'
FRAME_1500007_PRI_AXIS = '-Z'
FRAME_1500007_PRI_VECTOR_DEF = 'OBSERVER_TARGET_POSITION'
FRAME_1500007_PRI_OBSERVER = 'EARTH'
FRAME_1500007_PRI_TARGET = 'MOON'
FRAME_1500007_PRI_ABCORR = 'NONE'
FRAME_1500007_SEC_AXIS = 'Y'
FRAME_1500007_SEC_VECTOR_DEF = 'OBSERVER_TARGET_POSITION'
FRAME_1500007_SEC_OBSERVER = 'EARTH'
FRAME_1500007_SEC_TARGET = 'SUN'
FRAME_1500007_SEC_ABCORR = 'NONE'
)";

// Compares pairs of frames that describe the same axes in different ways, so each pair must agree
// without an outside reference. GSE_J and GSE_E differ in their base frame, fixed or turning with
// the Earth, and in naming the Earth by code or by name. The POLE frames give one constant vector
// in three coordinate forms.
TEST_F(DynamicFramesTest, TwoVectorFramesAgreeWhateverTheirBaseAndVectorForms)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(loadData(kDe430Excerpt));
    // Goes before the round Moon below, because a later assignment to a kernel variable replaces
    // an earlier one.
    ASSERT_TRUE(loadData("cspyce/pck00010.tpc"));
    ASSERT_TRUE(loadText("two_vector.tf", kTwoVectorFrames));
    // A spherical Moon, so that its near point lies on the line to its centre.
    ASSERT_TRUE(loadText("round_moon.tpc", "BODY301_RADII = ( 1737.4 1737.4 1737.4 )"));
    for (double et : { 5.0e8, 6.0e8 + 1234.5, 8.5e8 }) {
        SCOPED_TRACE(et);
        // The full 6x6 comparison also requires a zero rate between the two frames. A rate that
        // left out the spin of the IAU_EARTH base would show up here even if the rotations agreed.
        EXPECT_LT(largestDifference(stateTransform("GSE_J", "GSE_E", et), Matrix6::Identity()), 1e-14);
        const Eigen::Matrix3d gse = rotation("GSE_J", "J2000", et);
        EXPECT_LT((gse.col(0) - state(10, et, "J2000", 399).head<3>().normalized()).norm(), 1e-15);
        // Longitude and latitude of 45 degrees give cos 45 * cos 45 = 0.5 for x and y and sin 45 =
        // 0.7071 for z, the rectangular vector of the first frame.
        EXPECT_LT(largestDifference(rotation("POLE_RECT", "POLE_LAT", et), Eigen::Matrix3d::Identity()), 1e-15);
        // With HOURANGLE units one hour is 15 degrees, for the declination as well as the right
        // ascension, so 3 and 3 both mean 45 degrees.
        EXPECT_LT(largestDifference(rotation("POLE_RECT", "POLE_RADEC", et), Eigen::Matrix3d::Identity()), 1e-15);
        EXPECT_LT(largestDifference(rotation("MOON_NEAR", "MOON_CENTRE", et), Eigen::Matrix3d::Identity()), 1e-14);
        // Rates against differences of rotations: velocity vectors take their own rate from differences.
        const double gseRate = stateTransform("GSE_J", "J2000", et).bottomLeftCorner(3, 3).norm();
        EXPECT_LT(rateMismatch("GSE_J", "J2000", et, 1.0), 1e-6 * gseRate);
        // Measured against its own rotating base, this frame turns at about the Earth's spin rate,
        // 7.3e-5 rad/s, so an absolute bound of 1e-9 is used.
        EXPECT_LT(rateMismatch("GSE_E", "IAU_EARTH", et, 1.0), 1e-9);
        // The differences themselves are good to a few parts in 1e9 here: the prime meridian angle of
        // IAU_EARTH (some 1e6 degrees) holds about 1e-11 rad, and near new Moon the Sun's direction
        // orthogonal to the Moon's turns fast.
        for (const char* frame : { "POLE_RECT", "MOON_CENTRE" }) {
            SCOPED_TRACE(frame);
            const double rate = stateTransform(frame, "J2000", et).bottomLeftCorner(3, 3).norm();
            EXPECT_LT(rateMismatch(frame, "J2000", et, 1.0), 1e-8 * rate);
        }
    }
}

// Covers ephemeris and attitude data whose reference is itself a dynamic frame: the reader has to
// evaluate that frame at the requested epoch, not at a fixed one.
TEST_F(DynamicFramesTest, SegmentsGivenInADynamicFrameAreTurnedIntoJ2000)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(loadDynamic("custom.tf"));
    // A body moving on a straight line in the true equator of date.
    const std::vector<double> epochs { -1.0e9, 1.0e9 };
    Vector6 first;
    Vector6 last;
    first << 7000.0, 100.0, -300.0, 0.0, 0.0, 0.0;
    last << 7000.0, 2.0e6, 3.0e6, 0.0, 0.0, 0.0;
    // Both ends get the slope of the line as velocity, so interpolated velocity stays constant and
    // consistent with position. In y this is (2.0e6 - 100) / 2.0e9, about 0.001 km/s.
    first.tail<3>() = last.tail<3>() = (last.head<3>() - first.head<3>()) / (epochs[1] - epochs[0]);
    ASSERT_TRUE(load(writeLinearSpk("of_date.bsp", -777, 399, 96198, epochs, { first, last })));
    for (double et : { -5.0e8, 3.0e8 }) {
        SCOPED_TRACE(et);
        // Fraction of the span covered: 0.25 at -5.0e8 and 0.65 at 3.0e8. At the first, y is 100 +
        // 0.25 * 1999900 = 500075 km.
        const double f = (et - epochs[0]) / (epochs[1] - epochs[0]);
        Vector6 ofDate = first + f * (last - first);
        ofDate.tail<3>() = first.tail<3>();
        // The 6x6 transform is needed because the frame itself turns. A rate of 2e-12 rad/s at a
        // distance of 1e6 km adds about 2e-6 km/s, far above the 1e-8 tolerance, so rotating the
        // velocity alone would fail.
        const Vector6 expected = stateTransform("TRUEEQDATE", "J2000", et) * ofDate;
        EXPECT_LT((state(-777, et, "J2000", 399) - expected).cwiseAbs().maxCoeff(), 1e-8);
    }
    // A spacecraft bus whose C-kernel attitude is given relative to the true equator of date.
    ASSERT_TRUE(loadText("bus.tf",
        "FRAME_PROBE_BUS = -900000\nFRAME_-900000_NAME = 'PROBE_BUS'\nFRAME_-900000_CLASS = 3\n"
        "FRAME_-900000_CLASS_ID = -900000\nCK_-900000_SCLK = -900\n"
        "SCLK_DATA_TYPE_900 = 1\nSCLK01_N_FIELDS_900 = 2\nSCLK01_MODULI_900 = ( 4294967296 256 )\n"
        "SCLK01_COEFFICIENTS_900 = ( 0 0 1 )"));
    // An arbitrary tilted attitude with no zero component in its axis, so a swapped axis or a
    // missing transpose cannot go unnoticed.
    const Eigen::Quaterniond attitude(Eigen::AngleAxisd(0.7, Eigen::Vector3d(0.2, -1.0, 0.4).normalized()));
    testsupport::DafWriter writer("DAF/CK", 2, 6);
    // The clock defined above runs at 256 ticks per second from epoch 0, so coverage to 1e9 * 256
    // ticks reaches 1e9 s. Equal attitudes at both ends keep the interpolated pointing constant.
    // The 0 in the descriptor and the false below both say that no angular velocity is stored.
    writer.addArray({ 0.0, 1e9 * 256.0 }, { -900000, 96198, 3, 0 }, "BUS",
        testsupport::interpolatedPointingWords({ { 0.0, attitude }, { 1e9 * 256.0, attitude } }, { 0.0 }, false));
    ASSERT_TRUE(load(writeFile("bus.bc", writer.bytes())));
    for (double et : { 1.0e8, 7.5e8 }) {
        SCOPED_TRACE(et);
        // C-kernel pointing turns reference vectors into the bus frame. The transpose goes from
        // the bus back to the true equator of date, which is then turned into J2000 at the same
        // epoch.
        const Eigen::Matrix3d expected
            = rotation("TRUEEQDATE", "J2000", et) * attitude.toRotationMatrix().transpose();
        EXPECT_LT(largestDifference(rotation("PROBE_BUS", "J2000", et), expected), 1e-14);
    }
}

// Builds one kernel holding faulty frames next to the sound ones they refer to, and checks that
// each fault is reported with its own short message and a telling detail.
TEST_F(DynamicFramesTest, UnsoundDefinitionsAreRefusedByName)
{
    // Writes the assignments shared by these frames and then puts the frame code in place of every
    // '%', in the body as well. The search restarts from the beginning each time and ends because
    // a number contains no '%'.
    auto frame = [](const std::string& name, int code, const std::string& family, const std::string& body) {
        std::string text = "FRAME_" + name + " = " + std::to_string(code) + "\nFRAME_%_NAME = '" + name
            + "'\nFRAME_%_CLASS = 5\nFRAME_%_CLASS_ID = %\nFRAME_%_RELATIVE = 'J2000'\n"
              "FRAME_%_DEF_STYLE = 'PARAMETERIZED'\nFRAME_%_FAMILY = '"
            + family + "'\n" + body + "\n";
        for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%')) {
            text.replace(at, 1, std::to_string(code));
        }
        return text;
    };
    // Describes a constant axis vector for the primary (PRI) or secondary (SEC) role. Its result
    // still holds '%' placeholders, so it has to pass through the frame helper before it is
    // loaded.
    auto constant = [](const std::string& which, const std::string& axis, const std::string& frameName,
                        const std::string& vector) {
        return "FRAME_%_" + which + "_AXIS = '" + axis + "'\nFRAME_%_" + which + "_VECTOR_DEF = 'CONSTANT'\nFRAME_%_"
            + which + "_FRAME = '" + frameName + "'\nFRAME_%_" + which + "_SPEC = 'RECTANGULAR'\nFRAME_%_" + which
            + "_VECTOR = ( " + vector + " )\n";
    };
    const std::string ofDate = "FRAME_%_PREC_MODEL = 'EARTH_IAU_1976'\nFRAME_%_ROTATION_STATE = 'ROTATING'";
    // NEAR_PARALLEL has vectors only about 1e-4 rad apart. DEEP_2 leans on DEEP_1, which leans on
    // DATE_0, one level too many. LOOP_A and LOOP_B refer to each other, and ITSELF names its own
    // frame. TWICE_ABOUT_Z repeats an axis in neighbouring rotations, and NO_STATE gives neither a
    // rotation state nor a freeze epoch.
    const std::string kernel
        = frame("NEAR_PARALLEL", 1600001, "TWO-VECTOR", constant("PRI", "Z", "J2000", "0 0 1") + constant("SEC", "X", "J2000", "0 0.0001 1"))
        + frame("WOBBLY", 1600002, "WOBBLE_OF_DATE", "")
        + frame("ABERRATED", 1600003, "TWO-VECTOR",
            constant("PRI", "Z", "J2000", "0 0 1")
                + "FRAME_%_SEC_AXIS = 'X'\nFRAME_%_SEC_VECTOR_DEF = 'OBSERVER_TARGET_POSITION'\n"
                  "FRAME_%_SEC_OBSERVER = 'EARTH'\nFRAME_%_SEC_TARGET = 'SUN'\nFRAME_%_SEC_ABCORR = 'LT+S'")
        + frame("FROZEN_AND_ROTATING", 1600004, "MEAN_EQUATOR_AND_EQUINOX_OF_DATE",
            ofDate + "\nFRAME_%_FREEZE_EPOCH = @2000-JAN-01/12:00")
        + frame("DATE_0", 1600010, "MEAN_EQUATOR_AND_EQUINOX_OF_DATE", ofDate)
        + frame("DEEP_1", 1600011, "TWO-VECTOR", constant("PRI", "Z", "DATE_0", "0 0 1") + constant("SEC", "X", "J2000", "1 0 0"))
        + frame("DEEP_2", 1600012, "TWO-VECTOR", constant("PRI", "Z", "DEEP_1", "0 0 1") + constant("SEC", "X", "J2000", "1 0 0"))
        + frame("LOOP_A", 1600014, "TWO-VECTOR", constant("PRI", "Z", "LOOP_B", "0 0 1") + constant("SEC", "X", "J2000", "1 0 0"))
        + frame("LOOP_B", 1600015, "TWO-VECTOR", constant("PRI", "Z", "LOOP_A", "0 0 1") + constant("SEC", "X", "J2000", "1 0 0"))
        + frame("ITSELF", 1600016, "TWO-VECTOR", constant("PRI", "Z", "ITSELF", "0 0 1") + constant("SEC", "X", "J2000", "1 0 0"))
        + frame("TWICE_ABOUT_Z", 1600017, "EULER",
            "FRAME_%_EPOCH = @2000-JAN-01\nFRAME_%_AXES = ( 3 3 1 )\nFRAME_%_UNITS = 'DEGREES'\n"
            "FRAME_%_ANGLE_1_COEFFS = 1\nFRAME_%_ANGLE_2_COEFFS = 2\nFRAME_%_ANGLE_3_COEFFS = 3")
        + frame("SAME_AXIS", 1600018, "TWO-VECTOR", constant("PRI", "Z", "J2000", "0 0 1") + constant("SEC", "-Z", "J2000", "1 0 0"))
        + frame("NO_STATE", 1600019, "TRUE_EQUATOR_AND_EQUINOX_OF_DATE",
            "FRAME_%_PREC_MODEL = 'EARTH_IAU_1976'\nFRAME_%_NUT_MODEL = 'EARTH_IAU_1980'");
    // Loading must succeed although most of these definitions are bad: they are judged when a
    // frame is used, so one faulty frame does not block the others.
    ASSERT_TRUE(loadText("unsound.tf", kernel));
    struct Case {
        const char* frame;
        const char* shortMessage;
        const char* inLongMessage;
    };
    // The loop is stopped by the same depth limit as the deep chain and gets the same short
    // message, while a direct reference to itself has its own.
    const Case cases[] = {
        { "NEAR_PARALLEL", "SPICE(DEGENERATECASE)", "too near parallel" },
        { "WOBBLY", "SPICE(NOTSUPPORTED)", "'WOBBLE_OF_DATE'" },
        { "ABERRATED", "SPICE(NOTSUPPORTED)", "'LT+S'" },
        { "FROZEN_AND_ROTATING", "SPICE(BADFRAMESPEC)", "freeze epoch" },
        { "DEEP_2", "SPICE(RECURSIONTOODEEP)", "DATE_0" },
        { "LOOP_A", "SPICE(RECURSIONTOODEEP)", "LOOP_A" },
        { "ITSELF", "SPICE(SELFREFERENCE)", "FRAME_1600016_PRI_FRAME" },
        { "TWICE_ABOUT_Z", "SPICE(BADAXIS)", "middle axis" },
        { "SAME_AXIS", "SPICE(BADAXIS)", "same axis" },
        { "NO_STATE", "SPICE(INCOMPLETEFRAME)", "FRAME_1600019_ROTATION_STATE" },
    };
    double m[3][3];
    double x[6][6];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // Each frame is used once as the source through pxform_c and once as the target through
        // sxform_c, so both routines and both directions must refuse it. The loop relies on
        // expectError clearing the error; otherwise the next calls would return at once and show
        // the previous message.
        pxform_c(c.frame, "J2000", 0.0, m);
        EXPECT_TRUE(failed_c());
        std::string message = expectError(c.shortMessage);
        EXPECT_NE(message.find(c.inLongMessage), std::string::npos) << message;
        sxform_c("J2000", c.frame, 0.0, x);
        message = expectError(c.shortMessage);
        EXPECT_NE(message.find(c.inLongMessage), std::string::npos) << message;
    }
    // One level of nesting is within the limit.
    const Eigen::Matrix3d deep = rotation("DEEP_1", "J2000", 3.0e8);
    // The primary vector of DEEP_1 is the Z axis of DATE_0, so the two Z axes must coincide at any
    // epoch; their X axes need not.
    EXPECT_LT((deep.col(2) - rotation("DATE_0", "J2000", 3.0e8).col(2)).norm(), 1e-15);
}

} // namespace
