/*
 * Asks a UniverseView about bodies made by hand: the handles on the selection and the centre, a
 * body's class, sensors, radiation, resolution and colour schemes, and whether it turns on its
 * own. A body gets a catalog class, a geometry and an information record, so that a query can be
 * put to one that fits and to near misses that differ in a single point. The fixture opens a
 * scene, makes a view in it and sets the clock to 0; the tests then question that view directly.
 * Null, empty and unregistered bodies must give the plain negative answer.
 */
#include "app/view/universe_view.h"

#include "app/catalog/body_info.h"
#include "app/catalog/radiation_exposure_table.h"
#include "app/ephemeris/simple_rotation_model.h"
#include "app/observations/spice_sensor.h"
#include "app/observations/stored_sensor_observations.h"
#include "app/shell/body_object.h"
#include "app/shell/vector_visualizer_object.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/scene/observer.h"
#include "tavril/visualizers/color_scheme.h"
#include "tests/support/scene_builders.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/sphere_geometry.h"
#include "tests/view/catalog_view_fixture.h"

#include "SpiceUsr.h"

#include <QFile>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>

using namespace tavril;
using testsupport::makeFixedBody;
using testsupport::makeFixedEntity;

namespace {

class UniverseViewSelection : public ::testing::Test, protected CatalogViewFixture {
protected:
    void SetUp() override
    {
        // The view is made in the scene that this call opens, so the scene comes first and
        // closeScene() ends both in TearDown().
        openScene();
        makeView();
        // The tests rely on this time: the radiation table, for one, has a sample at exactly 0,
        // from which the expected 4.0 and 250.0 are read.
        m_view->setSimulationTime(0.0);
    }
    void TearDown() override { closeScene(); }

    // A body of the class registered with its information.
    CountedPtr<Body> addClassified(const std::string& name, BodyClass bodyClass,
        const CountedPtr<Geometry>& geometry = nullptr, CountedPtr<BodyInfo>* infoOut = nullptr)
    {
        // Bodies made here all stand at the origin. The queries under test read class, geometry
        // and information, so the place does not matter.
        auto body = makeFixedBody(name, Eigen::Vector3d::Zero(), geometry);
        auto info = makeCounted<BodyInfo>();
        info->bodyClass = bodyClass;
        addBody(body, info);
        // The record goes out through a pointer because few callers need it; those that do add
        // children or a radiation table to it after the body is registered.
        if (infoOut) {
            *infoOut = info;
        }
        return body;
    }

