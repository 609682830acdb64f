/*
 * Loads sensors, SPICE instruments and observations from catalog items and checks the objects
 * built, the exact messages and what a refusal leaves behind. SensorCatalog supplies the loader,
 * the catalog and the helpers; the fixtures combine it with a plain test, the SPICE toolkit
 * fixture or a synthetic mission. Items usually go in as text through loadItems(), which returns
 * the log of that load, while bodies stay in the catalog for later loads to name. Observations
 * depend on a sensor body, which depends on its target, so items are loaded in that order. Frusta
 * and their bodies hold each other, so sources must be cleared before a body becomes unreachable.
 */
#include "app/catalog/catalog_loader.h"

#include "app/catalog/universe_catalog.h"
#include "app/ephemeris/spice_frame.h"
#include "app/observations/sky_observations.h"
#include "app/observations/spice_sensor.h"
#include "app/observations/stored_sensor_observations.h"
#include "common/constants.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/rotation_model.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/axes_visualizer.h"
#include "tavril/visualizers/frustum_shape.h"
#include "tavril/visualizers/local_visualizer.h"
#include "tavril/visualizers/observation_label_set_geometry.h"
#include "tavril/visualizers/sensor_frustum_geometry.h"
#include "tests/catalog/json_items.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/frame_kernel_text.h"
#include "tests/support/resting_spk_kernel.h"
#include "tests/support/synthetic_mission.h"

#include "SpiceUsr.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using tavril::CountedPtr;
using tavril::SensorFrustumGeometry;
using testsupport::jsonItem;

// The messages of a body item given up because its geometry was refused.
std::string refused(const std::string& name, const std::string& reasons)
{
    // Gives each line of the reasons its own prefix and then adds the two closing lines. Reasons
    // "A\nB" thus become four lines: A, B, the invalid geometry and the skipped body. Empty
    // reasons leave just the two closing lines.
    const std::string prefix = "Error Item '" + name + "': ";
    std::string log;
    std::string::size_type start = 0;
    while (start < reasons.size()) {
        const std::string::size_type end = reasons.find('\n', start);
        log += prefix + reasons.substr(start, end - start) + "\n";
        // The last reason may lack a line end: substr cuts the excessive length to what is left,
        // and start moves to the end to stop the loop. A reason text that does end in a newline
        // adds no empty line, since start then equals the size.
        start = end == std::string::npos ? reasons.size() : end + 1;
    }
    return log + prefix + "Invalid geometry for body.\n" + prefix + "Skipping body '" + name + "' because of errors.\n";
}

// A loader and catalog for items read one catalog at a time. Sensor bodies
// and their frusta hold each other; the tear-down lets go of the frusta's
// sources so that nothing is left over.
class SensorCatalog {
protected:
    // Wraps the items in a complete catalog, so the argument is one or more JSON objects separated
    // by commas. The catalog is kept between calls and only the log starts afresh, which lets a
    // later call refer to bodies loaded by an earlier one.
    std::string loadItems(const std::string& items)
    {
        loader.clearMessageLog();
        loader.loadCatalog(jsonItem(R"({"version": "1.0", "items": [)" + items + "]}"), &catalog, 0);
        return loader.messageLog().toStdString();
    }

    // Null when no entry has exactly this name and also when the entry is not a Body, so a null
    // result serves the tests as proof that an item was refused.
    tavril::Body* body(const char* name) const
    {
        return dynamic_cast<tavril::Body*>(catalog.find(QString::fromLatin1(name), UniverseCatalog::ExactMatch));
    }

    // Reaches the frusta through the names still in the catalog. A sensor body taken out with
    // removeBody() is no longer found here, so a test that replaces sensors has to clear the
    // source, or call this, before it removes the body. SpiceSensor geometries are covered as well
    // if they derive from the frustum class, as the cast decides.
    void releaseSensors()
    {
        for (const QString& name : catalog.names()) {
            if (auto* frustum
                = dynamic_cast<SensorFrustumGeometry*>(catalog.find(name, UniverseCatalog::ExactMatch)->geometry())) {
                frustum->setSource(nullptr);
            }
        }
    }

    // The order of these members matters: the loader is built from the universe and so must come
    // after it.
    CountedPtr<tavril::Universe> universe { new tavril::Universe };
    CatalogLoader loader { universe };
    UniverseCatalog catalog;
};

// SensorCatalog is no test fixture itself, so it can be joined to fixtures with different gtest
// bases without giving a test two of them.
class SensorItems : public ::testing::Test, public SensorCatalog {
protected:
    void TearDown() override { releaseSensors(); }
};

TEST_F(SensorItems, FrustaTakeTheirSettingsOrDefaultsAndRefuseBadValues)
{
    // Loaded before the cases because a target must be defined before the item that names it; the
    // last row shows the message otherwise.
    ASSERT_EQ(loadItems(R"({"name": "Earth", "center": "SSB", "geometry": {"type": "Globe", "radius": 6378}})"), "");
    // Rows that are refused leave out the members after the log, as the loop moves on before it
    // reads them.
    struct Case {
        const char* geometry;
        std::string log; // the reasons, one a line; empty when built
        double horizontalDegrees;
        double verticalDegrees;
        int shape;
        Eigen::Vector3f color;
        float frustumOpacity;
        float gridOpacity;
        double range;
        Eigen::Quaterniond orientation;
    };
    const Eigen::Quaterniond identity = Eigen::Quaterniond::Identity();
    const Eigen::Quaterniond halfTurnX(0.0, 1.0, 0.0, 0.0);
    const Eigen::Vector3f white(1.0f, 1.0f, 1.0f);
    // The first two rows fix the defaults: 5 degrees each way, an elliptical shape, white,
    // opacities 0.3 and 0.15. The third sets nearly everything: "250 m" becomes 0.25 because
    // lengths are kept in kilometres, #ff8000 gives a green of 128/255, and the horizontal angle
    // 'abc' falls back to 5 degrees with a warning. A bad range or orientation, by contrast,
    // refuses the geometry.
    const Case cases[] = {
        { R"("target": "Earth", "range": 1000, "horizontalFov": 10)", "", 10.0, 5.0, tavril::Elliptical, white, 0.3f,
            0.15f, 1000.0, identity },
        // Shape names are compared as written.
        { R"("target": "Earth", "range": 1000, "shape": "Rectangular")", "", 5.0, 5.0, tavril::Elliptical, white, 0.3f,
            0.15f, 1000.0, identity },
        { R"("target": "Earth", "range": "250 m", "shape": "rectangular", "horizontalFov": "abc", "verticalFov": 2,
              "frustumColor": "#ff8000", "frustumOpacity": 0.5, "gridOpacity": 0, "orientation": [0, 1, 0, 0])",
            "", 5.0, 2.0, tavril::Rectangular, Eigen::Vector3f(1.0f, 128.0f / 255.0f, 0.0f), 0.5f, 0.0f, 0.25,
            halfTurnX },
        { R"("target": "Earth", "range": [1, 2])",
            "Bad or missing range for sensor geometry. Cannot read geometry.range '[1,2]' as a length (a plain number, "
            "or one with mm, cm, m, km or au)." },
        // A frustum of range 0 would not show: a range that does not read refuses it.
        { R"("target": "Earth", "range": "5000 kilometres")",
            "Bad or missing range for sensor geometry. Cannot read geometry.range '5000 kilometres' as a length (a "
            "plain number, or one with mm, cm, m, km or au)." },
        { R"("target": "Earth")", "Bad or missing range for sensor geometry. Missing geometry.range." },
        { R"("range": 1000)", "Bad or missing target for sensor geometry" },
        { R"("target": "Earth", "range": 1000, "orientation": [1, 0, 0])",
            "Bad orientation given for sensor geometry. Cannot read geometry.orientation '[1,0,0]' as a quaternion (a "
            "list of four numbers w, x, y, z)." },
        { R"("target": "Nowhere", "range": 1000)",
            "Target for sensor geometry not found: no body 'Nowhere' is defined before this item; define the target "
            "earlier in the file, or in a catalog loaded before it." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        // Takes away the body of the row before, so that a refused row can be recognised by
        // finding no Probe at all.
        catalog.removeBody(QStringLiteral("Probe"));
        const std::string log = loadItems(
            std::string(R"({"name": "Probe", "center": "Earth", "geometry": {"type": "Sensor", )") + c.geometry + "}}");
        if (!c.log.empty()) {
            EXPECT_EQ(log, refused("Probe", c.log));
            EXPECT_EQ(body("Probe"), nullptr);
            continue;
        }
        // A field of view that does not read is warned of, and the default used.
        EXPECT_EQ(log,
            std::string(c.geometry).find(R"("abc")") != std::string::npos
                ? "Warning Item 'Probe': Cannot read geometry.horizontalFov 'abc' as an angle in degrees; using the "
                  "default.\n"
                : "");
        ASSERT_NE(body("Probe"), nullptr);
        auto* frustum = dynamic_cast<SensorFrustumGeometry*>(body("Probe")->geometry());
        ASSERT_NE(frustum, nullptr);
        // The sensor looks out from the very body that carries it, which closes the loop of
        // references that the end of this iteration opens again.
        EXPECT_EQ(frustum->source(), body("Probe"));
        EXPECT_EQ(frustum->target(), body("Earth"));
        // The catalog speaks in degrees and the frustum in radians; the tolerance leaves room for
        // the rounding of that conversion.
        EXPECT_NEAR(frustum->horizontalFov(), c.horizontalDegrees * kRadiansPerDegree, 1e-15);
        EXPECT_NEAR(frustum->verticalFov(), c.verticalDegrees * kRadiansPerDegree, 1e-15);
        EXPECT_EQ(frustum->frustumShape(), c.shape);
        EXPECT_NEAR(frustum->frustumColor().red(), c.color.x(), 1e-6);
        EXPECT_NEAR(frustum->frustumColor().green(), c.color.y(), 1e-6);
        EXPECT_NEAR(frustum->frustumColor().blue(), c.color.z(), 1e-6);
        EXPECT_EQ(frustum->frustumOpacity(), c.frustumOpacity);
        EXPECT_EQ(frustum->gridOpacity(), c.gridOpacity);
        EXPECT_DOUBLE_EQ(frustum->range(), c.range);
        EXPECT_TRUE(frustum->orientation().isApprox(c.orientation, 1e-15));
        // Must come before the next row removes Probe from the catalog: after that the tear-down
        // could not find this frustum, and body and geometry would keep each other alive.
        frustum->setSource(nullptr);
    }
}

