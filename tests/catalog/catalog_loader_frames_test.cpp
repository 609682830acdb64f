/*
 * Checks how CatalogLoader turns JSON frame items, and the directions inside them, into scene
 * frames, and what it reports about items it refuses or doubts. The fixture puts an Earth and a
 * Moon in a catalog, and its read() clears the loader's message log before loading a frame, so the
 * whole log can be compared with an expected text. Three outcomes are told apart: no frame with a
 * message, a frame with an empty log, and a frame returned together with a warning. Relative
 * directions report through Qt's debug output instead of the log. The last two tests first load a
 * text kernel they write themselves, and check that no SPICE error status stays set.
 */
#include "app/catalog/catalog_loader.h"

#include "app/catalog/universe_catalog.h"
#include "app/ephemeris/spice_frame.h"
#include "app/units/measurement_units.h"
#include "tests/catalog/json_items.h"
#include "tests/support/frame_kernel_text.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/sphere_geometry.h"
#include "tests/support/spice_toolkit_fixture.h"

#include "spice/SpiceUsr.h"
#include "tavril/scene/body.h"
#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/constant_frame_direction.h"
#include "tavril/scene/dun_body_fixed_frame.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/relative_position_vector.h"
#include "tavril/scene/relative_velocity_vector.h"
#include "tavril/scene/trajectory.h"
#include "tavril/scene/two_vector_frame.h"
#include "tavril/scene/universe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tavril::CountedPtr;
using tavril::Frame;
using testsupport::jsonItem;
using testsupport::jsonObject;
using testsupport::QtMessageCapture;

// The position of a label is the axis number that TwoVectorFrame is expected to return, so the
// order must not change. An axis and its opposite are three places apart: "+Y" is 1 and "-y" is 4.
// The mix of cases and the optional plus sign are deliberate, since the loader has to accept these
// spellings.
const char* const kAxisLabels[] = { "x", "+Y", "z", "-x", "-y", "-Z" };

// Tests share no state through this fixture: GoogleTest builds a new one for each test, with its
// own universe, loader and catalog.
class FrameItems : public testsupport::SpiceToolkitFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, because overriding SetUp would otherwise skip its
        // preparation of the SPICE toolkit.
        SpiceToolkitFixture::SetUp();
        // The order fixes the indices used later: bodies[0] is Earth and bodies[1] is Moon. The
        // spelling matters too, as the tests expect "earth" and "moon" not to be found.
        for (const char* name : { "Earth", "Moon" }) {
            CountedPtr<tavril::Body> body(new tavril::Body);
            body->setName(name);
            body->setGeometry(CountedPtr<tavril::Geometry>(new testsupport::SphereGeometry(1000.0)));
            catalog.addBody(name, body.get(), nullptr);
            // Holding a counted reference here keeps the body alive after the loop variable goes,
            // whatever the catalog does with the raw pointer it was given.
            bodies.push_back(body);
        }
    }

    // Returns null when the item is refused. Messages from an earlier item are dropped first, so
    // after the call the log tells of this item alone. Tests that call the loader directly do not
    // get this clearing.
    CountedPtr<Frame> read(const std::string& text)
    {
        loader.clearMessageLog();
        return loader.loadFrame(jsonObject(CatalogFamily::Frame, text), &catalog);
    }

    // A two-vector frame from Earth to Moon along these axes.
    static std::string twoVector(const std::string& primaryAxis, const std::string& secondaryAxis)
    {
        // The labels are pasted into the JSON without escaping, so they must not contain quotes or
        // backslashes. The primary direction is a position and the secondary a velocity, which
        // lets a test notice if the loader swaps them.
        return R"({"type": "TwoVector", "primaryAxis": ")" + primaryAxis + R"(", "secondaryAxis": ")" + secondaryAxis
            + R"(", "primary": {"type": "RelativePosition", "observer": "Earth", "target": "Moon"},
            "secondary": {"type": "RelativeVelocity", "observer": "Earth", "target": "Moon"}})";
    }

    // Members are built in the order of declaration, so the universe has to stay above the loader
    // that is constructed from it.
    CountedPtr<tavril::Universe> universe { new tavril::Universe };
    CatalogLoader loader { universe };
    UniverseCatalog catalog;
    std::vector<CountedPtr<tavril::Body>> bodies;
};

