/*
 * Passes rotation items written as JSON text to CatalogLoader::loadRotationModel and checks two
 * results together: the model that comes back and the exact text left in the message log. The
 * fixture's read() empties the log before each item, so a comparison sees the messages of that
 * item alone. Expected orientations are built independently with turn(), as products of axis
 * rotations. The tests go from refused items through fixed, uniform and sampled orientations to
 * SPICE frames, and mostly run as tables whose rows pair an item with its outcome.
 */
#include "app/catalog/catalog_loader.h"

#include "app/catalog/catalog_values.h"
#include "app/ephemeris/simple_rotation_model.h"
#include "app/ephemeris/spice_rotation_model.h"
#include "common/constants.h"
#include "tests/catalog/json_items.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/scratch_directory.h"

#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/universe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using tavril::CountedPtr;
using tavril::RotationModel;
using testsupport::rotationsNear;

using testsupport::jsonItem;
using testsupport::jsonObject;

// The axis must have unit length, since Eigen's AngleAxis does not normalise it. In a product of
// turns the rightmost factor acts first on a vector, so the order in which the tests multiply
// matters.
Eigen::Quaterniond turn(const Eigen::Vector3d& axis, double degrees)
{
    return Eigen::Quaterniond(Eigen::AngleAxisd(degrees * kRadiansPerDegree, axis));
}

class RotationModelItems : public ::testing::Test {
protected:
    // Gives null when the item is refused. Clearing the log here, and not in the tests, is what
    // lets several items be read in a row while each one's log is compared as a whole text.
    CountedPtr<RotationModel> read(const std::string& text)
    {
        loader.clearMessageLog();
        return loader.loadRotationModel(jsonObject(CatalogFamily::RotationModel, text));
    }

    // Declared before the loader because members are initialised in the order of declaration and
    // the loader's initialiser uses it.
    CountedPtr<tavril::Universe> universe { new tavril::Universe };
    CatalogLoader loader { universe };
};

TEST_F(RotationModelItems, RefusedItemsAndTheirMessages)
{
    // The texts are compared whole, line ends included. The first row expects two lines: a missing
    // type is reported and then still looked up as an empty name, which is unknown as well. The
    // type is matched with its case, so 'fixed' is unknown while 'Fixed' goes on to have its
    // quaternion read.
    struct Case {
        const char* item;
        const char* log;
    } cases[] = {
        { R"({"quaternion": [1, 0, 0, 0]})", "RotationModel definition is missing type.\nUnknown rotation model type ''\n" },
        { R"({"type": "fixed"})", "Unknown rotation model type 'fixed'\n" },
        { R"({"type": "Fixed", "quaternion": [1, 0, 0]})", "Invalid quaternion given for FixedRotation. Cannot read quaternion '[1,0,0]' as a quaternion (a list of four numbers w, x, y, z).\n" },
        { R"({"type": "FixedEuler", "angles": [1]})", "Bad or missing sequence for FixedEuler rotation model\n" },
        { R"({"type": "FixedEuler", "sequence": "X", "angles": 1})",
            "Bad or missing angles list for FixedEuler rotation model\n" },
        { R"({"type": "FixedEuler", "sequence": "XY", "angles": [1]})",
            "Count of angles doesn't match sequence length for FixedEuler rotation model\n" },
        { R"({"type": "FixedEuler", "sequence": "XW", "angles": [1, 2]})",
            "Bad axis identifier 'W' in FixedEuler sequence\n" },
        // The angle is checked before its axis.
        { R"({"type": "FixedEuler", "sequence": "XW", "angles": [1, "two"]})", "Bad angle in FixedEuler rotation model. Cannot read angle 2 'two' as an angle in degrees.\n" },
        { R"({"type": "Uniform"})", "Bad or missing period for uniform rotation. Missing period.\n" },
        { R"({"type": "Uniform", "period": "long"})", "Bad or missing period for uniform rotation. Cannot read period 'long' as a duration (a plain number, or one with ms, s, m, h, d, y or a).\n" },
        { R"({"type": "Uniform", "period": 0})", "Bad or missing period for uniform rotation. period '0' is zero.\n" },
        { R"({"type": "Uniform", "period": "0 h"})", "Bad or missing period for uniform rotation. period '0 h' is zero.\n" },
        { R"({"type": "Uniform", "period": 1, "epoch": "whenever"})", "Invalid epoch for uniform rotation. Cannot read epoch 'whenever' as a date (yyyy-mm-dd hh:mm, ISO 8601 or a Julian date).\n" },
        { R"({"type": "Builtin"})", "Builtin rotation model is missing name.\n" },
        { R"({"type": "Builtin", "name": "Earth"})", "Unknown builtin rotation model 'Earth'\n" },
        { R"({"type": "Interpolated"})", "No source file specified for interpolated rotation.\n" },
        { R"({"type": "Interpolated", "source": "attitude.txt"})", "Unknown interpolated rotation format.\n" },
        { R"({"type": "Interpolated", "source": "missing.q"})", "Unable to open rotation file \"./missing.q\"\n" },
        { R"({"type": "Spice", "toFrame": "J2000"})", "fromFrame missing in SPICE rotation model.\n" },
    };
    for (const Case& c : cases) {
        // EXPECT rather than ASSERT, so that one wrong row does not hide the rows after it; the
        // item is printed to tell which one failed.
        EXPECT_FALSE(read(c.item)) << c.item;
        EXPECT_EQ(loader.messageLog().toStdString(), c.log) << c.item;
    }
}