// A field of view without width, and frustum opacities outside 0 to 1, are
// told at load under the item, naming the key and value; the frustum loads
// with the angles as written and the opacities at the nearer limit.
TEST_F(SensorItems, FieldsOfViewNeverSeenAndOpacitiesOutOfRangeAreTold)
{
    ASSERT_EQ(loadItems(R"({"name": "Earth", "center": "SSB", "geometry": {"type": "Globe", "radius": 6378}})"), "");
    // Compares the warnings with what the frustum then holds, since the two kinds of bad value are
    // treated differently: an angle is kept as written, even -3 degrees, while an opacity is moved
    // to the nearer limit.
    struct Case {
        const char* keys;
        std::string log;
        double horizontalDegrees;
        double verticalDegrees;
        float frustumOpacity;
        float gridOpacity;
    };
    const std::string warning = "Warning Item 'Probe': ";
    // The third row gives two warnings, in the order opacity of the frustum, then of the grid,
    // with 1.5 becoming 1 and -0.2 becoming 0. The last row holds the values that must pass in
    // silence: a narrow angle above 0 and opacities exactly on the limits 1 and 0.
    const Case cases[] = {
        { R"("horizontalFov": 0)",
            warning + "geometry.horizontalFov '0' is not above 0: the field of view is never seen.\n", 0.0, 5.0, 0.3f,
            0.15f },
        { R"("verticalFov": -3)",
            warning + "geometry.verticalFov '-3' is not above 0: the field of view is never seen.\n", 5.0, -3.0, 0.3f,
            0.15f },
        { R"("frustumOpacity": 1.5, "gridOpacity": -0.2)",
            warning + "geometry.frustumOpacity '1.5' is outside 0 to 1; using 1.\n" + warning
                + "geometry.gridOpacity '-0.2' is outside 0 to 1; using 0.\n",
            5.0, 5.0, 1.0f, 0.0f },
        { R"("horizontalFov": 0.01, "frustumOpacity": 1, "gridOpacity": 0)", "", 0.01, 5.0, 1.0f, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        catalog.removeBody(QStringLiteral("Probe"));
        EXPECT_EQ(loadItems(std::string(R"({"name": "Probe", "center": "Earth", "geometry": {"type": "Sensor", )")
                      + R"("target": "Earth", "range": 1000, )" + c.keys + "}}"),
            c.log);
        ASSERT_NE(body("Probe"), nullptr);
        auto* frustum = dynamic_cast<SensorFrustumGeometry*>(body("Probe")->geometry());
        ASSERT_NE(frustum, nullptr);
        EXPECT_NEAR(frustum->horizontalFov(), c.horizontalDegrees * kRadiansPerDegree, 1e-15);
        EXPECT_NEAR(frustum->verticalFov(), c.verticalDegrees * kRadiansPerDegree, 1e-15);
        EXPECT_EQ(frustum->frustumOpacity(), c.frustumOpacity);
        EXPECT_EQ(frustum->gridOpacity(), c.gridOpacity);
        frustum->setSource(nullptr);
    }
}

// The SPICE sensors of Cassini's real kernels.
class SpiceSensorItems : public testsupport::SpiceToolkitFixture, public SensorCatalog {
protected:
    // Overriding replaces the base class's tear-down, so it has to be called here; the frusta are
    // let go first, while the toolkit fixture is still set up.
    void TearDown() override
    {
        releaseSensors();
        testsupport::SpiceToolkitFixture::TearDown();
    }
};

TEST_F(SpiceSensorItems, InstrumentsByCodeOrNameWithTheirFrameAndSettings)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(load(testsupport::spiceDataFile("cspyce/cas_v40.tf")));
    ASSERT_TRUE(load(testsupport::spiceDataFile("cspyce/cas_iss_v10.ti")));
    // The cameras are mounted on the spacecraft's C-kernel frame, whose clock this is.
    ASSERT_TRUE(load(testsupport::spiceDataFile("cspyce/cas00171.tsc")));
    ASSERT_TRUE(load(testsupport::spiceDataFile("imap_processing/imap_lo_starsensor_instrument_demo.ti")));
    ASSERT_EQ(loadItems(R"({"name": "Saturn", "center": "SSB", "geometry": {"type": "Globe", "radius": 60268}})"), "");

    // The sensors' own reasons for fields of view they cannot use.
    SpiceSensor shapeless(-43032);
    // The failing read is done here directly so that the rows below can expect the sensor's own
    // errorMessage(). The loader must pass that text on unchanged, and the table need not repeat
    // it.
    ASSERT_FALSE(shapeless.readFieldOfView());
    SpiceSensor radiator(-82368);
    ASSERT_FALSE(radiator.readFieldOfView());
    // Makes sure that this instrument fails for the width of its field of view, not for some other
    // reason that the row below would then accept unnoticed.
    ASSERT_NE(radiator.errorMessage().find("90 degrees"), std::string::npos);

    // A refused row stops after its log, so its instrument is 0 and its arcKeys null; the loop
    // uses the 0 to tell refused rows from built ones. A leading "!" marks a warning on an item
    // that is kept.
    struct Case {
        const char* geometryKeys;
        std::string log; // reasons one a line, or, after a "!", the warning of an item kept
        int instrument;
        bool onlyDuringObservations;
        int samplesPerEdge;
        const char* arcKeys;
    };
    // The instrument's geometry already brings a body frame, so a bodyFrame and a rotationModel
    // given beside it each cost one warning and are dropped.
    const std::string warnings = "!Warning Item 'Camera': Body fixed frame already derived from geometry. Ignoring "
                                 "bodyFrame definition.\nWarning Item 'Camera': Body fixed frame already derived from "
                                 "geometry. Ignoring rotationModel definition.\n";
    const char* const range = R"(, "target": "Saturn", "range": 5000)";
    // The instrument may be a number, a name or a number in quotes. The texts around it are read
    // unequally: "7" counts as 7 side divisions, but onlyVisibleDuringObs as the text "true" stays
    // false, and only the JSON value true turns it on, as the row with the quoted code shows.
    const Case cases[] = {
        { R"("instrName": -82360)", "", -82360, false, 12, "" },
        { R"("instrName": "CASSINI_ISS_NAC", "onlyVisibleDuringObs": "true", "sideDivisions": "7")", "", -82360, false,
            7, "" },
        // Side divisions that do not read keep the default; outside 1 to 1000 they take the nearer limit.
        { R"("instrName": -82360, "sideDivisions": [7])",
            "!Warning Item 'Camera': Cannot read geometry.sideDivisions '[7]' as a number; using the default.\n",
            -82360, false, 12, "" },
        { R"("instrName": -82360, "sideDivisions": 0)",
            "!Warning Item 'Camera': geometry.sideDivisions '0' is outside 1 to 1000; using 1.\n", -82360, false, 1,
            "" },
        { R"("instrName": -82360, "sideDivisions": 5000)",
            "!Warning Item 'Camera': geometry.sideDivisions '5000' is outside 1 to 1000; using 1000.\n", -82360, false,
            1000, "" },
        { R"("instrName": "-82360", "onlyVisibleDuringObs": true, "rangeTracking": true)", warnings, -82360, true, 12,
            R"(, "bodyFrame": "EclipticJ2000", "rotationModel": {"type": "Uniform", "period": 1})" },
        { R"("instrName": "CASSINI_ISS_XYZ")", "Unknown instrument 'CASSINI_ISS_XYZ' for SPICE Sensor." },
        { R"("instrName": -43032)", shapeless.errorMessage() },
        { R"("instrName": -82368)", radiator.errorMessage() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometryKeys);
        catalog.removeBody(QStringLiteral("Camera"));
        // The target and range follow the row's keys inside the geometry. The brace then closes
        // the geometry, so arcKeys lands on the body item itself, where bodyFrame and
        // rotationModel belong.
        const std::string log
            = loadItems(std::string(R"({"name": "Camera", "center": "Saturn", "geometry": {"type": "Spice", )")
                + c.geometryKeys + range + "}" + (c.arcKeys ? c.arcKeys : "") + "}");
        // SPICE keeps an error standing until it is reset, and toolkit routines may then return
        // without doing their work. A load that meets a bad instrument must therefore leave no
        // error behind for the next row.
        EXPECT_FALSE(failed_c());
        if (c.instrument == 0) {
            EXPECT_EQ(log, refused("Camera", c.log));
            EXPECT_EQ(body("Camera"), nullptr);
            continue;
        }
        // Drops the "!" that marks the row; the rest is the warning text as logged.
        EXPECT_EQ(log, c.log.empty() ? "" : c.log.substr(1));
        ASSERT_NE(body("Camera"), nullptr);
        auto* sensor = dynamic_cast<SpiceSensor*>(body("Camera")->geometry());
        ASSERT_NE(sensor, nullptr);
        EXPECT_EQ(sensor->instrumentId(), c.instrument);
        // The frame is the same whether the instrument was given by code or by name, as both lead
        // to one instrument.
        EXPECT_EQ(sensor->frameName(), "CASSINI_ISS_NAC");
        EXPECT_EQ(sensor->source(), body("Camera"));
        EXPECT_EQ(sensor->target(), body("Saturn"));
        EXPECT_EQ(sensor->range(), 5000.0);
        EXPECT_EQ(sensor->frustumOpacity(), 0.3f);
        EXPECT_EQ(sensor->gridOpacity(), 0.15f);
        EXPECT_EQ(sensor->footprintOpacity(), 1.0f);
        EXPECT_EQ(sensor->onlyVisibleDuringObservations(), c.onlyDuringObservations);
        EXPECT_EQ(sensor->samplesPerEdge(), c.samplesPerEdge);
        const tavril::Arc* arc = body("Camera")->chronology()->arc(0);
        // Though the item names no frame, or another one, the arc must have received the
        // instrument's frame from the geometry.
        const auto* frame = dynamic_cast<const SpiceFrame*>(arc->bodyFrame());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->frameName(), "CASSINI_ISS_NAC");
        // The sensor's frame alone turns the body: a rotation model given beside it is dropped.
        EXPECT_TRUE(arc->rotationModel()->orientation(1234.5).isApprox(Eigen::Quaterniond::Identity(), 1e-15));
        sensor->setSource(nullptr);
    }
}

