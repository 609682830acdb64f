#include "spice/frame_transforms.h"

#include "SpiceUsr.h"
#include "common/constants.h"
#include "spice/inertial_frames.h"

#include "tests/support/ck_segment_words.h"
#include "tests/support/daf_writer.h"
#include "tests/support/frame_kernel_text.h"
#include "tests/support/spice_toolkit_fixture.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <limits>
#include <cstdio>

namespace {

using Transform = Eigen::Matrix<double, 6, 6>;

// The toolkit's [angle]_axis: the axes turned by +angle, so vectors turn by -angle.
Eigen::Matrix3d frameRotation(int axis, double angle)
{
    return Eigen::AngleAxisd(-angle, Eigen::Vector3d::Unit(axis)).toRotationMatrix();
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A fixed-offset frame's definition: the form of its rotation (its SPEC) and the lines that give it.
std::string tkFrame(
    const std::string& name, int code, const std::string& relative, const std::string& form, const std::string& data)
{
    const std::string id = std::to_string(code);
    return "FRAME_" + name + " = " + id + "\nFRAME_" + id + "_NAME = '" + name + "'\nFRAME_" + id + "_CLASS = 4\nFRAME_"
        + id + "_CLASS_ID = " + id + "\nTKFRAME_" + id + "_RELATIVE = '" + relative + "'\nTKFRAME_" + id + "_SPEC = '"
        + form + "'\n" + data + "\n";
}

class FrameTransformsTest : public testsupport::SpiceToolkitFixture {
protected:
    bool loadFrames(const std::string& name, const std::string& data)
    {
        return load(writeFile(name, "KPL/FK\n\\begindata\n" + data + "\\begintext\n"));
    }

    // pxform_c expected to fail: the long message.
    static std::string failure(const char* from, const char* to, const char* shortMessage)
    {
        double m[3][3];
        pxform_c(from, to, 0.0, m);
        return expectError(shortMessage);
    }

    // ITRF93 relative to the ecliptic as the binary PCK tests write it over
    // [0, 1000] s in one record: the three angles as Chebyshev polynomials of
    // degree 2.
    static constexpr double kEarthRadius = 500.0;
    static constexpr double kEarthAngles[3][3] = { { 1.6, 2e-3, 1e-4 }, { 0.41, -1e-5, 3e-6 }, { 2.0, 7.3e-2, -2e-4 } };

    // ITRF93 turns by those angles, and its state transformation agrees with
    // the rotation's central differences.
    static void expectEarthTurnsByItsAngles()
    {
        for (double et : { 0.001, 250.0, 999.999 }) {
            SCOPED_TRACE(et);
            const double s = (et - 500.0) / kEarthRadius;
            double a[3];
            for (int i = 0; i < 3; ++i) {
                a[i] = kEarthAngles[i][0] + kEarthAngles[i][1] * s + kEarthAngles[i][2] * (2.0 * s * s - 1.0);
            }
            const Eigen::Matrix3d fromEcliptic
                = frameRotation(2, a[2]) * frameRotation(0, a[1]) * frameRotation(2, a[0]);
            const Eigen::Matrix3d expected = fromEcliptic * spice::InertialFrames::instance().rotationFromJ2000(17);
            EXPECT_TRUE(rotation("J2000", "ITRF93", et).isApprox(expected, 1e-15));
            const Transform x = stateTransform("ITRF93", "J2000", et);
            const Eigen::Matrix3d difference
                = (rotation("ITRF93", "J2000", et + 1e-3) - rotation("ITRF93", "J2000", et - 1e-3)) / 2e-3;
            EXPECT_LT((x.bottomLeftCorner<3, 3>() - difference).cwiseAbs().maxCoeff(), 1e-10);
        }
    }
};

// Io's orientation in pck00010, with three of its nutation-precession terms and Jupiter's angles for them.
const char* const kPlanetaryConstants
    = "KPL/PCK\n\\begindata\n"
      "BODY399_POLE_RA = ( 0. -0.641 0. )\nBODY399_POLE_DEC = ( 90. -0.557 0. )\n"
      "BODY399_PM = ( 190.147 360.9856235 0. )\n"
      "BODY501_POLE_RA = ( 268.05 -0.009 0. )\nBODY501_POLE_DEC = ( 64.50 0.003 0. )\n"
      "BODY501_PM = ( 200.39 203.4889538 0. )\n"
      "BODY501_NUT_PREC_RA = ( 0 0 0.094 0.024 )\n"
      "BODY501_NUT_PREC_DEC = ( 0 0 0.040 0.011 )\n"
      "BODY501_NUT_PREC_PM = ( 0 0 -0.085 -0.022 )\n"
      "BODY5_NUT_PREC_ANGLES = ( 73.32 91472.9 24.62 45137.2 283.90 4850.7\n"
      "                          355.80 1191.3 )\n"
      "\\begintext\n";

} // namespace

TEST_F(FrameTransformsTest, FixedOffsetsInEveryFormAgree)
{
    const double angles[3] = { 12.5, -37.25, 101.0 };
    // M = [a1]_3 [a2]_1 [a3]_2 turns the TK frame's coordinates into the relative frame's.
    const Eigen::Matrix3d m = frameRotation(2, angles[0] * kRadiansPerDegree)
        * frameRotation(0, angles[1] * kRadiansPerDegree) * frameRotation(1, angles[2] * kRadiansPerDegree);
    std::string columns;
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            columns += " " + number(m(row, column));
        }
    }
    const Eigen::Quaterniond q(m);
    auto anglesIn = [&](double scale) {
        return "( " + number(angles[0] * scale) + " " + number(angles[1] * scale) + " " + number(angles[2] * scale)
            + " )";
    };
    std::string frames = tkFrame("BY_DEGREES", 1400001, "J2000", "ANGLES",
                             "TKFRAME_1400001_ANGLES = " + anglesIn(1.0)
                                 + "\nTKFRAME_1400001_AXES = ( 3 1 2 )\nTKFRAME_1400001_UNITS = 'DEGREES'")
        + tkFrame("BY_MATRIX", 1400002, "J2000", "MATRIX", "TKFRAME_1400002_MATRIX = (" + columns + " )")
        + tkFrame("BY_QUATERNION", 1400003, "J2000", "QUATERNION",
            "TKFRAME_1400003_Q = ( " + number(q.w()) + " " + number(q.x()) + " " + number(q.y()) + " " + number(q.z())
                + " )");
    // The same angles in other units, its variables named by the frame's name.
    const std::pair<const char*, double> units[]
        = { { "RADIANS", kRadiansPerDegree }, { "ARCSECONDS", 3600.0 }, { "HOURANGLE", 1.0 / 15.0 } };
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string name = std::string("IN_") + units[i].first;
        const std::string id = std::to_string(1400010 + i);
        names.push_back(name);
        frames += "FRAME_" + name + " = " + id + "\nFRAME_" + id + "_NAME = '" + name + "'\nFRAME_" + id
            + "_CLASS = 4\nFRAME_" + id + "_CLASS_ID = " + id + "\nTKFRAME_" + name + "_RELATIVE = 'J2000'\nTKFRAME_"
            + name + "_SPEC = 'ANGLES'\nTKFRAME_" + name + "_ANGLES = " + anglesIn(units[i].second) + "\nTKFRAME_"
            + name + "_AXES = ( 3 1 2 )\nTKFRAME_" + name + "_UNITS = '" + units[i].first + "'\n";
    }
    ASSERT_TRUE(loadFrames("offsets.tf", frames));
    names.insert(names.end(), { "BY_DEGREES", "BY_MATRIX", "BY_QUATERNION" });
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(rotation(name.c_str(), "J2000", 1e8).isApprox(m, 1e-15));
        EXPECT_TRUE(rotation("J2000", name.c_str(), -1e8).isApprox(m.transpose(), 1e-15));
        EXPECT_TRUE(rotation(name.c_str(), "BY_MATRIX", 0.0).isIdentity(1e-15));
        EXPECT_TRUE((stateTransform(name.c_str(), "J2000", 0.0).bottomLeftCorner<3, 3>().isZero(0.0)));
        // tkfram_c gives the same definition: the frame it is fixed in and M.
        SpiceInt code = 0;
        namfrm_c(name.c_str(), &code);
        double offset[3][3] = {};
        SpiceInt relative = 0;
        SpiceBoolean found = SPICEFALSE;
        tkfram_c(code, offset, &relative, &found);
        EXPECT_TRUE(found);
        EXPECT_EQ(relative, 1);
        EXPECT_TRUE((Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(&offset[0][0]).isApprox(m, 1e-15)));
    }

    // The toolkit's example of an instrument mount: the frame kernel holds the opposite rotations, in reverse
    // order, of M = [0.129539306414]_Z [-45.006884881185]_Y [0.004898709285]_X, which turns spacecraft
    // coordinates into the instrument's.
    ASSERT_TRUE(loadFrames("mri.tf",
        tkFrame("DIF_SPACECRAFT", -140000, "J2000", "MATRIX", "TKFRAME_-140000_MATRIX = ( 1 0 0 0 1 0 0 0 1 )")
            + tkFrame("DIF_MRI", -140200, "DIF_SPACECRAFT", "ANGLES",
                "TKFRAME_-140200_ANGLES = ( -0.004898709285, 45.006884881185, -0.129539306414 )\n"
                "TKFRAME_-140200_AXES = ( 1, 2, 3 )\nTKFRAME_-140200_UNITS = 'DEGREES'")));
    const Eigen::Matrix3d mount = frameRotation(2, 0.129539306414 * kRadiansPerDegree)
        * frameRotation(1, -45.006884881185 * kRadiansPerDegree) * frameRotation(0, 0.004898709285 * kRadiansPerDegree);
    EXPECT_TRUE(rotation("DIF_SPACECRAFT", "DIF_MRI", 0.0).isApprox(mount, 1e-15));
}