// The expected logs also pin the order of the checks. With empty direction objects and a
// primaryAxis of 1, the complaint is about the axis, so axes are examined before the directions
// are read. A bad primary direction ends the work at once: the empty secondary beside it adds no
// second message.
TEST_F(FrameItems, RefusedItemsAndTheirMessages)
{
    // The log is matched in full, with its closing newline, so an extra message fails the case as
    // surely as a missing one. An item without a type yields two lines, one for the missing key
    // and one for the empty type name. A direction of length 1e-13 counts as zero although it is
    // not exactly so.
    struct Case {
        std::string item;
        const char* log;
    } cases[] = {
        { R"({})", "Frame definition is missing type.\nUnknown frame type ''\n" },
        { R"({"type": "Galactic"})", "Unknown frame type 'Galactic'\n" },
        { R"({"type": "icrf"})", "Unknown frame type 'icrf'\n" },
        { R"({"type": "BodyFixed"})", "BodyFixed frame is missing body name.\n" },
        { R"({"type": "BodyFixed", "body": "earth"})", "BodyFixed frame refers to unknown body 'earth'\n" },
        { R"({"type": "TwoVector", "secondary": {}, "primaryAxis": "x", "secondaryAxis": "y"})",
            "Invalid or missing primary direction in TwoVector frame\n" },
        { R"({"type": "TwoVector", "primary": {}, "primaryAxis": "x", "secondaryAxis": "y"})",
            "Invalid or missing secondary direction in TwoVector frame\n" },
        { R"({"type": "TwoVector", "primary": {}, "secondary": {}, "primaryAxis": 1, "secondaryAxis": "y"})",
            "Invalid or missing primary axis in TwoVector frame\n" },
        { R"({"type": "TwoVector", "primary": {}, "secondary": {}, "primaryAxis": "x"})",
            "Invalid or missing secondary axis in TwoVector frame\n" },
        { twoVector("x+", "y"), "Invalid label 'x+' for primary axis in TwoVector frame\n" },
        { twoVector("x", "w"), "Invalid label 'w' for secondary axis in TwoVector frame\n" },
        { R"({"type": "TwoVector", "primary": {}, "secondary": {}, "primaryAxis": "x", "secondaryAxis": "y"})",
            "Bad or missing type for TwoVector frame direction.\n" },
        { R"({"type": "TwoVector", "primary": {"type": "Relativeposition"}, "secondary": {}, "primaryAxis": "x",
            "secondaryAxis": "y"})", "Unknoown TwoVector frame direction type 'Relativeposition'\n" },
        { R"({"type": "TwoVector", "primary": {"type": "ConstantVector", "direction": [1, 0, 0]},
            "secondary": {"type": "ConstantVector"}, "primaryAxis": "x", "secondaryAxis": "y"})",
            "Direction missing for ConstantVector\n" },
        { R"({"type": "TwoVector", "primary": {"type": "ConstantVector", "direction": [1, 0]},
            "secondary": {}, "primaryAxis": "x", "secondaryAxis": "y"})",
            "Invalid vector given for ConstantVector direction. Cannot read primary.direction '[1,0]' as a vector (a list of three numbers).\n" },
        { R"({"type": "TwoVector", "primary": {"type": "ConstantVector", "direction": [0, 0, 1e-13]},
            "secondary": {}, "primaryAxis": "x", "secondaryAxis": "y"})",
            "Zero vector is not permitted for ConstantVector direction\n" },
        { R"({"type": "TwoVector", "primary": {"type": "ConstantVector", "direction": [0, 0, 1], "frame": 5},
            "secondary": {}, "primaryAxis": "x", "secondaryAxis": "y"})", "Invalid frame given for ConstantVector\n" },
        { R"({"type": "TwoVector", "primary": {"type": "ConstantVector", "direction": [0, 0, 1], "frame": "J2000"},
            "secondary": {}, "primaryAxis": "x", "secondaryAxis": "y"})", "Unknown inertial frame: 'J2000'\n" },
        { R"({"type": "Spice"})", "Bad or missing SPICE frame name\n" },
        { R"({"type": "Spice", "name": "NO_SUCH_FRAME"})", "Unknown SPICE frame 'NO_SUCH_FRAME'.\n" },
        { R"({"type": "Spice", "name": ""})", "Unknown SPICE frame ''.\n" },
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(read(c.item)) << c.item;
        EXPECT_EQ(loader.messageLog().toStdString(), c.log) << c.item;
        // An unknown SPICE name must not leave the toolkit's error status set, since that could
        // spoil later SPICE calls.
        EXPECT_FALSE(failed_c()) << c.item;
    }
}