// Observations of the synthetic mission's camera, read from catalog items.
class ObservationItems : public testsupport::SyntheticMission, public SensorCatalog {
protected:
    void SetUp() override
    {
        testsupport::SyntheticMission::SetUp();
        // The mission fixture is set up first because these items use its spacecraft -77 and
        // instrument -77100. Mission is the working sensor. The others are there to fail: Bare has
        // no geometry, Probe has a sensor that is not a SPICE instrument, and Blind is a proper
        // instrument aimed at Bare, a target without a surface. The empty log shows that none of
        // this is an error until observations use it.
        ASSERT_EQ(loadItems(R"(
            {"name": "Earth", "center": "SSB", "geometry": {"type": "Globe", "radius": 6378.1366},
             "rotationModel": {"type": "Spice", "fromFrame": "IAU_EARTH"}},
            {"name": "Bare", "center": "Earth"},
            {"name": "Probe", "center": "Earth", "geometry": {"type": "Sensor", "target": "Earth", "range": 1}},
            {"name": "Mission", "center": "Earth", "trajectory": {"type": "Spice", "target": -77, "center": 399},
             "geometry": {"type": "Spice", "instrName": -77100, "target": "Earth", "range": 100000}},
            {"name": "Blind", "center": "Earth", "trajectory": {"type": "Spice", "target": -77, "center": 399},
             "geometry": {"type": "Spice", "instrName": -77100, "target": "Bare", "range": 100000}})"),
            "");
    }

    void TearDown() override
    {
        // Sources are cleared while the mission fixture is still standing, then its own tear-down
        // runs.
        releaseSensors();
        testsupport::SyntheticMission::TearDown();
    }

    // An Observations body named Scan with these keys.
    std::string observe(const std::string& keys, const char* name = "Scan")
    {
        // Removing a body of the same name first means that afterwards a null body(name) proves
        // the refusal of this item and not the absence of a replacement. The keys come last inside
        // the geometry object, so they must not end in a comma.
        catalog.removeBody(QString::fromLatin1(name));
        return loadItems(std::string(R"({"name": ")") + name
            + R"(", "center": "Earth", "geometry": {"type": "Observations", )" + keys + "}}");
    }

    StoredSensorObservations* observations(const char* name = "Scan") const
    {
        // Tests the body before asking for its geometry, so a refused item gives null here just as
        // a geometry of another kind does.
        return body(name) ? dynamic_cast<StoredSensorObservations*>(body(name)->geometry()) : nullptr;
    }
};