TEST_F(FrameTransformsTest, ChainsMeetAtTheFirstFrameTheyShare)
{
    ASSERT_TRUE(load(writeFile("constants.tpc", kPlanetaryConstants)));
    const std::string bus = "FRAME_PROBE_BUS = -900000\nFRAME_-900000_NAME = 'PROBE_BUS'\nFRAME_-900000_CLASS = 3\n"
                            "FRAME_-900000_CLASS_ID = -900000\n";
    ASSERT_TRUE(loadFrames("probe.tf",
        bus
            + tkFrame("PROBE_CAMERA", -900100, "PROBE_BUS", "ANGLES",
                "TKFRAME_-900100_ANGLES = ( 10 20 30 )\nTKFRAME_-900100_AXES = ( 1 2 3 )\n"
                "TKFRAME_-900100_UNITS = 'DEGREES'")
            + tkFrame("PROBE_STARS", -900200, "PROBE_BUS", "ANGLES",
                "TKFRAME_-900200_ANGLES = ( -5 0 90 )\nTKFRAME_-900200_AXES = ( 3 1 3 )\n"
                "TKFRAME_-900200_UNITS = 'DEGREES'")
            + tkFrame("EARTH_FIXED", 10081, "IAU_EARTH", "MATRIX", "TKFRAME_10081_MATRIX = ( 1 0 0 0 1 0 0 0 1 )")
            + tkFrame("IO_SITE", 1400501, "IAU_IO", "ANGLES",
                "TKFRAME_1400501_ANGLES = ( -140 -60 180 )\nTKFRAME_1400501_AXES = ( 3 2 3 )\n"
                "TKFRAME_1400501_UNITS = 'DEGREES'")));
    const Eigen::Matrix3d camera = frameRotation(0, 10 * kRadiansPerDegree) * frameRotation(1, 20 * kRadiansPerDegree)
        * frameRotation(2, 30 * kRadiansPerDegree);
    const Eigen::Matrix3d stars = frameRotation(2, -5 * kRadiansPerDegree) * frameRotation(2, 90 * kRadiansPerDegree);
    // The bus's attitude is not loaded, and not needed between frames fixed on it.
    EXPECT_TRUE(rotation("PROBE_CAMERA", "PROBE_STARS", 0.0).isApprox(stars.transpose() * camera, 1e-15));
    EXPECT_TRUE(rotation("PROBE_BUS", "PROBE_CAMERA", 0.0).isApprox(camera.transpose(), 1e-15));
    const std::string message = failure("PROBE_CAMERA", "IAU_EARTH", "SPICE(NOFRAMECONNECT)");
    EXPECT_NE(message.find("PROBE_CAMERA (frame code -900100) to IAU_EARTH (frame code 10013)"), std::string::npos);
    EXPECT_NE(message.find("structure -900000"), std::string::npos) << message;

    EXPECT_TRUE(rotation("EARTH_FIXED", "J2000", 3e8).isApprox(rotation("IAU_EARTH", "J2000", 3e8), 1e-15));
    EXPECT_TRUE(rotation("IO_SITE", "IAU_EARTH", 3e8)
                    .isApprox(rotation("J2000", "IAU_EARTH", 3e8) * rotation("IAU_IO", "J2000", 3e8)
                            * rotation("IO_SITE", "IAU_IO", 3e8),
                        1e-15));
}