TEST_F(RotationModelItems, FixedOrientations)
{
    // Rz(10)·Rx(20)·Rz(30), the product that three different spellings below must give: the
    // sequence as letters, the sequence as digits, and the node, inclination and meridian angles.
    const Eigen::Quaterniond zxz = turn(Eigen::Vector3d::UnitZ(), 10) * turn(Eigen::Vector3d::UnitX(), 20)
        * turn(Eigen::Vector3d::UnitZ(), 30);
    // Two rows deserve a trace. With the inclination unread and taken as 0, Rz(10)·Rx(0)·Rz(30)
    // collapses to Rz(40). The quaternion [0, 0, 0, 2] has length 2 and must come out normalised
    // as (0, 0, 0, 1), a half turn about z, with the inclination beside it ignored and no message
    // about it.
    struct Case {
        const char* item;
        Eigen::Quaterniond expected;
        // Rows that expect a silent load leave this out.
        const char* log = "";
    } cases[] = {
        { R"({"type": "FixedEuler", "sequence": "ZXZ", "angles": [10, 20, 30]})", zxz },
        // Digits name the axes: 3 is z and 1 is x, so 313 is ZXZ and 312 is ZXY.
        { R"({"type": "FixedEuler", "sequence": "313", "angles": [10, "20", 30]})", zxz },
        { R"({"type": "FixedEuler", "sequence": "312", "angles": [10, 20, 30]})",
            turn(Eigen::Vector3d::UnitZ(), 10) * turn(Eigen::Vector3d::UnitX(), 20) * turn(Eigen::Vector3d::UnitY(), 30) },
        { R"({"type": "FixedEuler", "sequence": "xyz", "angles": [90, 90, 0]})",
            turn(Eigen::Vector3d::UnitX(), 90) * turn(Eigen::Vector3d::UnitY(), 90) },
        { R"({"type": "FixedEuler", "sequence": "", "angles": []})", Eigen::Quaterniond::Identity() },
        // Node, inclination and meridian: Rz(node) · Rx(inclination) · Rz(meridian).
        { R"({"type": "Fixed", "ascendingNode": 10, "inclination": 20, "meridianAngle": 30})", zxz },
        // An angle that does not read counts as 0, with a warning.
        { R"({"type": "Fixed", "ascendingNode": 10, "inclination": "steep", "meridianAngle": 30})",
            turn(Eigen::Vector3d::UnitZ(), 40),
            "Cannot read inclination 'steep' as an angle in degrees; using the default.\n" },
        // A quaternion wins over angles.
        { R"({"type": "Fixed", "quaternion": [0, 0, 0, 2], "inclination": 20})", Eigen::Quaterniond(0, 0, 0, 1) },
    };
    for (const Case& c : cases) {
        const CountedPtr<RotationModel> model = read(c.item);
        ASSERT_TRUE(model) << c.item;
        // The time is arbitrary: these models give one orientation whenever they are asked.
        EXPECT_TRUE(rotationsNear(model->orientation(12345.0), c.expected, 1e-14)) << c.item;
        EXPECT_EQ(loader.messageLog().toStdString(), c.log) << c.item;
    }
    // With nothing registered the same item is refused as unknown. Once the name is added, the
    // loader must hand back the registered object itself, so the comparison is of pointers and not
    // of orientations.
    CountedPtr<RotationModel> builtin(new tavril::FixedRotationModel(zxz));
    loader.addBuiltinRotationModel("Earth", builtin.get());
    EXPECT_EQ(read(R"({"type": "Builtin", "name": "Earth"})"), builtin);
}