TEST_F(ObservationItems, GroupsAndSettingsAreComputedOrRefused)
{
    // 590 s observed every 60 s gives footprints at 0, 60, ... 540 s: ten, the count most rows
    // expect. The group firstSecond lasts 1 s and so holds one footprint.
    const std::string window = R"("startTime": "2000-01-01 12:00", "endTime": "2000-01-01 12:09:50")";
    const std::string firstSecond = R"({"startTime": "2000-01-01 12:00", "endTime": "2000-01-01 12:00:01"})";
    // The first character of the log decides how a row is read: empty means built in silence, "!"
    // built with the warning that follows, anything else refused for these reasons. The two
    // division counts default to what an item without those keys gets.
    struct Case {
        std::string keys;
        std::string log; // the reasons one a line; empty when built, or after a "!" the warning of one built
        std::size_t footprints;
        std::size_t swaths;
        int alongTrackDivisions = 1000;
        int sideDivisions = 125;
    };
    // A rate of 0 makes one continuous swath in place of footprints, so the row with two groups
    // ends with one of each. A rate of 1e-9 s over a day asks for 8.64e13 observations, far above
    // the limit of 1,000,000. Messages give UTC while the dates here are read as TDB, about 64.2 s
    // ahead: starting at 13:35:30 in steps of 60 s, the first instant past 13:40 is 13:40:30,
    // which prints as 13:39:25 UTC.
    const Case cases[] = {
        { R"("sensor": "Mission", )" + window, "", 10, 0 },
        { R"("sensor": "Mission", "obsRate": 0, )" + window, "", 0, 1 },
        { R"("sensor": "Mission", "alongTrackDivisions": 3, "sideDivisions": 2, )" + window, "", 10, 0, 3, 2 },
        { R"("sensor": "Mission", "groups": [)" + firstSecond
                + R"(, {"startTime": "2000-01-01 12:01", "endTime": "2000-01-01 12:02", "obsRate": 0}])",
            "", 1, 1 },
        // Not a list: read on without groups.
        { R"("sensor": "Mission", "groups": "all")", "!Groups must be an array; the observations have no groups", 0,
            0 },
        // Division counts outside 3 to 100,000 and 2 to 1000 take the nearer limit; those that do not read, the
        // default.
        { R"("sensor": "Mission", "alongTrackDivisions": 1, )" + window,
            "!geometry.alongTrackDivisions '1' is outside 3 to 100000; using 3.", 10, 0, 3 },
        { R"("sensor": "Mission", "alongTrackDivisions": 2, )" + window,
            "!geometry.alongTrackDivisions '2' is outside 3 to 100000; using 3.", 10, 0, 3 },
        { R"("sensor": "Mission", "alongTrackDivisions": "abc", )" + window,
            "!Cannot read geometry.alongTrackDivisions 'abc' as a number; using the default.", 10, 0 },
        { R"("sensor": "Mission", "sideDivisions": [3], )" + window,
            "!Cannot read geometry.sideDivisions '[3]' as a number; using the default.", 10, 0 },
        { R"("sensor": "Mission", "alongTrackDivisions": 100001, )" + window,
            "!geometry.alongTrackDivisions '100001' is outside 3 to 100000; using 100000.", 10, 0, 100000 },
        { R"("sensor": "Mission", "sideDivisions": 1, )" + window,
            "!geometry.sideDivisions '1' is outside 2 to 1000; using 2.", 10, 0, 1000, 2 },
        { R"("sensor": "Mission", "sideDivisions": 1e12, )" + window,
            "!geometry.sideDivisions '1e+12' is outside 2 to 1000; using 1000.", 10, 0, 1000, 1000 },
        // Both times are named, or what a time left out then is.
        { R"("sensor": "Mission", "startTime": "2000-01-01 12:00")",
            "End time must be after the start time: the end without an endTime, J2000.0, is not after "
            "geometry.startTime '2000-01-01 12:00'.\n"
            "Invalid observation group" },
        { R"("sensor": "Mission", "startTime": "2000-01-01 12:05", "endTime": "2000-01-01 12:00")",
            "End time must be after the start time: geometry.endTime '2000-01-01 12:00' is not after "
            "geometry.startTime '2000-01-01 12:05'.\n"
            "Invalid observation group" },
        { R"("sensor": "Mission", "startTime": "noon", "endTime": 2451546)",
            "Invalid startTime specified. Cannot read geometry.startTime 'noon' as a date (yyyy-mm-dd hh:mm, ISO 8601 "
            "or a Julian date).\n"
            "Invalid observation group" },
        { R"("sensor": "Mission", "obsRate": -1, )" + window,
            "Observation rate must not be negative\nInvalid observation group" },
        { R"("sensor": "Mission", "obsRate": 1e-9, "startTime": 2451545.0, "endTime": 2451546.0)",
            "Too many observations in group (limit 1000000)\nInvalid observation group" },
        { R"("sensor": "Blind", )" + window,
            "Target for sensor observations has no geometry\nInvalid observation group" },
        // Past the spacecraft's data (6000 s, 13:40 TDB): its first instant without a position, in UTC.
        { R"("sensor": "Mission", "startTime": "2000-01-01 13:35:30", "endTime": "2000-01-01 13:45")",
            "Mission has no position at 2000-01-01 13:39:25 UTC during observation\nInvalid observation group" },
        { R"("sensor": "Mission", "groups": [)" + firstSecond + ", 7]", "Invalid group in groups list." },
        // A craft named in place of the camera it carries: with a geometry of another kind, or none.
        { R"("sensor": "Probe", )" + window,
            "Sensor for sensor observations is not a SPICE sensor: geometry.sensor 'Probe' names a body whose geometry "
            "is not \"Spice\"; name the body whose geometry is the \"Spice\" instrument." },
        { R"("sensor": "Bare", )" + window,
            "Sensor for sensor observations does not have geometry: geometry.sensor 'Bare' names a body without one; "
            "name the body whose geometry is the \"Spice\" instrument." },
        { R"("sensor": "Nobody", )" + window,
            "Sensor for sensor observations geometry not found: no body 'Nobody' is defined before this item; define "
            "the sensor body earlier in the file, or in a catalog loaded before it." },
        { window, "Bad or missing sensor name for sensor observations geometry" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const std::string log = observe(c.keys);
        // Checked for refused rows as well: a position that SPICE cannot give must be reported in
        // the log and not left as a standing toolkit error.
        EXPECT_FALSE(failed_c());
        // The empty case is tested first, so looking at the first character is valid.
        if (!c.log.empty() && c.log[0] != '!') {
            EXPECT_EQ(log, refused("Scan", c.log));
            EXPECT_EQ(body("Scan"), nullptr);
            continue;
        }
        EXPECT_EQ(log, c.log.empty() ? "" : "Warning Item 'Scan': " + c.log.substr(1) + "\n");
        ASSERT_NE(observations(), nullptr);
        // The observations refer to the camera's own geometry object and not to a copy of it.
        EXPECT_EQ(observations()->sensor(), body("Mission")->geometry());
        // Footprints and swaths are counted apart, since the rate of each group alone decides
        // which of the two it makes.
        EXPECT_EQ(observations()->footprints().size(), c.footprints);
        EXPECT_EQ(observations()->swaths().size(), c.swaths);
        EXPECT_EQ(observations()->alongTrackDivisions(), c.alongTrackDivisions);
        EXPECT_EQ(observations()->sideDivisions(), c.sideDivisions);
    }
    // Every 60 s when no rate is given, from the start.
    observe(R"("sensor": "Mission", )" + window);
    // Guards the pointer before the footprint list is read through it.
    ASSERT_NE(observations(), nullptr);
    // Date texts pass through Julian dates: times agree to some microseconds.
    EXPECT_NEAR(observations()->footprints()[0].time, 0.0, 1e-4);
    // The tenth footprint, at 9 × 60 s. One at 600 s would lie after the end of the window at 590
    // s.
    EXPECT_NEAR(observations()->footprints()[9].time, 540.0, 1e-4);
    EXPECT_EQ(observations()->alongTrackDivisions(), 1000);
    EXPECT_EQ(observations()->sideDivisions(), 125);
}

// The body that has no position during an observation is named as every
// message names one: on one line, its invisible characters as their codes,
// and cut after 60 characters, so that a long name does not fill the log.
TEST_F(ObservationItems, ABodyWithoutAPositionIsNamedOnOneLine)
{
    const std::string name = R"(Mission\nError Item 'Earth': forged\u202eX)" + std::string(3000, 'x');
    ASSERT_EQ(loadItems(R"({"name": ")" + name + R"(", "center": "Earth",
        "trajectory": {"type": "Spice", "target": -77, "center": 399},
        "geometry": {"type": "Spice", "instrName": -77100, "target": "Earth", "range": 100000}})"),
        "");
    // The sensor is named with the same escaped text, which the JSON reader turns into the same
    // name, so the body is found by its full length; only the message shortens it.
    const std::string log
        = observe(R"("sensor": ")" + name + R"(", "startTime": "2000-01-01 13:35:30", "endTime": "2000-01-01 13:45")");
    EXPECT_EQ(log,
        refused("Scan",
            "Mission\\nError Item 'Earth': forged\\u202eX" + std::string(18, 'x')
                + "... has no position at 2000-01-01 13:39:25 UTC during observation\nInvalid observation group"));
    EXPECT_FALSE(failed_c());
}

TEST_F(ObservationItems, SettingsReachTheObservationsAndTheSkyLayerTakesTheBodysName)
{
    // 90 s at the default rate of 60 s: observations at 0 and 60 s, the two outlines expected
    // below.
    const std::string window = R"("startTime": "2000-01-01 12:00", "endTime": "2000-01-01 12:01:30")";
    ASSERT_EQ(observe(R"("sensor": "Mission", )" + window + R"(, "footprintColor": [0, 1, 0],
        "footprintOpacity": 0.5, "showResWithColor": true, "fillInObservations": true, "alongTrackDivisions": 40,
        "sideDivisions": 9, "shadowVolumeScaleFactor": 3, "displayOnCelestialSphere": true,
        "colorScheme": {"type": "ResolutionMap", "startValue": 2, "endValue": 10})"),
        "");
    StoredSensorObservations* scan = observations();
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->footprintColor().green(), 1.0f);
    EXPECT_EQ(scan->footprintColor().red(), 0.0f);
    EXPECT_EQ(scan->footprintOpacity(), 0.5f);
    // No key sets the fill apart: it takes the footprint opacity of 0.5.
    EXPECT_EQ(scan->fillOpacity(), 0.5f);
    EXPECT_TRUE(scan->showResWithColor());
    EXPECT_TRUE(scan->fillInObservations());
    EXPECT_EQ(scan->alongTrackDivisions(), 40);
    EXPECT_EQ(scan->sideDivisions(), 9);
    EXPECT_EQ(scan->shadowVolumeScaleFactor(), 3.0f);
    EXPECT_EQ(scan->colorScheme().startValueAt(0), 2.0);
    // On the celestial sphere the observations become sky outlines, and the list of footprints on
    // the target stays empty; the two are alternatives.
    EXPECT_EQ(scan->skyOutlines().size(), 2u);
    EXPECT_TRUE(scan->footprints().empty());

    // The universe keeps the layer under a fixed prefix and the body's name, so each observations
    // body can have a layer of its own.
    auto* sky = dynamic_cast<SkyObservations*>(universe->layer("sky observations Scan"));
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->observations(), scan);
    EXPECT_TRUE(sky->isVisible());
    EXPECT_EQ(sky->drawOrder(), 99);
    // Outlines on the target are no sky layer.
    observe(R"("sensor": "Mission", )" + window, "Ground");
    // The same window without displayOnCelestialSphere, under another name, so that the layer of
    // Scan cannot be mistaken for it.
    EXPECT_EQ(universe->layer("sky observations Ground"), nullptr);
}