// A relative direction that cannot be built gives null and exactly one debug message, while the
// loader's own log stays empty.
TEST_F(FrameItems, RelativeDirectionsReportToTheDebugLog)
{
    struct Case {
        const char* direction;
        const char* debug;
    } cases[] = {
        { R"({"type": "RelativePosition", "target": "Moon"})", "Bad or missing observer for RelativePosition direction" },
        { R"({"type": "RelativeVelocity", "observer": "Earth"})", "Bad or missing target for RelativeVelocity direction" },
        { R"({"type": "RelativePosition", "observer": "Mars", "target": "Moon"})",
            "Observer body Mars for RelativePosition direction not found" },
        { R"({"type": "RelativeVelocity", "observer": "Earth", "target": "moon"})",
            "Target body moon for RelativeVelocity direction not found" },
        // The vector from a body to itself is zero at every time.
        { R"({"type": "RelativePosition", "observer": "Moon", "target": "Moon"})",
            "Observer and target are the same body for RelativePosition direction" },
        { R"({"type": "RelativeVelocity", "observer": "Earth", "target": "Earth"})",
            "Observer and target are the same body for RelativeVelocity direction" },
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the messages of the previous case out of the
        // comparison.
        QtMessageCapture messages;
        EXPECT_FALSE(loader.loadFrameDirection(jsonObject(CatalogFamily::Direction, c.direction), &catalog))
            << c.direction;
        EXPECT_EQ(messages.messages(QtDebugMsg), QStringList { c.debug }) << c.direction;
        EXPECT_EQ(loader.messageLog(), "") << c.direction;
    }
}

// Tries all 36 ordered pairs of labels. Two axes on one line cannot fix an orientation, so a pair
// such as 0 and 3 ("x" with "-x") must be refused, while 0 and 4 ("x" with "-y") must give a
// frame.
TEST_F(FrameItems, TwoVectorAxesMustBeIndependent)
{
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 6; ++b) {
            const CountedPtr<Frame> frame = read(twoVector(kAxisLabels[a], kAxisLabels[b]));
            // A cast of a null pointer gives null, so a refused item and a frame of some other
            // type both end up as "no two-vector frame" here.
            const auto* twoVectorFrame = dynamic_cast<tavril::TwoVectorFrame*>(frame.get());
            EXPECT_EQ(twoVectorFrame != nullptr, axesAreIndependent(a, b)) << a << ", " << b;
            EXPECT_EQ(loader.messageLog(),
                axesAreIndependent(a, b) ? "" : "Bad two vector frame. Primary and secondary axes must be orthogonal\n");
            if (twoVectorFrame) {
                EXPECT_EQ(twoVectorFrame->primaryAxis(), a);
                EXPECT_EQ(twoVectorFrame->secondaryAxis(), b);
                // Together these two casts prove that each direction landed in its own role.
                EXPECT_TRUE(dynamic_cast<tavril::RelativePositionVector*>(twoVectorFrame->primary()));
                EXPECT_TRUE(dynamic_cast<tavril::RelativeVelocityVector*>(twoVectorFrame->secondary()));
                EXPECT_TRUE(twoVectorFrame->isValid());
            }
        }
    }
}