TEST_F(FrameTransformsTest, AngularVelocityIsTheDerivativeOfTheRotation)
{
    ASSERT_TRUE(load(writeFile("constants.tpc", kPlanetaryConstants)));
    ASSERT_TRUE(loadFrames("site.tf",
        tkFrame("IO_SITE", 1400501, "IAU_IO", "ANGLES",
            "TKFRAME_1400501_ANGLES = ( -140 -60 180 )\nTKFRAME_1400501_AXES = ( 3 2 3 )\n"
            "TKFRAME_1400501_UNITS = 'DEGREES'")
            + "FRAME_PROBE_BUS = -900000\nFRAME_-900000_NAME = 'PROBE_BUS'\nFRAME_-900000_CLASS = 3\n"
              "FRAME_-900000_CLASS_ID = -900000\nCK_-900000_SCLK = -900\n"
              "SCLK_DATA_TYPE_900 = 1\nSCLK01_N_FIELDS_900 = 2\nSCLK01_MODULI_900 = ( 4294967296 256 )\n"
              "SCLK01_COEFFICIENTS_900 = ( 0 0 1 )\n"));
    // A bus whose attitude instances, without rates, turn about changing axes, 20 s apart.
    std::vector<testsupport::PointingInstance> instances;
    for (int i = 0; i <= 10; ++i) {
        const double et = 20.0 * i;
        const Eigen::Quaterniond q = Eigen::AngleAxisd(0.01 * et, Eigen::Vector3d(0.3, 1.0, -0.2).normalized())
            * Eigen::AngleAxisd(0.0004 * et * et, Eigen::Vector3d::UnitX());
        instances.push_back({ et * 256.0, q });
    }
    testsupport::DafWriter writer("DAF/CK", 2, 6);
    writer.addArray({ 0.0, 200.0 * 256.0 }, { -900000, 17, 3, 0 }, "BUS",
        testsupport::interpolatedPointingWords(instances, { 0.0 }, false));
    ASSERT_TRUE(load(writeFile("bus.bc", writer.bytes())));

    // Central differences over 2h agree with the derivative to 1e-7: for the planets (h = 1 s) the
    // rounding of prime meridian angles of 2e4 rad (4e-12 rad) limits them to 5e-8, and for the bus,
    // which turns at up to 0.17 rad/s (h = 1e-4 s), their error (ω h)² / 6 is below 1e-10.
    struct Case {
        const char* from;
        const char* to;
        double et;
        double h;
    };
    const Case cases[] = {
        { "IAU_EARTH", "J2000", 3e8, 1.0 },
        { "J2000", "IAU_IO", -2e8, 1.0 },
        { "IO_SITE", "ECLIPJ2000", 5e8, 1.0 },
        { "IAU_IO", "IAU_EARTH", 1e7, 1.0 },
        // Within one interpolation step, and across the bus's frame into Io's.
        { "PROBE_BUS", "J2000", 47.0, 1e-4 },
        { "IO_SITE", "PROBE_BUS", 133.0, 1e-4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        const Transform x = stateTransform(c.from, c.to, c.et);
        EXPECT_TRUE((x.topLeftCorner<3, 3>().isApprox(rotation(c.from, c.to, c.et), 1e-15)));
        EXPECT_TRUE((x.bottomRightCorner<3, 3>() == x.topLeftCorner<3, 3>()));
        EXPECT_TRUE((x.topRightCorner<3, 3>().isZero(0.0)));
        const Eigen::Matrix3d difference
            = (rotation(c.from, c.to, c.et + c.h) - rotation(c.from, c.to, c.et - c.h)) / (2.0 * c.h);
        const Eigen::Matrix3d derivative = x.bottomLeftCorner<3, 3>();
        EXPECT_LT((derivative - difference).cwiseAbs().maxCoeff(), 1e-7 * derivative.cwiseAbs().maxCoeff())
            << x.bottomLeftCorner<3, 3>() << "\n\n"
            << difference;
    }
}

TEST_F(FrameTransformsTest, ConstantsMayReferToAnotherFrameAndEpoch)
{
    // Eros's constants referred to B1950 and to the epoch 1950 JAN 1 00:00 TDB.
    ASSERT_TRUE(load(writeFile("eros.tpc",
        "KPL/PCK\n\\begindata\nBODY2000433_POLE_RA = ( 11.35 )\nBODY2000433_POLE_DEC = ( 17.22 )\n"
        "BODY2000433_PM = ( 326.07 1639.38864745 )\nBODY2000433_CONSTANTS_REF_FRAME = 2\n"
        "BODY2000433_CONSTANTS_JED_EPOCH = 2433282.5\n\\begintext\n")));
    const double et = 1.2345e8;
    const double days = (et - (2433282.5 - 2451545.0) * 86400.0) / 86400.0;
    const Eigen::Matrix3d fromB1950 = frameRotation(2, (326.07 + 1639.38864745 * days) * kRadiansPerDegree)
        * frameRotation(0, (90.0 - 17.22) * kRadiansPerDegree) * frameRotation(2, (90.0 + 11.35) * kRadiansPerDegree);
    const Eigen::Matrix3d expected = fromB1950 * spice::InertialFrames::instance().rotationFromJ2000(2);
    EXPECT_TRUE(rotation("J2000", "IAU_EROS", et).isApprox(expected, 1e-12));
}

TEST_F(FrameTransformsTest, BinaryOrientationTakesPrecedenceWhereItHasData)
{
    ASSERT_TRUE(load(writeFile("constants.tpc", kPlanetaryConstants)));
    std::vector<double> words { 500.0, kEarthRadius };
    for (const auto& angle : kEarthAngles) {
        words.insert(words.end(), { angle[0], angle[1], angle[2] });
    }
    words.insert(words.end(), { 0.0, 1000.0, 11.0, 1.0 });
    testsupport::DafWriter writer("DAF/PCK", 2, 5);
    writer.addArray({ 0.0, 1000.0 }, { 3000, 17, 2 }, "EARTH", words);
    ASSERT_TRUE(load(writeFile("earth.bpc", writer.bytes())));
    expectEarthTurnsByItsAngles();
    // Outside the segment there are no text constants for ITRF93.
    double m[3][3];
    pxform_c("ITRF93", "J2000", 1000.5, m);
    EXPECT_NE(expectError("SPICE(FRAMEDATANOTFOUND)").find("BODY3000_POLE_RA"), std::string::npos);

    // A segment of a type this program does not read.
    testsupport::DafWriter other("DAF/PCK", 2, 5);
    other.addArray({ 2000.0, 3000.0 }, { 3000, 1, 1 }, "EARTH", words);
    ASSERT_TRUE(load(writeFile("type1.bpc", other.bytes())));
    pxform_c("ITRF93", "J2000", 2500.0, m);
    EXPECT_NE(expectError("SPICE(NOTSUPPORTED)").find("binary PCK type 1"), std::string::npos);
}

TEST_F(FrameTransformsTest, BinaryOrientationFromAnglesAndRatesTakesTheRatesFromTheFile)
{
    // The angles of the type 2 test, then three polynomials for their rates
    // in radians per second, here the angles' own derivatives.
    auto segment = [](double rateScale) {
        std::vector<double> words { 500.0, kEarthRadius };
        for (const auto& angle : kEarthAngles) {
            words.insert(words.end(), { angle[0], angle[1], angle[2] });
        }
        // d/ds (c0 + c1 s + c2 (2 s^2 - 1)) = c1 + 4 c2 s, per second over the radius.
        for (const auto& angle : kEarthAngles) {
            words.insert(
                words.end(), { rateScale * angle[1] / kEarthRadius, rateScale * 4.0 * angle[2] / kEarthRadius, 0.0 });
        }
        words.insert(words.end(), { 0.0, 1000.0, 20.0, 1.0 });
        testsupport::DafWriter writer("DAF/PCK", 2, 5);
        writer.addArray({ 0.0, 1000.0 }, { 3000, 17, 3 }, "EARTH", words);
        return writer.bytes();
    };
    ASSERT_TRUE(load(writeFile("constants.tpc", kPlanetaryConstants)));
    ASSERT_TRUE(load(writeFile("earth3.bpc", segment(1.0))));
    expectEarthTurnsByItsAngles();
    // The rates are the file's, not the angles' derivatives: with zero rate
    // polynomials the frame turns as before and the transformation holds no rate.
    const Eigen::Matrix3d turned = rotation("J2000", "ITRF93", 250.0);
    ASSERT_TRUE(load(writeFile("still.bpc", segment(0.0))));
    EXPECT_TRUE(rotation("J2000", "ITRF93", 250.0).isApprox(turned, 1e-15));
    const Transform still = stateTransform("ITRF93", "J2000", 250.0);
    const double stillRate = still.bottomLeftCorner<3, 3>().cwiseAbs().maxCoeff();
    EXPECT_LT(stillRate, 1e-18);
    EXPECT_TRUE((still.topLeftCorner<3, 3>().isApprox(rotation("ITRF93", "J2000", 250.0), 1e-15)));
}

TEST_F(FrameTransformsTest, BinaryOrientationFromAngleRatesIntegratesThem)
{
    // ITRF93 relative to the ecliptic as angles in degrees changing at
    // r + k t degrees per day (t in days past J2000): a + r t + k t²/2. Two
    // records of half a day from J2000; each holds its rates' two Chebyshev
    // coefficients and its angles at its midpoint.
    const double a[3] = { 90.3, 66.5, 190.0 };
    const double r[3] = { 0.1, -0.02, 360.9856 };
    const double k[3] = { 0.4, 0.05, -1.5 };
    auto angle = [&](int i, double days) { return a[i] + r[i] * days + 0.5 * k[i] * days * days; };
    std::vector<double> words;
    for (int record = 0; record < 2; ++record) {
        const double middle = 0.25 + 0.5 * record;
        for (int i = 0; i < 3; ++i) {
            words.insert(words.end(), { r[i] + k[i] * middle, k[i] * 0.25, angle(i, middle) });
        }
    }
    words.insert(words.end(), { kRadiansPerDegree, kSecondsPerDay, 2451545.0, 0.0, 0.5, 9.0, 2.0 });
    testsupport::DafWriter writer("DAF/PCK", 2, 5);
    writer.addArray({ 0.0, kSecondsPerDay }, { 3000, 17, 20 }, "EARTH", words);
    ASSERT_TRUE(load(writeFile("earth20.bpc", writer.bytes())));
    for (double et : { 0.0, 1000.0, 21600.0, 43200.0, 43200.5, 80000.0, kSecondsPerDay }) {
        SCOPED_TRACE(et);
        const double days = et / kSecondsPerDay;
        // The rate is checked against a central difference inside the coverage only.
        const bool inside = et > 0.0 && et < kSecondsPerDay;
        const Eigen::Matrix3d fromEcliptic = frameRotation(2, angle(2, days) * kRadiansPerDegree)
            * frameRotation(0, angle(1, days) * kRadiansPerDegree)
            * frameRotation(2, angle(0, days) * kRadiansPerDegree);
        const Eigen::Matrix3d expected = fromEcliptic * spice::InertialFrames::instance().rotationFromJ2000(17);
        EXPECT_TRUE(rotation("J2000", "ITRF93", et).isApprox(expected, 1e-13));
        if (inside) {
            const Transform x = stateTransform("ITRF93", "J2000", et);
            const Eigen::Matrix3d difference
                = (rotation("ITRF93", "J2000", et + 1e-2) - rotation("ITRF93", "J2000", et - 1e-2)) / 2e-2;
            EXPECT_LT((x.bottomLeftCorner<3, 3>() - difference).cwiseAbs().maxCoeff(), 1e-10);
        }
    }
}

TEST_F(FrameTransformsTest, MissingAndUnsoundDefinitionsAreNamed)
{
    ASSERT_TRUE(load(writeFile("satellite.tpc",
        "KPL/PCK\n\\begindata\nBODY502_POLE_RA = ( 268.08 -0.009 0. )\nBODY502_POLE_DEC = ( 64.51 0.003 0. )\n"
        "BODY502_PM = ( 36.022 101.3747235 0. )\nBODY502_NUT_PREC_RA = ( 0 0 0 1.086 )\n\\begintext\n")));
    const std::string rotationData = "TKFRAME_%_ANGLES = ( 1 2 3 )\nTKFRAME_%_AXES = ( 1 2 3 )\n";
    auto frame = [](const std::string& name, int code, const std::string& relative, const std::string& form,
                     std::string data) {
        for (std::size_t at; (at = data.find('%')) != std::string::npos;) {
            data.replace(at, 1, std::to_string(code));
        }
        return tkFrame(name, code, relative, form, data);
    };
    ASSERT_TRUE(loadFrames("frames.tf",
        frame("LOOP_A", 1400001, "LOOP_B", "MATRIX", "TKFRAME_%_MATRIX = ( 1 0 0 0 1 0 0 0 1 )")
            + frame("LOOP_B", 1400002, "LOOP_A", "MATRIX", "TKFRAME_%_MATRIX = ( 1 0 0 0 1 0 0 0 1 )")
            + frame("NO_UNITS", 1400003, "J2000", "ANGLES", rotationData)
            + frame("FURLONGS", 1400004, "J2000", "ANGLES", rotationData + "TKFRAME_%_UNITS = 'FURLONGS'")
            + frame("FOURTH_AXIS", 1400005, "J2000", "ANGLES",
                "TKFRAME_%_ANGLES = ( 1 2 3 )\nTKFRAME_%_AXES = ( 1 4 3 )\nTKFRAME_%_UNITS = 'DEGREES'")
            + frame("STRETCHED", 1400006, "J2000", "MATRIX", "TKFRAME_%_MATRIX = ( 2 0 0 0 1 0 0 0 1 )")
            + frame("MIRRORED", 1400007, "J2000", "MATRIX", "TKFRAME_%_MATRIX = ( -1 0 0 0 1 0 0 0 1 )")
            + frame("NO_MATRIX", 1400008, "J2000", "MATRIX", "")
            + frame("NULL_QUATERNION", 1400009, "J2000", "QUATERNION", "TKFRAME_%_Q = ( 0 0 0 0 )")
            + frame("EULER", 1400010, "J2000", "EULER", "")
            + frame("NOWHERE", 1400011, "NO_SUCH_FRAME", "MATRIX", "TKFRAME_%_MATRIX = ( 1 0 0 0 1 0 0 0 1 )")
            + "FRAME_NADIR = 1400012\nFRAME_1400012_NAME = 'NADIR'\nFRAME_1400012_CLASS = 5\n"
              "FRAME_1400012_CLASS_ID = 1400012\n"
            + "FRAME_HALF_DONE = 1400013\nFRAME_1400013_NAME = 'HALF_DONE'\nFRAME_1400013_CLASS = 4\n"
            + "FRAME_ODD_CLASS = 1400014\nFRAME_1400014_NAME = 'ODD_CLASS'\nFRAME_1400014_CLASS = 7\n"
              "FRAME_1400014_CLASS_ID = 1400014\n"
            + "FRAME_EME2000 = 1400015\nFRAME_1400015_NAME = 'EME2000'\nFRAME_1400015_CLASS = 1\n"
              "FRAME_1400015_CLASS_ID = 1\n"
            + "FRAME_FALSE_ALIAS = 1400016\nFRAME_1400016_NAME = 'FALSE_ALIAS'\nFRAME_1400016_CLASS = 1\n"
              "FRAME_1400016_CLASS_ID = 99\n"));
    struct Case {
        const char* frame;
        const char* shortMessage;
        const char* inLongMessage;
    };
    const Case cases[] = {
        { "NOT_A_FRAME", "SPICE(UNKNOWNFRAME)", "'NOT_A_FRAME'" },
        { "IAU_MARS", "SPICE(FRAMEDATANOTFOUND)", "BODY499_POLE_RA" },
        { "IAU_EUROPA", "SPICE(INSUFFICIENTANGLES)", "BODY5_NUT_PREC_ANGLES" },
        { "LOOP_A", "SPICE(TOOMANYLEVELS)", "LOOP_A (frame code 1400001)" },
        { "NO_UNITS", "SPICE(INCOMPLETEFRAME)", "TKFRAME_1400003_UNITS" },
        { "FURLONGS", "SPICE(BADFRAMESPEC)", "'FURLONGS'" },
        { "FOURTH_AXIS", "SPICE(BADFRAMESPEC)", "axis 4" },
        { "STRETCHED", "SPICE(NOTAROTATION)", "TKFRAME_1400006_MATRIX" },
        { "MIRRORED", "SPICE(NOTAROTATION)", "not a rotation" },
        { "NO_MATRIX", "SPICE(INCOMPLETEFRAME)", "nine numbers" },
        { "NULL_QUATERNION", "SPICE(BADFRAMESPEC)", "TKFRAME_1400009_Q" },
        { "EULER", "SPICE(BADFRAMESPEC)", "'EULER'" },
        { "NOWHERE", "SPICE(UNKNOWNFRAME)", "'NO_SUCH_FRAME'" },
        { "NADIR", "SPICE(INCOMPLETEFRAME)", "FRAME_1400012_DEF_STYLE" },
        { "HALF_DONE", "SPICE(INCOMPLETEFRAME)", "FRAME_1400013_CLASS_ID" },
        { "ODD_CLASS", "SPICE(BADFRAMECLASS)", "class 7" },
        { "FALSE_ALIAS", "SPICE(BADFRAMESPEC)", "class ID 99" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const std::string message = failure(c.frame, "J2000", c.shortMessage);
        EXPECT_NE(message.find(c.inLongMessage), std::string::npos) << message;
        // tkfram_c refuses a fixed-offset frame's own definition with the same error.
        SpiceInt code = 0;
        namfrm_c(c.frame, &code);
        SpiceInt center = 0;
        SpiceInt frameClass = 0;
        SpiceInt classId = 0;
        SpiceBoolean found = SPICEFALSE;
        frinfo_c(code, &center, &frameClass, &classId, &found);
        if (!found || frameClass != SPICE_FRMTYP_TK || std::string(c.frame) == "LOOP_A") {
            continue;
        }
        double offset[3][3];
        SpiceInt relative = 0;
        found = SPICETRUE;
        tkfram_c(code, offset, &relative, &found);
        EXPECT_FALSE(found);
        const std::string definition = expectError(c.shortMessage);
        EXPECT_NE(definition.find(c.inLongMessage), std::string::npos) << definition;
    }
    EXPECT_TRUE(rotation("EME2000", "J2000", 0.0).isIdentity(0.0));
    EXPECT_TRUE(rotation("B1950", "EME2000", 0.0).isApprox(spice::InertialFrames::instance().rotation(2, 1), 1e-16));

    double m[3][3];
    double x[6][6];
    pxform_c(nullptr, "J2000", 0.0, m);
    expectError("SPICE(NULLPOINTER)");
    pxform_c("J2000", "", 0.0, m);
    expectError("SPICE(EMPTYSTRING)");
    pxform_c("J2000", "J2000", 0.0, nullptr);
    expectError("SPICE(NULLPOINTER)");
    sxform_c("J2000", "J2000", 0.0, nullptr);
    expectError("SPICE(NULLPOINTER)");
    sxform_c("J2000", "NOT_A_FRAME", 0.0, x);
    expectError("SPICE(UNKNOWNFRAME)");
}

TEST_F(FrameTransformsTest, ChainsAreFollowedUpToTheirLimitAndLoopsAreToldAsLoops)
{
    using testsupport::fixedOffsetChain;
    static_assert(spice::FrameTransforms::kMaxChainLength == 100, "the cases below count 100 links");
    // Chains of fixed-offset frames down to J2000, a loop of 100 frames, a
    // frame fixed to it and a short chain leading into it, and a loop of 5
    // frames with a short chain leading into it.
    ASSERT_TRUE(loadFrames("chains.tf",
        fixedOffsetChain("CHAIN64", 1410000, 64, "J2000") + fixedOffsetChain("CHAIN65", 1420000, 65, "J2000")
            + fixedOffsetChain("CHAIN100", 1430000, 100, "J2000") + fixedOffsetChain("CHAIN101", 1440000, 101, "J2000")
            + fixedOffsetChain("LOOP100", 1450000, 100, "LOOP100_1")
            + testsupport::fixedOffsetFrame("ON_LOOP", 1460001, "LOOP100_60")
            + fixedOffsetChain("TAIL", 1470000, 3, "LOOP100_40") + fixedOffsetChain("RING", 1480000, 5, "RING_1")
            + fixedOffsetChain("INTO_RING", 1490000, 2, "RING_3")));
    struct Case {
        const char* from;
        const char* to;
        const char* shortMessage; // none: the rotation is the identity
        const char* inLongMessage;
    };
    const char* const tooLong = "The chain of frames from CHAIN101_1 (frame code 1440001) has more than 100 links, "
                                "the most the frame subsystem follows.";
    const Case cases[] = {
        { "CHAIN64_1", "J2000", nullptr, "" },
        { "CHAIN65_1", "J2000", nullptr, "" },
        { "CHAIN100_1", "J2000", nullptr, "" },
        { "J2000", "CHAIN100_1", nullptr, "" },
        // 101 links, each sound: the chain is longer than followed, and says so.
        { "CHAIN101_1", "J2000", "SPICE(TOOMANYLEVELS)", tooLong },
        { "J2000", "CHAIN101_1", "SPICE(TOOMANYLEVELS)", tooLong },
        { "CHAIN101_2", "J2000", nullptr, "" },
        { "CHAIN101_1", "CHAIN101_101", nullptr, "" },
        // A loop is told as a loop, from where the chain enters it.
        { "LOOP100_1", "J2000", "SPICE(TOOMANYLEVELS)",
            "The chain of frames from LOOP100_1 (frame code 1450001) comes back to itself after 100 links: the loaded "
            "frame definitions refer back to themselves." },
        { "J2000", "LOOP100_37", "SPICE(TOOMANYLEVELS)", "from LOOP100_37 (frame code 1450037) comes back to itself" },
        { "INTO_RING_1", "J2000", "SPICE(TOOMANYLEVELS)",
            "The chain of frames from INTO_RING_1 (frame code 1490001) comes back to RING_3 (frame code 1480003) after "
            "5 links: the loaded frame definitions refer back to themselves." },
        // Into a loop whose frames take the rest of the links: the limit is met first.
        { "TAIL_1", "J2000", "SPICE(TOOMANYLEVELS)",
            "The chain of frames from TAIL_1 (frame code 1470001) has more than 100 links" },
        // Frames that lead into a loop turn into the loop's frames, whichever side loops.
        { "TAIL_1", "LOOP100_1", nullptr, "" },
        { "LOOP100_1", "TAIL_1", nullptr, "" },
        { "LOOP100_70", "ON_LOOP", nullptr, "" },
        { "ON_LOOP", "TAIL_2", nullptr, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        if (c.shortMessage == nullptr) {
            EXPECT_TRUE(rotation(c.from, c.to, 0.0).isIdentity(0.0));
            EXPECT_FALSE(failed_c());
            continue;
        }
        const std::string message = failure(c.from, c.to, c.shortMessage);
        EXPECT_NE(message.find(c.inLongMessage), std::string::npos) << message;
    }
}

TEST_F(FrameTransformsTest, EpochsThatAreNotFiniteAreRefused)
{
    ASSERT_TRUE(load(writeFile("planets.tpc", kPlanetaryConstants)));
    double m[3][3];
    double x[6][6];
    for (double epoch : { std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity() }) {
        // Inertial pairs too: no epoch that is not finite gets an answer.
        for (const char* frame : { "IAU_EARTH", "IAU_IO", "ECLIPJ2000" }) {
            SCOPED_TRACE(frame);
            pxform_c(frame, "J2000", epoch, m);
            EXPECT_NE(expectError("SPICE(INVALIDEPOCH)").find("pxform_c"), std::string::npos);
            sxform_c("J2000", frame, epoch, x);
            EXPECT_NE(expectError("SPICE(INVALIDEPOCH)").find("sxform_c"), std::string::npos);
        }
    }
    // A finite epoch so far out that the prime meridian's angle loses all meaning still gives a rotation.
    EXPECT_TRUE(rotation("IAU_EARTH", "J2000", 1e300).allFinite());
}