TEST_F(ObservationItems, EachObservationsBodyCarriesItsOwnLabel)
{
    const std::string window = R"("startTime": "2000-01-01 12:00", "endTime": "2000-01-01 12:05")";
    // A visualizer item may put anything under the tag the labels use.
    ASSERT_EQ(loadItems(R"({"type": "Visualizer", "tag": "main observation labels", "body": "Earth",
        "style": {"type": "BodyAxes"}})"),
        "");
    // The label 42 is not text: the item loads without a message and its label comes out empty.
    ASSERT_EQ(observe(R"("sensor": "Mission", "label": "First pass", )" + window, "Scan"), "");
    ASSERT_EQ(observe(R"("sensor": "Mission", "label": 42, )" + window, "Rescan"), "");
    // Earth is the target of both observations, yet the axes placed on it under the labels' tag
    // must survive; the labels go to the observations bodies instead.
    EXPECT_NE(dynamic_cast<tavril::AxesVisualizer*>(body("Earth")->visualizer("main observation labels")), nullptr);

    struct Case {
        const char* body;
        const char* text;
    };
    // Kept across the loop so that the two label sets can be compared afterwards.
    const tavril::ObservationLabelSetGeometry* sets[2] = {};
    const Case cases[] = { { "Scan", "First pass" }, { "Rescan", "" } };
    for (int i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.body);
        const auto* shown = dynamic_cast<tavril::LocalVisualizer*>(body(c.body)->visualizer("main observation labels"));
        ASSERT_NE(shown, nullptr);
        const auto* labels = dynamic_cast<const tavril::ObservationLabelSetGeometry*>(shown->geometry());
        ASSERT_NE(labels, nullptr);
        // Remembered for the last comparison, which fails if both bodies were given one shared
        // set.
        sets[i] = labels;
        // The globe keeps its axes in single precision.
        EXPECT_TRUE(testsupport::vectorsNear(labels->bodyEllipsoid(), Eigen::Vector3d::Constant(EarthRadius), 1e-3));
        // Exactly one label in each set: the second observations must not have added theirs to the
        // first one's.
        ASSERT_EQ(labels->observations().size(), 1u);
        const auto& label = labels->observations()[0];
        EXPECT_EQ(label.label, c.text);
        const StoredSensorObservations* scan = observations(c.body);
        // Compared exactly, as the label copies the anchor's time; the next line checks, with the
        // tolerance for date texts, that this is the start of the window.
        EXPECT_EQ(label.time, scan->labelAnchorTime());
        EXPECT_NEAR(label.time, 0.0, 1e-4);
        // The label stores its position in single precision, so the anchor is cast the same way
        // before the comparison.
        EXPECT_TRUE(label.position.isApprox(scan->labelAnchor().cast<float>()));
        // The first footprint's point lies on the ground.
        EXPECT_NEAR(label.position.norm(), EarthRadius, 1.0);
        // Half the first semi-axis of the target's ellipsoid, computed in double and then
        // narrowed, in the same order as expected here, so that the values match exactly.
        EXPECT_EQ(label.size, float(0.5 * labels->bodyEllipsoid().x()));
        EXPECT_EQ(label.color.red(), 1.0f);
        EXPECT_EQ(label.color.blue(), 0.85f);
    }
    // Different objects, though both label points on the same target.
    EXPECT_NE(sets[0], sets[1]);

    // A label set the target shows under the tag takes the label, and the observations body shows that set.
    auto shared = tavril::makeCounted<tavril::ObservationLabelSetGeometry>();
    // The axes differ from Earth's on purpose: the size 3500 expected below is half of 7000 and
    // shows that the set's own ellipsoid is used, and that it was not overwritten by the globe's.
    shared->setBodyEllipsoid(Eigen::Vector3d(7000.0, 7000.0, 6000.0));
    // Takes the place of the axes that stood under this tag. The tag now holds a real label set,
    // which is the condition for sharing it.
    body("Earth")->setVisualizer("main observation labels", tavril::makeCounted<tavril::LocalVisualizer>(shared));
    ASSERT_EQ(observe(R"("sensor": "Mission", "label": "Third", )" + window, "Third"), "");
    const auto* shown = dynamic_cast<tavril::LocalVisualizer*>(body("Third")->visualizer("main observation labels"));
    ASSERT_NE(shown, nullptr);
    // The same geometry object hangs on both the target and the observations body, so the label is
    // reached through either.
    EXPECT_EQ(shown->geometry(), shared.get());
    ASSERT_EQ(shared->observations().size(), 1u);
    EXPECT_EQ(shared->observations()[0].label, "Third");
    EXPECT_EQ(shared->observations()[0].size, 3500.0f);
}

TEST_F(ObservationItems, ATargetWithoutAnEllipsoidGetsNoLabel)
{
    // A tetrahedron 100 units along each axis: a surface that can be hit by the camera but has no
    // ellipsoid from which a label could take its size.
    const std::string mesh
        = writeFile("rock.obj", "v 0 0 0\nv 100 0 0\nv 0 100 0\nv 0 0 100\nf 1 2 3\nf 1 3 4\nf 1 4 2\nf 2 4 3\n");
    // Cuts the file name off the path, leaving the folder in which the relative source "rock.obj"
    // is looked up.
    loader.setModelSearchPath(QString::fromStdString(mesh).section(QLatin1Char('/'), 0, -2));
    ASSERT_EQ(loadItems(R"(
        {"name": "Rock", "center": "Earth", "geometry": {"type": "Mesh", "source": "rock.obj"}},
        {"name": "Watcher", "center": "Earth", "trajectory": {"type": "Spice", "target": -77, "center": 399},
         "geometry": {"type": "Spice", "instrName": -77100, "target": "Rock", "range": 100000}})"),
        "");
    ASSERT_EQ(observe(R"("sensor": "Watcher", "label": "rock", "startTime": "2000-01-01 12:00",
        "endTime": "2000-01-01 12:04:30")"),
        "");
    ASSERT_NE(observations(), nullptr);
    // 270 s at 60 s give 0, 60, 120, 180 and 240 s. The observations are complete, so the label
    // alone is missing, and the empty log above shows that it is left out without a message.
    EXPECT_EQ(observations()->footprints().size(), 5u);
    EXPECT_EQ(body("Scan")->visualizer("main observation labels"), nullptr);
    EXPECT_EQ(body("Rock")->visualizer("main observation labels"), nullptr);
}

// A craft refused takes with it, in the same load, everything that names it
// as its centre, target, observer or body, and so on down: each says that
// what it names was refused above, not that the name is unknown, and nothing
// is placed about the barycentre in its stead. A frame whose direction names
// it falls back as any unusable frame does, saying why. A body that names it
// as its parent loads, saying that it is not listed among its children. A
// name that no item defines keeps its rule, as does one refused in an earlier
// load.
TEST_F(ObservationItems, WhatNamesARefusedBodyIsRefusedWithItSayingSo)
{
    const std::string window = R"("startTime": "2000-01-01 12:00", "endTime": "2000-01-01 12:05")";
    // Used twice, as a body frame and as the frame of a plane visualizer, because the same
    // unusable direction has different results: the body falls back to ICRF with a warning, while
    // the plane is not made at all and reports an error.
    const std::string towardHalcyon = R"({"type": "TwoVector", "primaryAxis": "x", "secondaryAxis": "z",
         "primary": {"type": "RelativePosition", "observer": "Earth", "target": "Halcyon"},
         "secondary": {"type": "ConstantVector", "direction": [0, 0, 1]}})";
    // Halcyon is the root of the failures: its arcs are a text instead of a list. The items after
    // it name it directly or through Halcyon WAC, so the refusal has to travel down more than one
    // level, as to the boom. Drifter stands at the end as the contrast, with a centre that was
    // never defined.
    const std::string log = loadItems(R"(
        {"name": "Halcyon", "arcs": "none"},
        {"name": "Halcyon WAC", "center": "Halcyon",
         "geometry": {"type": "Spice", "instrName": -77100, "target": "Earth", "range": 100000}},
        {"name": "Halcyon WAC boom", "center": "Halcyon WAC", "geometry": {"type": "Sensor", "target": "Earth",
         "range": 1}},
        {"name": "Halcyon WAC scan", "center": "Earth", "geometry": {"type": "Observations",
         "sensor": "Halcyon WAC", )" + window + R"(}},
        {"name": "Halcyon log", "center": "Earth", "parent": "Halcyon", "class": "sensor"},
        {"name": "Tracker", "center": "Earth", "geometry": {"type": "Sensor", "target": "Halcyon", "range": 1}},
        {"name": "Pointer", "center": "Earth", "bodyFrame": )" + towardHalcyon + R"(},
        {"name": "Follower", "center": "Earth", "trajectoryFrame": {"type": "TwoVector", "primaryAxis": "x",
         "secondaryAxis": "y", "primary": {"type": "RelativeVelocity", "observer": "Halcyon WAC", "target": "Earth"},
         "secondary": {"type": "ConstantVector", "direction": [0, 1, 0]}}},
        {"type": "Viewpoint", "name": "Behind Halcyon", "center": "Halcyon", "reference": "Earth", "altitude": 10},
        {"type": "Viewpoint", "name": "On the camera", "center": "Earth", "reference": "Halcyon WAC",
         "altitude": 10},
        {"type": "Visualizer", "tag": "axes", "body": "Halcyon", "style": {"type": "BodyAxes"}},
        {"type": "Visualizer", "tag": "to Halcyon", "body": "Earth",
         "style": {"type": "BodyDirection", "target": "Halcyon"}},
        {"type": "Visualizer", "tag": "plane", "body": "Earth", "style": {"type": "Plane", "frame": )"
        + towardHalcyon + R"(}},
        {"type": "FeatureLabels", "body": "Halcyon WAC", "features": []},
        {"name": "Drifter", "center": "Nowhere"})");
    // For items refused outside their geometry. Unlike refused(), it adds no line about an invalid
    // geometry and expects the reasons to carry their own prefix already.
    const auto skipped = [](const std::string& name, const std::string& reasons) {
        return reasons + "Error Item '" + name + "': Skipping body '" + name + "' because of errors.\n";
    };
    // The messages come in the order of the items. The prefix tells what became of each: Error for
    // an item that is dropped, Warning for a body that still loads. Items without a name are
    // called by what they are, as in 'Visualizer axes'.
    EXPECT_EQ(log,
        skipped("Halcyon", "Error Item 'Halcyon': Arcs must be an array\n")
            + skipped("Halcyon WAC", "Error Item 'Halcyon WAC': Center 'Halcyon' was refused above.\n")
            + skipped("Halcyon WAC boom", "Error Item 'Halcyon WAC boom': Center 'Halcyon WAC' was refused above.\n")
            + refused("Halcyon WAC scan", "Sensor 'Halcyon WAC' for sensor observations geometry was refused above.")
            + "Warning Item 'Halcyon log': Parent 'Halcyon' was refused above: the body is loaded without being "
              "listed among its children.\n"
            + refused("Tracker", "Target 'Halcyon' for sensor geometry was refused above.")
            + "Warning Item 'Pointer': Target body 'Halcyon' for RelativePosition direction was refused above.\n"
              "Warning Item 'Pointer': Invalid Frame for bodyFrame or intermediateFrame. Defaulting to ICRF.\n"
              "Warning Item 'Follower': Observer body 'Halcyon WAC' for RelativeVelocity direction was refused "
              "above.\n"
              "Warning Item 'Follower': Invalid Frame for trajectoryFrame. Defaulting to ICRF.\n"
              "Error Item 'Behind Halcyon': Center body 'Halcyon' for viewpoint was refused above\n"
              "Error Item 'On the camera': Reference body 'Halcyon WAC' for viewpoint was refused above\n"
              "Error Item 'Visualizer axes': Body 'Halcyon' for visualizer was refused above.\n"
              "Error Item 'Visualizer to Halcyon': Target body 'Halcyon' for BodyDirection visualizer was refused "
              "above.\n"
              "Error Item 'Visualizer plane': Target body 'Halcyon' for RelativePosition direction was refused "
              "above.\n"
              "Error Item 'Feature labels of Halcyon WAC': Body 'Halcyon WAC' for feature labels was refused "
              "above.\n"
              "Warning Item 'Drifter': Unknown center 'Nowhere'\n");
    EXPECT_FALSE(failed_c());
    for (const char* name : { "Halcyon", "Halcyon WAC", "Halcyon WAC boom", "Halcyon WAC scan", "Tracker" }) {
        EXPECT_EQ(body(name), nullptr) << name;
    }
    // Viewpoints are kept apart from the bodies, so they need their own lookup.
    EXPECT_EQ(catalog.findViewpoint(QStringLiteral("Behind Halcyon")), nullptr);
    EXPECT_EQ(catalog.findViewpoint(QStringLiteral("On the camera")), nullptr);
    // What only looked toward it loads, in the axes it falls back to, and without the arrow or the plane.
    ASSERT_TRUE(body("Halcyon log"));
    for (const char* name : { "Pointer", "Follower" }) {
        ASSERT_TRUE(body(name)) << name;
        const tavril::Arc* arc = body(name)->chronology()->arc(0);
        // Both frames are ICRF for both bodies: one is the fallback for the unusable direction,
        // the other the default of a body about Earth that names none. The comparison is of
        // pointers, so the shared ICRF frame itself is expected.
        EXPECT_EQ(arc->bodyFrame(), tavril::InertialFrame::icrf()) << name;
        EXPECT_EQ(arc->trajectoryFrame(), tavril::InertialFrame::icrf()) << name;
    }
    EXPECT_EQ(body("Earth")->visualizer("to Halcyon"), nullptr);
    EXPECT_EQ(body("Earth")->visualizer("plane"), nullptr);
    // Only what names the origin, or no body at all, is about it.
    QStringList aboutTheOrigin;
    // Looks at the arcs of whatever is in the catalog, not just at the items of this load, so a
    // refused body wrongly kept under any name would show up too. A null centre means the origin.
    for (const QString& name : catalog.names()) {
        const tavril::Chronology* arcs = catalog.find(name, UniverseCatalog::ExactMatch)->chronology();
        for (int i = 0; i < arcs->arcCount(); ++i) {
            if (!arcs->arc(i)->center()) {
                aboutTheOrigin << name;
            }
        }
    }
    // The comparison depends on the order in which names() lists the entries: Drifter comes before
    // Earth although Earth was loaded first.
    EXPECT_EQ(aboutTheOrigin, QStringList({ "Drifter", "Earth" }));

    EXPECT_EQ(loadItems(R"({"name": "Late", "center": "Halcyon"})"), "Warning Item 'Late': Unknown center 'Halcyon'\n");
}