// Covers the frames that need no kernel of their own, then constant directions, which are stored
// as unit vectors in a frame that may be left out.
TEST_F(FrameItems, StandardBodyFixedAndConstantFrames)
{
    struct Case {
        const char* type;
        Frame* frame;
    } inertial[] = {
        { "ICRF", tavril::InertialFrame::icrf() },
        { "EquatorJ2000", tavril::InertialFrame::equatorJ2000() },
        { "EclipticJ2000", tavril::InertialFrame::eclipticJ2000() },
        { "EquatorB1950", tavril::InertialFrame::equatorB1950() },
    };
    for (const Case& c : inertial) {
        // Pointers are compared, not contents: the loader has to hand out the shared inertial
        // frame itself, both for an item and for a bare type name.
        EXPECT_EQ(read(std::string(R"({"type": ")") + c.type + "\"}").get(), c.frame) << c.type;
        EXPECT_EQ(loader.loadInertialFrame(c.type).get(), c.frame) << c.type;
        EXPECT_EQ(loader.messageLog(), "");
    }

    const CountedPtr<Frame> bodyFixed = read(R"({"type": "BodyFixed", "body": "Earth"})");
    // This has to be an ASSERT, because the next line dereferences the result of the same cast.
    ASSERT_TRUE(dynamic_cast<tavril::BodyFixedFrame*>(bodyFixed.get()));
    EXPECT_EQ(dynamic_cast<tavril::BodyFixedFrame*>(bodyFixed.get())->body(), bodies[0].get());
    // The extra "compatibility" key selects a different frame class for the same "BodyFixed" type.
    const CountedPtr<Frame> dunmerra = read(R"({"type": "BodyFixed", "body": "Moon", "compatibility": "dunmerra"})");
    ASSERT_TRUE(dynamic_cast<tavril::DunBodyFixedFrame*>(dunmerra.get()));
    EXPECT_EQ(dynamic_cast<tavril::DunBodyFixedFrame*>(dunmerra.get())->body(), bodies[1].get());

    const CountedPtr<tavril::TwoVectorFrameDirection> plain = loader.loadFrameDirection(
        jsonObject(CatalogFamily::Direction, R"({"type": "ConstantVector", "direction": [0, 0, 2]})"), &catalog);
    const auto* constant = dynamic_cast<tavril::ConstantFrameDirection*>(plain.get());
    ASSERT_TRUE(constant);
    // The given [0, 0, 2] is divided by its length 2, which is exact in floating point, so plain
    // equality is enough.
    EXPECT_EQ(constant->vector(), Eigen::Vector3d(0.0, 0.0, 1.0));
    // Without a "frame" key the direction is taken in the J2000 equator frame.
    EXPECT_EQ(constant->frame(), tavril::InertialFrame::equatorJ2000());
    const CountedPtr<tavril::TwoVectorFrameDirection> inBody = loader.loadFrameDirection(
        jsonObject(CatalogFamily::Direction,
            R"({"type": "ConstantVector", "direction": [3, 4, 0], "frame": {"type": "BodyFixed", "body": "Moon"}})"),
        &catalog);
    const auto* bodyConstant = dynamic_cast<tavril::ConstantFrameDirection*>(inBody.get());
    ASSERT_TRUE(bodyConstant);
    // The length of [3, 4, 0] is 5, giving 0.6 and 0.8. Neither has an exact binary form, hence
    // the tolerance.
    EXPECT_TRUE(bodyConstant->vector().isApprox(Eigen::Vector3d(0.6, 0.8, 0.0), 1e-15));
    EXPECT_TRUE(dynamic_cast<tavril::BodyFixedFrame*>(bodyConstant->frame()));
    // The log was last cleared by the read of the Moon frame, so this check covers that frame and
    // both constant directions.
    EXPECT_EQ(loader.messageLog(), "");
}