TEST_F(RotationModelItems, UniformRotation)
{
    // A plain number is a period in days and a negative one turns backwards: -2 becomes -172800 s,
    // while "10 h" becomes 36000 s. The epoch 2451546.0 is one day after J2000.0 (Julian date
    // 2451545.0), hence 86400 s.
    struct Case {
        const char* item;
        double rate; // rad/s
        double epoch; // s
    } cases[] = {
        { R"({"type": "Uniform", "period": "10 h", "inclination": 23.5, "ascendingNode": 10, "meridianAngle": 90})",
            2.0 * kPi / 36000.0, 0.0 },
        { R"({"type": "Uniform", "period": -2, "meridianAngle": 90, "epoch": 2451546.0})", -2.0 * kPi / 172800.0,
            86400.0 },
    };
    for (const Case& c : cases) {
        const CountedPtr<RotationModel> model = read(c.item);
        // The bare pointer stays valid because model holds the object for the rest of the loop
        // body.
        const auto* simple = dynamic_cast<SimpleRotationModel*>(model.get());
        ASSERT_TRUE(simple) << c.item;
        EXPECT_DOUBLE_EQ(simple->rotationRate(), c.rate);
        EXPECT_EQ(simple->epoch(), c.epoch);
        EXPECT_DOUBLE_EQ(simple->meridianAngle(), kPi / 2.0);
    }
    // Without an epoch the meridian angle holds at J2000.0.
    const CountedPtr<RotationModel> model = read(R"({"type": "Uniform", "period": 1, "inclination": 20,
        "ascendingNode": 10, "meridianAngle": 30})");
    // The same three angles as a fixed rotation give the reference. At time 0 the uniform rotation
    // has not turned yet, so both must agree closely. After 86400 s, one period of 1 day, it has
    // made a full turn and faces the same way again; the tolerance is wider there because rate
    // times time has been rounded at the size of a full turn.
    const CountedPtr<RotationModel> fixed = read(R"({"type": "FixedEuler", "sequence": "ZXZ", "angles": [10, 20, 30]})");
    EXPECT_TRUE(rotationsNear(model->orientation(0.0), fixed->orientation(0.0), 1e-14));
    EXPECT_TRUE(rotationsNear(model->orientation(86400.0), fixed->orientation(0.0), 1e-9));
}