    // Takes over a handle that the view returned. JavaScript ownership means that a QML engine
    // would delete it, but a handle asked for from C++ has no engine to do so, hence the
    // unique_ptr. The ownership is checked first: a handle owned by something else would be
    // deleted twice.
    template <typename Handle>
    static std::unique_ptr<Handle> owned(Handle* handle)
    {
        EXPECT_NE(handle, nullptr);
        EXPECT_EQ(QQmlEngine::objectOwnership(handle), QQmlEngine::JavaScriptOwnership);
        return std::unique_ptr<Handle>(handle);
    }
};

TEST_F(UniverseViewSelection, HandlesOnTheSelectionAndTheCentreAreNeverNull)
{
    auto earth = makeFixedEntity("Earth", Eigen::Vector3d::Zero());
    addBody(earth);
    // Nothing is selected yet. The handle itself still exists and holds a null body, so a QML
    // caller can read its properties without testing for null first.
    EXPECT_EQ(owned(m_view->getSelectedBody())->body(), nullptr);
    m_view->setSelectedBody(earth.get());
    EXPECT_EQ(owned(m_view->getSelectedBody())->body(), earth.get());
    EXPECT_EQ(owned(m_view->getCentralBody())->body(), m_view->observer()->center());

    // No visualizer selected: a plain handle holding none.
    std::unique_ptr<QObject> visualizer(owned(m_view->getSelectedVisualizer()));
    // The two casts together pin the type down: the handle is a VisualizerObject but not the
    // derived one for vectors, which would promise properties that an empty selection does not
    // have.
    EXPECT_EQ(qobject_cast<VectorVisualizerObject*>(visualizer.get()), nullptr);
    ASSERT_NE(qobject_cast<VisualizerObject*>(visualizer.get()), nullptr);
    EXPECT_EQ(qobject_cast<VisualizerObject*>(visualizer.get())->visualizer(), nullptr);
    EXPECT_TRUE(m_view->getSelectedVisualizerName().isEmpty());
}

TEST_F(UniverseViewSelection, BodyQueriesReadClassGeometryAndInformation)
{
    CountedPtr<BodyInfo> probeInfo;
    auto probe = addClassified("Probe", BodyClass::Spacecraft, nullptr, &probeInfo);
    auto cameraSensor = makeCounted<SpiceSensor>(-5001);
    // The camera alone gets a colour, so that the legend check further down can tell this sensor's
    // own colour from the white given to other names.
    cameraSensor->setFrustumColor(Spectrum(0.9f, 0.4f, 0.1f));
    auto camera = addClassified("Probe/Camera", BodyClass::Sensor, cameraSensor);
    auto radar = addClassified("Probe/Radar", BodyClass::Sensor, makeCounted<SpiceSensor>(-5002));
    // The expected sensor list of the probe names these two children in the order in which they
    // are added. That order is also alphabetical, so the test does not tell which of the two the
    // view follows.
    probeInfo->addChild(camera.get(), BodyClass::Sensor);
    probeInfo->addChild(radar.get(), BodyClass::Sensor);
    // A sensor geometry on a body the catalog does not class as a sensor.
    auto stray = addClassified("Stray", BodyClass::Other, makeCounted<SpiceSensor>(-5003));
    auto observations = makeCounted<StoredSensorObservations>();
    auto footprints = addClassified("Footprints", BodyClass::Observation, observations);
    auto planet = addClassified("Planet", BodyClass::Planet, makeCounted<testsupport::SphereGeometry>(1000.0));
    auto loose = makeFixedEntity("Loose", Eigen::Vector3d::Zero());

    // The last one, "empty", is a handle without a body. It is a different input from the null
    // pointer at the end of the table, and the view has to bear both.
    BodyObject probeHandle(probe.get()), cameraHandle(camera.get()), strayHandle(stray.get()),
        footprintsHandle(footprints.get()), planetHandle(planet.get()), looseHandle(loose.get()), empty;
    struct Case {
        const char* name;
        QObject* body;
        bool sensor, observation, spacecraft;
        QStringList sensors;
    };
    // The "unclassed sensor" row is the telling one: its class is Other, yet it counts as a sensor
    // because of its geometry. The spacecraft row is the one with children, and so the one with a
    // list.
    const Case cases[] = {
        { "spacecraft", &probeHandle, false, false, true, { "Probe/Camera", "Probe/Radar" } },
        { "sensor", &cameraHandle, true, false, false, {} },
        { "unclassed sensor", &strayHandle, true, false, false, {} },
        { "observations", &footprintsHandle, false, true, false, {} },
        { "planet", &planetHandle, false, false, false, {} },
        { "not in the catalog", &looseHandle, false, false, false, {} },
        { "empty handle", &empty, false, false, false, {} },
        { "null", nullptr, false, false, false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_view->isSensor(c.body), c.sensor);
        EXPECT_EQ(m_view->isObservation(c.body), c.observation);
        EXPECT_EQ(m_view->isSpacecraft(c.body), c.spacecraft);
        EXPECT_EQ(m_view->getSensorsForBody(c.body), c.sensors);
        // These three hold for the whole table, since no body here has a radiation table and the
        // observations were given no sensor. The rows that do have them are in the two tests that
        // follow.
        EXPECT_FALSE(m_view->hasRadiationModel(c.body));
        EXPECT_EQ(m_view->instantRadiation(c.body), 0.0);
        EXPECT_FALSE(m_view->hasResolutionData(c.body));
    }

    // The legend colours sensors only; names are exact.
    EXPECT_EQ(m_view->colorForBodyLegend(QStringLiteral("Probe/Camera")), QVector3D(0.9f, 0.4f, 0.1f));
    // The first name differs from the camera's in case alone. "Stray" passes isSensor() above and
    // still reads white here, like a planet and a name that nobody has.
    for (const char* name : { "probe/camera", "Stray", "Planet", "Nowhere" }) {
        EXPECT_EQ(m_view->colorForBodyLegend(QString::fromLatin1(name)), QVector3D(1.0f, 1.0f, 1.0f)) << name;
    }
    // A sensor is on once it has been drawn; unknown names never are.
    EXPECT_FALSE(m_view->isSensorOn(QStringLiteral("Probe/Camera")));
    // An unknown name and a body that is no sensor give the same answer as a sensor that has not
    // been drawn: false, without an error.
    EXPECT_FALSE(m_view->isSensorOn(QStringLiteral("Nowhere")));
    EXPECT_FALSE(m_view->isSensorOn(QStringLiteral("Planet")));
}

TEST_F(UniverseViewSelection, RadiationAndResolutionSchemesNeedTheirTablesAndSwitches)
{
    CountedPtr<BodyInfo> info;
    auto probe = addClassified("Probe", BodyClass::Spacecraft, nullptr, &info);
    // A sample is a time, a rate and a total so far. At time 0 the middle one gives the instant
    // value 4.0 and the total 250.0.
    info->radiationTable = makeCounted<RadiationExposureTable>(
        std::vector<RadiationSample> { { -100.0, 1.0, 0.0 }, { 0.0, 4.0, 250.0 }, { 100.0, 2.0, 600.0 } });
    BodyObject probeHandle(probe.get());
    EXPECT_TRUE(m_view->hasRadiationModel(&probeHandle));
    EXPECT_TRUE(m_view->hasRadiationModel(info.get()));
    // At a sample the interpolation gives the sample itself.
    EXPECT_DOUBLE_EQ(m_view->instantRadiation(&probeHandle), 4.0);
    EXPECT_DOUBLE_EQ(m_view->totalRadiation(&probeHandle), 250.0);
    // Time 500 lies past the last sample, which is at 100. The total then holds at that sample's
    // 600.0 and is not extrapolated.
    m_view->setSimulationTime(500.0);
    EXPECT_DOUBLE_EQ(m_view->totalRadiation(info.get()), 600.0);
    // The cast picks the overload that takes the information record, which has to answer 0 for
    // null just as the overload for handles does.
    EXPECT_EQ(m_view->instantRadiation(static_cast<const BodyInfo*>(nullptr)), 0.0);

    // The table's built-in scheme has colours; one emptied of them is no scheme.
    const ColorScheme* radiation = m_view->bodyColorScheme(&probeHandle, UniverseView::RadiationColorScheme);
    ASSERT_NE(radiation, nullptr);
    // Compares addresses, not colours: the view hands out the table's own scheme. A change to the
    // table's scheme is thus seen at once, and the pointer is good no longer than the table.
    EXPECT_EQ(radiation, &info->radiationTable->colorScheme());
    EXPECT_TRUE(m_view->hasColorScheme(&probeHandle, UniverseView::RadiationColorScheme));
    EXPECT_FALSE(m_view->hasColorScheme(&probeHandle, UniverseView::ResolutionColorScheme));
    info->radiationTable->setColorScheme(ColorScheme());
    EXPECT_FALSE(m_view->hasColorScheme(&probeHandle, UniverseView::RadiationColorScheme));

    auto observations = makeCounted<StoredSensorObservations>();
    observations->setColorScheme(ColorScheme(RadiationMap));
    auto footprints = addClassified("Footprints", BodyClass::Observation, observations);
    // The same geometry on a body of another class has no resolution scheme.
    auto unclassed = addClassified("Unclassed", BodyClass::Other, observations);
    BodyObject footprintsHandle(footprints.get()), unclassedHandle(unclassed.get());
    // The observations have a scheme with colours from the start, but it does not count until
    // their own switch is turned on in the next line.
    EXPECT_FALSE(m_view->hasColorScheme(&footprintsHandle, UniverseView::ResolutionColorScheme));
    observations->setShowResWithColor(true);
    EXPECT_TRUE(m_view->hasColorScheme(&footprintsHandle, UniverseView::ResolutionColorScheme));
    EXPECT_EQ(m_view->bodyColorScheme(&footprintsHandle, UniverseView::ResolutionColorScheme),
        &observations->colorScheme());
    // Both bodies share one geometry object, switch included, so the class Observation is the only
    // thing left that can make the difference.
    EXPECT_FALSE(m_view->hasColorScheme(&unclassedHandle, UniverseView::ResolutionColorScheme));
    EXPECT_FALSE(m_view->hasColorScheme(&footprintsHandle, UniverseView::RadiationColorScheme));
}

TEST_F(UniverseViewSelection, ResolutionDataComesFromTheInstantaneousFieldOfView)
{
    testsupport::ScratchDirectory scratch;
    const QString kernel = scratch.path(QStringLiteral("resolution.ti"));
    QFile file(kernel);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two square cameras alike but for the resolution that the first one states (microradians).
    for (const char* id : { "-7001", "-7002" }) {
        // Instrument data in a SPICE text kernel are assignments whose names start with INS and
        // the instrument's number, and they are read only between the begindata and begintext
        // marks. The corners lie 0.1 to either side of the +z boresight at depth 1, which makes a
        // square.
        const QByteArray prefix = QByteArray("INS") + id + "_";
        file.write("KPL/IK\n\\begindata\n" + prefix + "FOV_FRAME = 'J2000'\n" + prefix + "FOV_SHAPE = 'RECTANGLE'\n"
            + prefix + "BORESIGHT = ( 0 0 1 )\n" + prefix
            + "FOV_BOUNDARY_CORNERS = ( 0.1 0.1 1 -0.1 0.1 1 -0.1 -0.1 1 0.1 -0.1 1 )\n\\begintext\n");
    }
    // Gives the extra value to -7001 alone. This one line is the whole difference between the two
    // rows checked below.
    file.write("\\begindata\nINS-7001_IFOV = 25.0\n\\begintext\n");
    // Closing flushes the buffered text to disk. Without it SPICE could read a file that is cut
    // short.
    file.close();
    // The toolkit's default action on an error is to end the program. With RETURN the error stays
    // pending, so that failed_c() can report it as a test failure.
    erract_c("SET", 0, const_cast<char*>("RETURN"));
    furnsh_c(kernel.toLocal8Bit().constData());
    ASSERT_FALSE(failed_c());

    struct Case {
        int id;
        bool resolution;
    };
    for (const Case& c : { Case { -7001, true }, Case { -7002, false } }) {
        auto sensor = makeCounted<SpiceSensor>(c.id);
        // The field of view has to be read from the kernel before the sensor is handed to the
        // observations, whose resolution is asked for through it.
        ASSERT_TRUE(sensor->readFieldOfView()) << sensor->errorMessage();
        auto observations = makeCounted<StoredSensorObservations>();
        observations->setSensor(sensor.get());
        auto body = addClassified("Observed " + std::to_string(c.id), BodyClass::Observation, observations);
        BodyObject handle(body.get());
        EXPECT_EQ(m_view->hasResolutionData(&handle), c.resolution) << c.id;
    }
    // Loaded kernels belong to the whole process, so this one is taken out again before other
    // tests run.
    unload_c(kernel.toLocal8Bit().constData());
    EXPECT_FALSE(failed_c());
}

TEST_F(UniverseViewSelection, OnlyTheIdentityHeldFixedIsNoRotationOfItsOwn)
{
    struct Case {
        const char* name;
        CountedPtr<RotationModel> model;
        bool unique;
    };
    // The 1e-14 radian turn must pass for the identity and the 0.1 radian one must not; the limit
    // lies somewhere between. The uniform model differs from zero in one argument alone and still
    // counts as a rotation.
    const Case cases[] = {
        { "identity", makeCounted<FixedRotationModel>(Eigen::Quaterniond::Identity()), false },
        // Rounding of a turn and back stays the identity.
        { "identity rounded",
            makeCounted<FixedRotationModel>(Eigen::Quaterniond(Eigen::AngleAxisd(1e-14, Eigen::Vector3d::UnitZ()))),
            false },
        { "tilted", makeCounted<FixedRotationModel>(Eigen::Quaterniond(Eigen::AngleAxisd(0.1, Eigen::Vector3d::UnitX()))),
            true },
        { "uniform", makeCounted<SimpleRotationModel>(0.0, 0.0, 7.29e-5, 0.0, 0.0), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto body = makeFixedEntity(c.name, Eigen::Vector3d::Zero());
        // The model goes on the arc of a body that is not added to the scene: the query needs the
        // entity and the view's time, and no catalog entry.
        testsupport::arcOf(*body)->setRotationModel(c.model);
        EXPECT_EQ(m_view->hasUniqueRotationModel(body.get()), c.unique);
    }
    auto uniform = makeFixedEntity("outside", Eigen::Vector3d::Zero());
    testsupport::arcOf(*uniform)->setRotationModel(makeCounted<SimpleRotationModel>(0.0, 0.0, 7.29e-5, 0.0, 0.0));
    // One second before the arc begins there is no rotation model to read. The answer is false
    // even though the model on the arc is one that counted as unique in the table above.
    m_view->setSimulationTime(testsupport::kArcBeginning - 1.0);
    EXPECT_FALSE(m_view->hasUniqueRotationModel(uniform.get()));
    EXPECT_FALSE(m_view->hasUniqueRotationModel(nullptr));
}

} // namespace