TEST_F(FrameItems, SpiceFramesThroughATextKernel)
{
    // The "+=" adds the probe to the body name and code lists instead of replacing entries other
    // kernels may have put there. The frame is a fixed offset from J2000, centred on the probe
    // -77. Nothing below makes sense unless this kernel loads, hence the ASSERT.
    ASSERT_TRUE(load(writeFile("probe.tf",
        "KPL/FK\n\\begindata\n"
        "NAIF_BODY_NAME += 'CATALOG PROBE'\nNAIF_BODY_CODE += -77\n"
        "FRAME_PROBE_TOPO = 1399001\nFRAME_1399001_NAME = 'PROBE_TOPO'\nFRAME_1399001_CLASS = 4\n"
        "FRAME_1399001_CLASS_ID = 1399001\nFRAME_1399001_CENTER = -77\nTKFRAME_1399001_RELATIVE = 'J2000'\n"
        "TKFRAME_1399001_SPEC = 'ANGLES'\nTKFRAME_1399001_UNITS = 'DEGREES'\n"
        "TKFRAME_1399001_AXES = ( 3, 2, 3 )\nTKFRAME_1399001_ANGLES = ( 10, 20, 30 )\n\\begintext\n")));
    // Names match in either case, and a number is accepted as a name, even 12345, which this
    // kernel does not define.
    struct Case {
        const char* name;
    } known[] = { { "PROBE_TOPO" }, { "probe_topo" }, { "IAU_EARTH" }, { "1399001" }, { "12345" } };
    for (const Case& c : known) {
        const CountedPtr<Frame> frame = read(std::string(R"({"type": "Spice", "name": ")") + c.name + "\"}");
        const auto* spiceFrame = dynamic_cast<SpiceFrame*>(frame.get());
        ASSERT_TRUE(spiceFrame) << c.name << ": " << loader.messageLog().toStdString();
        // The frame keeps the name as the item spelled it, so "probe_topo" is not turned into
        // capitals.
        EXPECT_EQ(spiceFrame->frameName(), c.name);
        EXPECT_EQ(loader.messageLog(), "");
    }
    // One letter too many must fail, so a known name at the start of the string is not enough.
    EXPECT_FALSE(read(R"({"type": "Spice", "name": "PROBE_TOPOX"})"));
    EXPECT_EQ(loader.messageLog(), "Unknown SPICE frame 'PROBE_TOPOX'.\n");
    EXPECT_FALSE(failed_c());

    // Body names of the same kernel serve the SPICE trajectory items.
    loader.clearMessageLog();
    // Bodies without position data still give a trajectory, with a warning, because a kernel
    // loaded later can supply them. The log is cleared by hand beforehand as this call does not go
    // through read().
    const CountedPtr<tavril::Trajectory> trajectory = loader.loadTrajectory(
        jsonObject(CatalogFamily::Trajectory, R"({"type": "Spice", "target": "CATALOG PROBE", "center": "EARTH"})"));
    EXPECT_TRUE(trajectory);
    // An unknown target name, by contrast, gives no trajectory. The log is not cleared in between,
    // so the comparison below expects the warning and this refusal in that order.
    EXPECT_FALSE(loader.loadTrajectory(
        jsonObject(CatalogFamily::Trajectory, R"({"type": "Spice", "target": "OTHER PROBE", "center": 399})")));
    // The text kernel names the probe; no kernel has its positions.
    EXPECT_EQ(loader.messageLog().toStdString(),
        "no loaded SPICE kernel has positions of the target \"CATALOG PROBE\" (-77) or of the center \"EARTH\" "
        "(399); the body has no position until one is loaded\nUnknown target 'OTHER PROBE' for SPICE trajectory.\n");
    EXPECT_FALSE(failed_c());
}