// Outside an arc the angle must stay finite over the whole range of simulated
// time; what loads turns to finite orientations there.
TEST_F(RotationModelItems, UniformRotationsThatWouldOverflowInTheirSpanAreRefused)
{
    const std::string tooShort = "Uniform rotation cannot be followed over its time span: the period is too short "
                                 "for the time from the epoch.\n";
    // A period of 1e-306 days is 8.64e-302 s, so the rate is about 7.3e301 rad/s: finite, yet
    // multiplied by more than about 2.5e6 s it passes the largest double, near 1.8e308. At 1e-320
    // days the division itself overflows. The periods 1e-290 days and 1e-295 s leave room for the
    // product and must load without a message.
    struct Case {
        const char* item;
        std::string log; // empty: the model loads
    } cases[] = {
        { R"({"type": "Uniform", "period": 1e-306})", tooShort },
        // The rate itself is infinite.
        { R"({"type": "Uniform", "period": 1e-320})", tooShort },
        { R"({"type": "Uniform", "period": "-1e-306 d", "epoch": 2451545.0})", tooShort },
        { R"({"type": "Uniform", "period": 1e-290, "meridianAngle": 90})", "" },
        { R"({"type": "Uniform", "period": "1e-295 s", "epoch": 2451545.0})", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const CountedPtr<RotationModel> model = read(c.item);
        EXPECT_EQ(loader.messageLog().toStdString(), c.log);
        // A model comes back exactly when nothing was logged: a refusal has to give its reason,
        // and an accepted item stays silent.
        EXPECT_EQ(bool(model), c.log.empty());
        if (!model) {
            continue;
        }
        // The product of rate and time is largest toward the ends of the simulated range, so those
        // are the times that would show an overflow as a non-finite orientation.
        for (double t : { minimumSimulationTime(), 0.0, 1e9, maximumSimulationTime() }) {
            EXPECT_TRUE(tavril::hasAxes(model->orientation(t))) << "at " << t;
            EXPECT_TRUE(model->angularVelocity(t).allFinite()) << "at " << t;
        }
    }
}

TEST_F(RotationModelItems, QuaternionFilesAndSpice)
{
    testsupport::ScratchDirectory files;
    // Each record is a Julian date followed by w, x, y and z. The second one, a day after J2000.0,
    // is a quarter turn about y. The capital extension is deliberate: the format must still be
    // recognised.
    files.write("attitude.Q", "2451545.0 1 0 0 0\n2451546.0 0.7071067811865476 0 0.7071067811865476 0\n");
    loader.setDataSearchPath(files.path(""));
    // The second record with its components at full precision. The checks ask for 86400 s, exactly
    // that record's time, so no interpolation between records enters the result.
    const Eigen::Quaterniond sample(std::sqrt(0.5), 0.0, std::sqrt(0.5), 0.0);
    const CountedPtr<RotationModel> plain = read(R"({"type": "Interpolated", "source": "attitude.Q"})");
    const CountedPtr<RotationModel> dunmerra
        = read(R"({"type": "Interpolated", "source": "attitude.Q", "compatibility": "dunmerra"})");
    const CountedPtr<RotationModel> otherCase
        = read(R"({"type": "Interpolated", "source": "attitude.Q", "compatibility": "Dunmerra"})");
    // The models are dereferenced below, so a failed load has to end the test here.
    ASSERT_TRUE(plain && dunmerra && otherCase);
    EXPECT_TRUE(rotationsNear(plain->orientation(86400.0), sample, 1e-12));
    EXPECT_TRUE(rotationsNear(otherCase->orientation(86400.0), sample, 1e-12));
    // The compatible reading puts a quarter turn about x before the sample and inverts the whole;
    // for a unit quaternion the conjugate is the inverse. The option is matched with its case,
    // which is why the capitalised spelling gives the plain reading above.
    EXPECT_TRUE(rotationsNear(
        dunmerra->orientation(86400.0), (turn(Eigen::Vector3d::UnitX(), 90) * sample).conjugate(), 1e-12));

    // Without a toFrame the model turns into J2000; the second item names another frame and must
    // keep it.
    const CountedPtr<RotationModel> spice = read(R"({"type": "Spice", "fromFrame": "IAU_EARTH"})");
    const auto* spiceModel = dynamic_cast<SpiceRotationModel*>(spice.get());
    ASSERT_TRUE(spiceModel);
    EXPECT_EQ(spiceModel->fromFrame(), "IAU_EARTH");
    EXPECT_EQ(spiceModel->toFrame(), "J2000");
    const CountedPtr<RotationModel> toEcliptic
        = read(R"({"type": "Spice", "fromFrame": "IAU_MARS", "toFrame": "ECLIPJ2000"})");
    EXPECT_EQ(dynamic_cast<SpiceRotationModel*>(toEcliptic.get())->toFrame(), "ECLIPJ2000");
}

// A frame no loaded kernel defines is told at load; the model is kept, as a
// catalog loaded later may bring the kernel that defines it.
TEST_F(RotationModelItems, SpiceFramesNoKernelDefinesAreTold)
{
    // A frame may be given by a name in either case or by a number. The last row misspells a name,
    // which costs a warning but not the model.
    struct Case {
        const char* item;
        const char* log;
    } cases[] = {
        { R"({"type": "Spice", "fromFrame": "IAU_MARS"})", "" },
        { R"({"type": "Spice", "fromFrame": "iau_mars"})", "" },
        { R"({"type": "Spice", "fromFrame": 10014})", "" },
        { R"({"type": "Spice", "fromFrame": "KESTREL_BUSS"})",
            "fromFrame 'KESTREL_BUSS' of the SPICE rotation model names no frame that the loaded SPICE kernels "
            "define: its orientation cannot be computed until a kernel that defines it is loaded.\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const CountedPtr<RotationModel> model = read(c.item);
        // Checked for the warned row too: the message must not come at the price of the model.
        EXPECT_TRUE(dynamic_cast<SpiceRotationModel*>(model.get()));
        EXPECT_EQ(loader.messageLog().toStdString(), c.log);
    }
}

} // namespace