// Observations stop at the first instant at which a body up the sensor's
// chain has no position, and name first the body whose data fail there, not
// the camera it carries. A craft whose kernels give it only about a centre
// that no loaded kernel links to the one its trajectory asks is told so at
// load, and fails at every instant.
TEST_F(ObservationItems, TheBodyWhoseDataFailIsNamedAndACentreNoKernelLinksIsToldAtLoad)
{
    // Two kernels that do not meet: the relay -500 is known about 499 only, and the barycentre 4
    // about 0. With nothing that links 499 to 4, the position of the relay about 4, which its
    // trajectory asks for, cannot be formed. Both cover 1e6 s either side of J2000.0, so time is
    // not the reason for the failure.
    const testsupport::LoadedRestingKernel relay(-500, 499, Eigen::Vector3d(1.0e4, 0.0, 0.0), -1.0e6, 1.0e6);
    const testsupport::LoadedRestingKernel barycentre(4, 0, Eigen::Vector3d(2.3e8, 0.0, 0.0), -1.0e6, 1.0e6);
    ASSERT_TRUE(relay.loaded() && barycentre.loaded());
    // Shared by both cameras, which have no trajectory of their own and so rest on the craft that
    // is their centre.
    const std::string camera = R"("geometry": {"type": "Spice", "instrName": -77100, "target": "Earth",
        "range": 100000})";
    // One warning, for Relay. Its camera depends on the same missing link but is not reported
    // again, and Halcyon and Mars load in silence because their kernels do link.
    EXPECT_EQ(loadItems(R"(
        {"name": "Halcyon", "center": "Earth", "trajectory": {"type": "Spice", "target": -77, "center": 399}},
        {"name": "Halcyon WAC", "center": "Halcyon", )" + camera + R"(},
        {"name": "Mars", "center": "SSB", "trajectory": {"type": "Spice", "target": 4, "center": 0}},
        {"name": "Relay", "center": "Mars", "trajectory": {"type": "Spice", "target": -500, "center": 4}},
        {"name": "Relay WAC", "center": "Relay", )" + camera + "}"),
        "Warning Item 'Relay': the loaded SPICE kernels give the target -500 only about MARS (499), which no loaded "
        "kernel links to the center 4; the body has no position until one that does is loaded\n");

    struct Case {
        std::string keys;
        std::string reason;
    };
    // Halcyon fails when its data run out: the observation at 13:40:30 TDB, shown as 13:39:25 UTC,
    // is the first past 6000 s. Relay has no position at any time, so the very first observation
    // fails, 12:00 TDB shown as 11:58:55 UTC.
    const Case cases[] = {
        // Past the craft's data (6000 s, 13:40 TDB).
        { R"("sensor": "Halcyon WAC", "startTime": "2000-01-01 13:35:30", "endTime": "2000-01-01 13:45")",
            "Halcyon has no position at 2000-01-01 13:39:25 UTC during observation: Halcyon WAC moves with it" },
        { R"("sensor": "Relay WAC", "startTime": "2000-01-01 12:00", "endTime": "2000-01-01 12:05")",
            "Relay has no position at 2000-01-01 11:58:55 UTC during observation: Relay WAC moves with it" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The craft is named first and the camera second, as it is the craft's data that must be
        // mended.
        EXPECT_EQ(observe(c.keys), refused("Scan", c.reason + "\nInvalid observation group"));
        EXPECT_FALSE(failed_c());
        EXPECT_EQ(body("Scan"), nullptr);
    }
}

// Footprints on a target whose axes turn with a body that does not exist
// then are no pointing: the group is refused, naming the target and that
// body, and nothing of it is kept.
TEST_F(ObservationItems, FootprintsOnATargetWithoutAxesAreRefusedNamingWhatIsMissing)
{
    // Ghost exists from 2 January on. Shade has a position and a globe throughout, but its axes
    // turn with Ghost, so on 1 January there is nothing to fix a footprint to. The load itself is
    // silent, since at other times the arrangement works.
    ASSERT_EQ(loadItems(R"(
        {"name": "Ghost", "center": "Earth", "startTime": "2000-01-02 00:00"},
        {"name": "Shade", "center": "Earth", "geometry": {"type": "Globe", "radius": 6378.1366},
         "bodyFrame": {"type": "BodyFixed", "body": "Ghost"}},
        {"name": "Seer", "center": "Earth", "trajectory": {"type": "Spice", "target": -77, "center": 399},
         "geometry": {"type": "Spice", "instrName": -77100, "target": "Shade", "range": 100000}})"),
        "");
    // Separate footprints and a continuous swath (rate 0) are made differently, and both must stop
    // with the same words.
    for (const char* rate : { "60", "0" }) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(observe(std::string(R"("sensor": "Seer", "startTime": "2000-01-01 12:00",
            "endTime": "2000-01-01 12:05", "obsRate": )") + rate),
            refused("Scan",
                "Ghost does not exist at 2000-01-01 11:58:55 UTC during observation: the axes of Shade turn with it\n"
                "Invalid observation group"));
        EXPECT_FALSE(failed_c());
        EXPECT_EQ(body("Scan"), nullptr);
        // A refused group must leave nothing on its target either.
        EXPECT_EQ(body("Shade")->visualizer("main observation labels"), nullptr);
    }
}