// Each item here still yields a frame: trouble with its orientation is a warning, not a refusal.
TEST_F(FrameItems, SpiceFramesThatCannotBeTurnedOrFollowedAreWarnedOf)
{
    // A C-kernel frame named in lower case, its class given under its name in
    // capitals, whose clock no kernel defines, and chains of fixed-offset
    // frames above it; chains of fixed-offset frames down to J2000, as long
    // as SPICE follows and one frame longer; and a loop of 100 frames.
    ASSERT_TRUE(load(writeFile("chains.tf",
        "KPL/FK\n\\begindata\n"
        "FRAME_LOWER_BUS = -99000\nFRAME_-99000_NAME = 'lower_bus'\nFRAME_LOWER_BUS_CLASS = 3\n"
        "FRAME_LOWER_BUS_CLASS_ID = -99000\n"
            + testsupport::fixedOffsetChain("SHORT", 1500000, 30, "LOWER_BUS")
            + testsupport::fixedOffsetChain("LONG", 1600000, 70, "LOWER_BUS")
            + testsupport::fixedOffsetChain("J64", 1700000, 64, "J2000")
            + testsupport::fixedOffsetChain("J65", 1710000, 65, "J2000")
            + testsupport::fixedOffsetChain("J100", 1720000, 100, "J2000")
            + testsupport::fixedOffsetChain("J101", 1730000, 101, "J2000")
            + testsupport::fixedOffsetChain("LOOP100", 1740000, 100, "LOOP100_1") + "\\begintext\n")));
    // Builds the warning for a frame that depends on the missing clock. The number -99 follows
    // from the C-kernel frame's class ID by the SPICE convention of dividing by 1000: -99000 /
    // 1000 = -99.
    const auto clockGap = [](const std::string& name, const std::string& turnsWith) {
        return "name '" + name + "' of the Spice frame " + turnsWith
            + " whose spacecraft clock -99 is not loaded: its orientation cannot be computed until the clock's "
              "kernel (SCLK) is loaded; name it in spiceKernels.\n";
    };
    // The warning lists every member of the loop once, from 'LOOP100_1' to 'LOOP100_100', without
    // repeating the first at the end.
    std::string loop;
    for (int i = 1; i <= 100; ++i) {
        loop += (i == 1 ? "'LOOP100_" : ", 'LOOP100_") + std::to_string(i) + "'";
    }
    // Frame _1 is the far end of its chain, so asking for it walks the full length. J100_1 stays
    // just within the limit of 100 links and is silent, while J101_1 goes over it. SHORT_1 and
    // LONG_1 differ only in depth, 30 and 70 frames, and must both be traced to the C-kernel
    // frame, reported as 'lower_bus', the way the kernel writes its name.
    struct Case {
        const char* name;
        std::string log;
    } cases[] = {
        { "lower_bus", clockGap("lower_bus", "is a C-kernel frame") },
        { "SHORT_1", clockGap("SHORT_1", "turns with the C-kernel frame 'lower_bus',") },
        { "LONG_1", clockGap("LONG_1", "turns with the C-kernel frame 'lower_bus',") },
        { "J64_1", "" },
        { "J65_1", "" },
        { "J100_1", "" },
        { "J101_1",
            "name 'J101_1' of the Spice frame is defined through a chain of frames longer than SPICE follows, so its "
            "orientation cannot be computed: The transformation from J101_1 (frame code 1730001) to J2000 (frame code "
            "1) at the ephemeris epoch 2000 JAN 01 12:00:00.000 TDB cannot be computed. The chain of frames from "
            "J101_1 (frame code 1730001) has more than 100 links, the most the frame subsystem follows.\n" },
        { "LOOP100_1",
            "name 'LOOP100_1' of the Spice frame turns with fixed-offset frames defined relative to each other in a "
            "loop ("
                + loop + "), so its orientation cannot be computed.\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(read(std::string(R"({"type": "Spice", "name": ")") + c.name + "\"}"));
        EXPECT_EQ(loader.messageLog().toStdString(), c.log);
        // Following an endless or overlong chain must not leave a SPICE error set after the
        // warning has been logged.
        EXPECT_FALSE(failed_c());
    }
}

} // namespace