// A mission whose arcs each turn with the bus, without its clock: the load
// says so once for them all, and names the arc whose frame differs.
TEST_F(ObservationItems, ArcsTurningWithoutTheirClockAreToldOnce)
{
    // Done before the load, because the warnings depend on which kernels are loaded at that
    // moment.
    unloadClock();
    // The first arc has a misspelt frame, so its fault differs from that of the arcs that follow
    // and must be reported apart.
    std::string arcs = R"({"center": "Earth", "endTime": 2451545.01,
        "rotationModel": {"type": "Spice", "fromFrame": "MISSION_BUSS"}})";
    // Arcs 2 to 8 each last 0.01 day (864 s), from the end of the arc before. The six decimals of
    // to_string are enough to write these dates.
    for (int arc = 2; arc <= 8; ++arc) {
        arcs += R"(, {"center": "Earth", "endTime": )" + std::to_string(2451545.0 + 0.01 * arc)
            + R"(, "rotationModel": {"type": "Spice", "fromFrame": "MISSION_BUS"}})";
    }
    // Splitting into lines shows the grouping: seven arcs with the same fault must give one line,
    // not seven.
    const QStringList lines
        = QString::fromStdString(loadItems(R"({"name": "Bus", "startTime": 2451545.0, "arcs": [)" + arcs + "]}"))
              .split('\n', Qt::SkipEmptyParts);
    // An ASSERT, because the lines are read by index below.
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("Warning Item 'Bus' in arc 1: rotationModel.fromFrame 'MISSION_BUSS' of the "
                                    "SPICE rotation model names no frame"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("Warning Item 'Bus' in arcs 2 to 8: rotationModel.fromFrame 'MISSION_BUS' "))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains("spacecraft clock -77 is not loaded")) << lines[1].toStdString();
    ASSERT_NE(body("Bus"), nullptr);
    // The warnings cost no arc: all eight are kept.
    EXPECT_EQ(body("Bus")->chronology()->arcCount(), 8);
}

// A catalog that leaves the spacecraft clock out of its kernels: the attitude
// cannot be computed at any time, which the load says, and no footprint is
// made from it.
TEST_F(ObservationItems, PointingWithoutItsClockIsToldAtLoadAndMakesNoObservation)
{
    unloadClock();
    // The ending that both warnings share. They differ in how the clock is needed: the bus frame
    // is the C-kernel frame itself, while the camera's frame only turns with it.
    const std::string cannot = ": its orientation cannot be computed until the clock's kernel (SCLK) is loaded; name "
                               "it in spiceKernels.\n";
    EXPECT_EQ(loadItems(R"(
        {"name": "Bus", "center": "Earth", "rotationModel": {"type": "Spice", "fromFrame": "MISSION_BUS"}},
        {"name": "Camera", "center": "Earth", "trajectory": {"type": "Spice", "target": -77, "center": 399},
         "geometry": {"type": "Spice", "instrName": -77100, "target": "Earth", "range": 100000}})"),
        "Warning Item 'Bus': rotationModel.fromFrame 'MISSION_BUS' of the SPICE rotation model is a C-kernel frame "
        "whose spacecraft clock -77 is not loaded"
            + cannot
            + "Warning Item 'Camera': The frame 'MISSION_CAMERA' of geometry.instrName '-77100' turns with the "
              "C-kernel frame 'MISSION_BUS', whose spacecraft clock -77 is not loaded"
            + cannot);
    EXPECT_FALSE(failed_c());
    ASSERT_NE(body("Camera"), nullptr);

    // The first observation at 12:00 TDB already fails, shown as 11:58:55 UTC, and the reason
    // names the clock instead of a gap in the attitude data.
    const std::string noPointing = "SPICE frame 'MISSION_CAMERA' has no orientation at 2000-01-01 11:58:55 UTC "
                                   "during observation: it turns with the C-kernel frame 'MISSION_BUS', whose "
                                   "spacecraft clock -77 is not loaded\nInvalid observation group";
    const std::string window = R"("startTime": "2000-01-01 12:00", "endTime": "2000-01-01 12:05")";
    // Four ways to the same refusal: footprints from a camera loaded without the clock; footprints
    // from Mission, which was loaded in the set-up while the clock was still there; a swath; and
    // outlines on the sky. The second shows that the check is made when the observations are
    // computed and does not rely on what was found as the sensor loaded.
    for (const std::string& keys : { R"("sensor": "Camera", )" + window, R"("sensor": "Mission", )" + window,
             R"("sensor": "Camera", "obsRate": 0, )" + window,
             R"("sensor": "Camera", "displayOnCelestialSphere": true, )" + window }) {
        SCOPED_TRACE(keys);
        EXPECT_EQ(observe(keys), refused("Scan", noPointing));
        EXPECT_FALSE(failed_c());
        EXPECT_EQ(body("Scan"), nullptr);
        // The layer must not be registered before the observations are known to be good, or a
        // refused item would leave an empty layer behind.
        EXPECT_EQ(universe->layer("sky observations Scan"), nullptr);
    }
}

// Frames that no time lets SPICE turn into J2000, through faults of their
// definitions: told at load with the reason, no position for what is placed
// in them, and no footprint from an instrument that turns with them.
TEST_F(ObservationItems, FramesThatCannotBeTurnedAreToldAndPlaceNothing)
{
    // Three faults: LOOP_A and LOOP_B are each defined relative to the other, ORPHAN is relative
    // to a frame that does not exist, and NO_UNITS gives its angles without saying in which unit.
    // SPICE reads assignments in a text kernel only between \begindata and \begintext, hence the
    // markers around them.
    const std::string frames = "KPL/FK\n\\begindata\n" + testsupport::fixedOffsetFrame("LOOP_A", -77701, "LOOP_B")
        + testsupport::fixedOffsetFrame("LOOP_B", -77702, "LOOP_A")
        + testsupport::fixedOffsetFrame("ORPHAN", -77801, "NOWHERE")
        + testsupport::fixedOffsetFrame("NO_UNITS", -77802, "J2000",
            "TKFRAME_-77802_SPEC = 'ANGLES'\nTKFRAME_-77802_ANGLES = ( 10 20 30 )\nTKFRAME_-77802_AXES = ( 3 1 3 )\n")
        + "\\begintext\n";
    std::string instruments = "KPL/IK\n\\begindata\n";
    // Each fault gets an instrument of its own, so it is tested both as the frame of a trajectory
    // and as the frame of a camera. The footprint message may quote a different part of the reason
    // than the load does.
    struct Case {
        const char* frame;
        int instrument;
        std::string fault; // the load's words after the frame's name, up to the toolkit's reason
        const char* loadReasonPart; // a part of the toolkit's reason that the load gives
        const char* footprintReasonPart;
    };
    // Within this test the name hides the function refused(); the refusals below are therefore
    // compared by their beginnings and not through that helper.
    const std::string refused = "has a definition that SPICE refuses, so its orientation cannot be computed: ";
    // The loop is described in the loader's own words, naming both frames, so there is no toolkit
    // text to look for: its empty part is found in any log.
    const Case cases[] = {
        { "LOOP_A", -77201,
            "turns with fixed-offset frames defined relative to each other in a loop ('LOOP_A', 'LOOP_B'), so its "
            "orientation cannot be computed.\n",
            "", "refer back to themselves" },
        { "ORPHAN", -77202, refused, "'NOWHERE'", "'NOWHERE'" },
        { "NO_UNITS", -77203, refused, "TKFRAME_-77802_UNITS", "TKFRAME_-77802_UNITS" },
    };
    // The keywords need the negative code, as in INS-77201_FOV_SHAPE: the minus sign is part of
    // the text and the number is negated to match. Each instrument is a plain circular field of
    // view of 1 degree about z, so that its frame is the only thing wrong with it.
    for (const Case& c : cases) {
        const std::string id = std::to_string(-c.instrument);
        instruments += "INS-" + id + "_FOV_SHAPE = 'CIRCLE'\nINS-" + id + "_FOV_FRAME = '" + c.frame + "'\nINS-" + id
            + "_BORESIGHT = ( 0 0 1 )\nINS-" + id + "_FOV_CLASS_SPEC = 'ANGLES'\nINS-" + id
            + "_FOV_REF_VECTOR = ( 1 0 0 )\nINS-" + id + "_FOV_REF_ANGLE = 1\nINS-" + id
            + "_FOV_ANGLE_UNITS = 'DEGREES'\n";
    }
    ASSERT_TRUE(load(writeFile("broken.tf", frames)));
    // Both files are loaded before the first case, since the rows refer to the frames and
    // instruments defined in them together.
    ASSERT_TRUE(load(writeFile("broken.ti", instruments + "\\begintext\n")));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // Comes before the removals: it finds sensors through the catalog, and once Camera is
        // removed its frustum could no longer be reached.
        releaseSensors();
        catalog.removeBody(QStringLiteral("Marker"));
        catalog.removeBody(QStringLiteral("Camera"));
        // Marker uses the frame for its position and Camera for its attitude, the two ways in
        // which an unusable frame can enter a body.
        const std::string log = loadItems(std::string(R"(
            {"name": "Marker", "center": "Earth", "trajectoryFrame": {"type": "Spice", "name": ")")
            + c.frame + R"("}, "trajectory": {"type": "FixedPoint", "position": [10000, 0, 0]}},
            {"name": "Camera", "center": "Earth", "trajectory": {"type": "Spice", "target": -77, "center": 399},
             "geometry": {"type": "Spice", "instrName": )"
            + std::to_string(c.instrument) + R"(, "target": "Earth", "range": 100000}})");
        const std::string marker
            = "Warning Item 'Marker': trajectoryFrame.name '" + std::string(c.frame) + "' of the Spice frame " + c.fault;
        const std::string camera = "Warning Item 'Camera': The frame '" + std::string(c.frame) + "' of geometry.instrName '"
            + std::to_string(c.instrument) + "' " + c.fault;
        // Marker comes first in the log, so Camera's message is looked for after a line end; its
        // text then begins one character further on.
        const std::string::size_type cameraLine = log.find("\nWarning Item 'Camera'");
        EXPECT_NE(cameraLine, std::string::npos) << log;
        // Compares just the beginnings: what follows is the toolkit's own wording, of which the
        // next checks ask for one telling part.
        EXPECT_EQ(log.substr(0, marker.size()), marker) << log;
        EXPECT_EQ(log.substr(cameraLine + 1, camera.size()), camera) << log;
        EXPECT_NE(log.find(c.loadReasonPart), std::string::npos) << log;
        // Searching from Camera's line makes sure that the reason is given there too; the search
        // before it is already satisfied by Marker's line.
        EXPECT_NE(log.find(c.loadReasonPart, cameraLine), std::string::npos) << log;
        // One line for each item: a long toolkit reason must not be broken over several lines.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
        EXPECT_FALSE(failed_c());

        ASSERT_NE(body("Marker"), nullptr);
        // The body exists but has no finite position, so it is not quietly placed as if the frame
        // were unturned. Camera likewise must report no axes instead of an identity orientation.
        EXPECT_FALSE(body("Marker")->position(300.0).allFinite());
        ASSERT_NE(body("Camera"), nullptr);
        EXPECT_FALSE(tavril::hasAxes(body("Camera")->orientation(300.0)));

        const std::string refusal = observe(R"("sensor": "Camera", "startTime": "2000-01-01 12:00",
            "endTime": "2000-01-01 12:05")");
        const std::string noOrientation = "Error Item 'Scan': SPICE frame '" + std::string(c.frame)
            + "' has no orientation at 2000-01-01 11:58:55 UTC during observation: ";
        EXPECT_EQ(refusal.substr(0, noOrientation.size()), noOrientation) << refusal;
        // The reason has to stand in the first line, with the frame and time; the lines after it
        // are the general ones about the group and the body.
        const std::string::size_type firstLineEnd = refusal.find('\n');
        EXPECT_NE(refusal.substr(0, firstLineEnd).find(c.footprintReasonPart), std::string::npos) << refusal;
        EXPECT_EQ(body("Scan"), nullptr);
        EXPECT_FALSE(failed_c());
    }
}

// A mission written as its author means it: three arcs (the kernels' states
// and C-kernel attitude, a table of states with a table of orientations, a
// Keplerian orbit), a camera with observations, plots, a dose table with its
// colour scheme, a viewpoint and notes. It loads without a word: every
// message of the load is one the author must act on.
TEST_F(ObservationItems, ASoundMissionOfSeveralArcsLoadsWithoutAMessage)
{
    // Turns seconds from J2000.0 into a Julian date. The text has six decimals, a step of 0.0864
    // s, so boundaries between arcs may be off by up to half of that. The arcs, the tables and the
    // orbit's epoch must still fit together without a message.
    const auto julianDate = [](double t) { return std::to_string(kJ2000JulianDate + t / kSecondsPerDay); };
    std::string states = "# Julian date (TDB), km, km/s\n";
    // The file starts with the three bytes of a UTF-8 byte order mark, directly before a comment
    // sign: the reader has to pass over the mark to see that the line is a comment.
    std::string orientations = "\xEF\xBB\xBF# written by an editor that marks UTF-8\n";
    // 26 records from 3000 to 4500 s, the whole length of the second arc with both ends included.
    // The steps are whole numbers, so the last record falls exactly on 4500.
    for (double t = 3000.0; t <= 4500.0; t += 60.0) {
        const double angle = meanMotion() * t;
        char record[256];
        // A circular orbit in the xy plane: the velocity is the derivative of the position, so its
        // size is radius times mean motion. Each record is broken over two lines on purpose, the
        // date and position first and the velocity below, which the reader must accept. Ten
        // decimals keep the date to about 0.00001 s.
        std::snprintf(record, sizeof record, "%.10f %.6f %.6f 0\n  %.9f %.9f 0\n", kJ2000JulianDate + t / kSecondsPerDay,
            OrbitRadius * std::cos(angle), OrbitRadius * std::sin(angle),
            -OrbitRadius * meanMotion() * std::sin(angle), OrbitRadius * meanMotion() * std::cos(angle));
        states += record;
        // The turn by the same angle about z as a quaternion with w first, which is why the half
        // angle is used: at an angle of 90 degrees the record holds 0.7071 0 0 0.7071.
        std::snprintf(record, sizeof record, "%.10f %.12f 0 0 %.12f\n", kJ2000JulianDate + t / kSecondsPerDay,
            std::cos(0.5 * angle), std::sin(0.5 * angle));
        orientations += record;
    }
    // The folder is taken from the path of the first file; the other tables are looked up there
    // too, so they have to be written to the same place.
    const QString folder = QFileInfo(QString::fromStdString(writeFile("cruise.xyzv", states))).absolutePath();
    writeFile("cruise.q", orientations);
    writeFile("dose.rad", "2451545.0 0.5 0\n2451545.1 0.5 10\n");
    loader.setDataSearchPath(folder);
    // One full turn at the mean motion of the mission, so the Keplerian arc has the same pace as
    // the two arcs before it.
    const double period = kTwoPi / meanMotion();

    // The arcs follow one another by their end times, 3000 s, 4500 s and MissionEnd, from a common
    // start. The later items depend on the earlier ones: the camera on the craft, the footprints
    // on the camera and the viewpoint on the craft. The footprints end at 590 s, well inside the
    // first arc, where the kernels give both position and attitude.
    const std::string log = loadItems(R"(
        {"name": "Halcyon", "class": "spacecraft", "startTime": )" + julianDate(0.0) + R"(,
         "arcs": [
           {"center": "Earth", "endTime": )" + julianDate(3000.0) + R"(,
            "trajectory": {"type": "Spice", "target": -77, "center": 399},
            "rotationModel": {"type": "Spice", "fromFrame": "MISSION_BUS"},
            "arcPlot": {"color": "gray", "sampleCount": 300}},
           {"center": "Earth", "endTime": )" + julianDate(4500.0) + R"(,
            "trajectory": {"type": "InterpolatedStates", "source": "cruise.xyzv"},
            "rotationModel": {"type": "Interpolated", "source": "cruise.q"}},
           {"center": "Earth", "endTime": )" + julianDate(MissionEnd) + R"(,
            "trajectory": {"type": "Keplerian", "semiMajorAxis": ")" + std::to_string(OrbitRadius) + R"( km",
             "period": ")" + std::to_string(period) + R"( s", "meanAnomaly": 30, "epoch": )" + julianDate(4500.0) + R"(},
            "rotationModel": {"type": "Spice", "fromFrame": "MISSION_BUS"}}],
         "trajectoryPlot": {"duration": "1 h", "sampleCount": 300, "fade": 0.5},
         "radiation": {"type": "Interpolated", "source": "dose.rad", "radExposureOnTrajectory": true,
           "colorScheme": {"type": "Custom", "startValue": 0, "endValue": 10,
             "intervals": [{"color": "green", "startValue": 0}, {"color": "red", "startValue": 8}]}}},
        {"name": "Halcyon WAC", "center": "Halcyon",
         "geometry": {"type": "Spice", "instrName": -77100, "target": "Earth", "range": 100000}},
        {"name": "WAC footprints", "center": "Earth", "geometry": {"type": "Observations", "sensor": "Halcyon WAC",
         "startTime": "2000-01-01 12:00", "endTime": "2000-01-01 12:09:50"}},
        {"type": "Viewpoint", "name": "Behind Halcyon", "center": "Halcyon", "reference": "Earth",
         "altitude": 50},
        {"type": "AnnotationScript", "name": "Mission notes", "color": "#c0e0ff",
         "script": [{"startTime": "2000-01-01 12:00", "duration": "50 m", "text": "Kernels", "lineIndex": 1},
                    {"startTime": "2000-01-01 12:50", "duration": "25 m", "text": "Tables", "color": "#ffa040"}]})");
    // Not even a warning is allowed, so any new message that a correct mission would cause makes
    // this test fail.
    EXPECT_EQ(log, "");
    ASSERT_NE(body("Halcyon"), nullptr);
    EXPECT_EQ(body("Halcyon")->chronology()->arcCount(), 3);
    // An empty log alone would not show that the observations were made, so their presence is
    // checked as well.
    ASSERT_NE(observations("WAC footprints"), nullptr);
    EXPECT_FALSE(failed_c());
}

} // namespace
