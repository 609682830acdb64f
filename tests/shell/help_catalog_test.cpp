/*
 * Compares the HTML that the help catalog returns with expected pages, for help files read from
 * disk and for pages made from catalog bodies. HelpCatalogTest holds one universe, loader, catalog
 * and help object; its tests load a JSON catalog or add bodies by hand, then ask for pages by
 * name. DataSheetTest adds a small solar system, and ObservationSheetTest builds a like set of
 * objects on a synthetic SPICE mission. Expected numbers are either written out or worked out
 * again from the body's state and passed through the program's own formatting functions, which
 * then tests the arithmetic rather than the format.
 */
#include "app/shell/help_catalog.h"

#include "app/catalog/body_info.h"
#include "app/catalog/catalog_loader.h"
#include "app/catalog/universe_catalog.h"
#include "app/ephemeris/tle_trajectory.h"
#include "app/shell/help_formatting.h"
#include "app/units/measurement_units.h"
#include "common/constants.h"
#include "tavril/geometry/mesh_geometry.h"
#include "tavril/geometry/submesh.h"
#include "tavril/render/draw_batch.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/calendar_date.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/orbital_elements.h"
#include "tavril/scene/trajectory.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/frustum_shape.h"
#include "tavril/visualizers/mesh_instance_geometry.h"
#include "tavril/visualizers/sensor_frustum_geometry.h"
#include "tests/support/ellipsoid_geometry.h"
#include "tests/support/hostile_files.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/synthetic_mission.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using tavril::Body;
using tavril::CountedPtr;
using tavril::makeCounted;

constexpr double kGravitationalConstant = 6.67384e-20; // km³ kg⁻¹ s⁻²

std::string text(const QString& s)
{
    return s.toStdString();
}

// A body moving with one fixed state relative to its centre, periodic with the given period.
class FixedStateTrajectory : public tavril::Trajectory {
public:
    FixedStateTrajectory(const tavril::StateVector& state, double period)
        : m_state(state)
        , m_period(period)
    {
    }
    // The time is ignored, so the orbit derived from this state is the same at whatever moment a
    // data sheet samples it.
    tavril::StateVector state(double) const override { return m_state; }
    double boundingSphereRadius() const override { return m_state.position.norm(); }
    // Claims a period even for states on open orbits, so that a missing orbit section must come
    // from the orbit's shape and not from a missing period.
    bool isPeriodic() const override { return true; }
    double period() const override { return m_period; }

private:
    tavril::StateVector m_state;
    double m_period;
};

class HelpCatalogTest : public ::testing::Test {
protected:
    // Wraps the items in a catalog, loads it and requires an empty loader log, so a mistake in a
    // test's JSON shows up here. A failed ASSERT leaves this helper only; the calling test goes
    // on.
    void load(const std::string& items)
    {
        files.write("catalog.json", QByteArray::fromStdString(R"({"version": "1.0", "items": [)" + items + "]}"));
        // Messages of an earlier load in the same test would otherwise fail the check below.
        loader.clearMessageLog();
        loader.setDataSearchPath(files.path(QString()));
        loader.loadCatalogFile(QStringLiteral("catalog.json"), &catalog);
        ASSERT_EQ(text(loader.messageLog()), "");
    }

    // A body of one arc about the centre over ±1000 years, registered with its information.
    Body* addBody(const char* name, tavril::Entity* center, const CountedPtr<tavril::Trajectory>& trajectory,
        const CountedPtr<tavril::Geometry>& geometry, double mass, BodyClass bodyClass = BodyClass::Other)
    {
        // The centre, trajectory and geometry may each be null, which gives a body without that
        // part.
        auto body = makeCounted<Body>();
        body->setName(name);
        auto arc = makeCounted<tavril::Arc>();
        arc->setCenter(CountedPtr<tavril::Entity>(center));
        if (trajectory) {
            arc->setTrajectory(trajectory);
        }
        // Starting 1000 years before time zero and lasting 2000, the arc also covers the present
        // day, which the satellite sheet needs.
        arc->setDuration(2000.0 * 365.25 * kSecondsPerDay);
        body->chronology()->setBeginning(-1000.0 * 365.25 * kSecondsPerDay);
        body->chronology()->addArc(arc);
        body->setGeometry(geometry);
        auto info = makeCounted<BodyInfo>();
        info->mass = mass;
        info->bodyClass = bodyClass;
        catalog.addBody(QLatin1String(name), body.get(), info.get());
        // The local counted pointer ends here, so the plain pointer relies on the catalog holding
        // the body.
        return body.get();
    }

    // The loader takes the universe, and the help object the catalog's address, when they are
    // built. Each therefore has to be declared after what it uses.
    CountedPtr<tavril::Universe> universe { new tavril::Universe };
    CatalogLoader loader { universe };
    UniverseCatalog catalog;
    HelpCatalog help { &catalog };
    testsupport::ScratchDirectory files;
};

TEST_F(HelpCatalogTest, HelpFilesAreStoredUnderTheirBaseNames)
{
    ASSERT_TRUE(QDir().mkpath(files.path("help")));
    files.write("help/Guide.html", "capitalised");
    files.write("help/intro.html", "<p>Start here</p>");
    // Each DATA marker in a page is replaced by a link to the data sheet of the page's own name,
    // here help:data?data, so two markers give two links.
    files.write("help/data.htm", "<!-- DATA -->top<!-- DATA -->bottom");
    files.write("help/notes.htm", "earlier");
    // Both files have the base name notes, and the page of notes.html replaces that of notes.htm.
    files.write("help/notes.html", "later");
    // The base name ends at the first dot, so this file is stored as mars.
    files.write("help/mars.v2.html", "two dots");
    files.write("help/readme.txt", "not a page");
    help.loadHelpFiles(files.path("help"));

    // Capital letters come before small ones in this order, which puts Guide ahead of data. The
    // text file is left out by its extension.
    EXPECT_EQ(text(help.pages().keys().join(' ')), "Guide data intro mars notes");
    // The lookup lower-cases the name: a capitalised file name is never found.
    EXPECT_EQ(text(help.getHelpText("Guide")), "<h1>Guide</h1>No information available");
    for (const char* name : { "intro", "Intro", "INTRO" }) {
        EXPECT_EQ(text(help.getHelpText(name)), "<p>Start here</p>") << name;
    }
    const QString link = QStringLiteral("<a href=\"help:data?data\">Properties</a><br>");
    EXPECT_EQ(text(help.getHelpText("data")), text(link + "top" + link + "bottom"));
    EXPECT_EQ(text(help.getHelpText("notes")), "later");
    EXPECT_EQ(text(help.getHelpText("mars")), "two dots");
}

// Pages that are FIFOs, devices, directories, empty or too large are skipped
// without waiting (those the listing shows with a line each); the sound page
// beside them is read.
TEST_F(HelpCatalogTest, HelpPagesThatAreNoRegularFilesAreSkippedWithoutWaiting)
{
    const QString directory = files.path("help");
    ASSERT_TRUE(QDir().mkpath(directory));
    testsupport::HostileFiles hostile(directory);
    // Opening a FIFO without a writer for reading can block for good, hence the deadline around
    // the loading below.
    hostile.fifoWithoutWriter("a-silent.html");
    hostile.fifoHolding("b-pipe.htm", "<p>from a pipe</p>");
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(directory + "/c-zero.html").constData()), 0);
    hostile.directory("d-folder.html");
    hostile.emptyFile("e-empty.html");
    const QString large = files.write("help/f-large.html", "<p>");
    // One byte over the limit of 4 × 1024 × 1024 = 4194304. Extending the file with truncate gives
    // it the size without writing the data.
    ASSERT_EQ(::truncate(QFile::encodeName(large).constData(), 4 * 1024 * 1024 + 1), 0);
    files.write("help/intro.html", "<p>Start here</p>");

    testsupport::QtMessageCapture messages;
    EXPECT_TRUE(hostile.finishesBeforeDeadline([&] { help.loadHelpFiles(directory); }));
    EXPECT_EQ(text(help.pages().keys().join(' ')), "intro");
    // The messages are compared as a whole list, so their order by file name counts, as does the
    // absence of a line for the page that was read.
    const QString line = QStringLiteral("Help page %1/%2 not loaded: %3");
    EXPECT_EQ(messages.messages(),
        // The listing leaves out FIFOs; a link to a device and a directory show.
        (QStringList { line.arg(directory, "c-zero.html", "not a regular file"),
            line.arg(directory, "d-folder.html", "it is a directory"),
            line.arg(directory, "e-empty.html", "the file is empty"),
            line.arg(directory, "f-large.html", "the file is larger than 4194304 bytes") }))
        << text(messages.messages().join('\n'));
}

TEST_F(HelpCatalogTest, LookupOrder)
{
    // The byte e9 is é in Latin-1 and no valid UTF-8 on its own. The expected page holds c3 a9,
    // its UTF-8 form, so the file must have been decoded as Latin-1.
    files.write("lander.html", "Lander page \xe9");
    load(R"({"name": "Sun", "center": "SSB", "class": "star", "mass": 1.989e30, "trajectory": {"type": "FixedPoint", "position": [0, 0, 0]}},
        {"name": "Mars", "center": "Sun", "class": "planet", "infoSource": "help:MarsPage",
         "geometry": {"type": "Globe", "radius": 3396}},
        {"name": "Probe", "center": "Mars", "class": "spacecraft", "infoSource": "help:ProbePage"},
        {"name": "Lander", "center": "Mars", "class": "spacecraft", "infoSource": "lander.html"},
        {"name": "Guide2", "center": "Sun", "infoSource": "help:ProbePage"},
        {"name": "Cam", "center": "Probe", "class": "sensor"},
        {"name": "Obs", "center": "Mars", "class": "observation"},
        {"name": "Rock", "center": "Sun", "description": "A <i>small</i> rock"},
        {"name": "A&B", "center": "Sun", "description": "Pair"})");
    // Stored names keep their case, so MarsPage and marspage are two separate pages. A direct
    // lookup lower-cases the name and reaches the second; the first is reached through the source
    // of the body Mars.
    help.setHelpText("MarsPage", "exact-case Mars page");
    help.setHelpText("marspage", "lower-case page");
    help.setHelpText("ProbePage", "probe page");
    help.setHelpText("guide2", "the guide's own page");

    struct Case {
        const char* name;
        std::string expected; // the whole page, or its start for data sheets
        bool prefixOnly;
    };
    // The style block that opens a data sheet. Plain help pages start without it, which is how the
    // rows tell the two kinds apart.
    const std::string sheet = "<html><head>\n<style type=\"text/css\"> a { color: #72c0ff }</style>\n</head><body>";
    // A name ending in ?data gives the data sheet. Otherwise a page stored under the lower-cased
    // name wins, then the body's information source. Bodies with neither get a short page made
    // from their class and centre or from their description, and an unknown name gets a fixed
    // sentence. Names are escaped for HTML in the headings, while a description is passed on with
    // its markup.
    const std::vector<Case> cases = {
        { "Mars?data", sheet + "<h1>Mars</h1>", true },
        { "mARS?data", sheet + "<h1>Mars</h1>", true },
        { "Nowhere?data", sheet + "<h1>Nowhere</h1>No data available now.</body></html>", false },
        { "MarsPage", "lower-case page", false },
        // A page under the lower-cased name comes before the body's source.
        { "guide2", "the guide's own page", false },
        // "help:" sources name the page in its exact case, whatever case the body is asked in.
        { "mars", "exact-case Mars page", false },
        { "PROBE", "probe page", false },
        { "lander", "Lander page \xc3\xa9", false },
        { "cam", "<h1>Cam</h1>Sensor of Probe", false },
        { "Obs", "<h1>Obs</h1>Observation of Mars", false },
        { "rock", "<h1>Rock</h1>A <i>small</i> rock", false },
        { "a&b", "<h1>A&amp;B</h1>Pair", false },
        { "<img src=x>", "<h1>&lt;img src=x&gt;</h1>No information available", false },
    };
    for (const Case& c : cases) {
        const std::string page = text(help.getHelpText(QString::fromUtf8(c.name)));
        if (c.prefixOnly) {
            EXPECT_EQ(page.substr(0, c.expected.size()), c.expected) << c.name;
        } else {
            EXPECT_EQ(page, c.expected) << c.name;
        }
    }
}

TEST_F(HelpCatalogTest, UnreadableInformationSourcesFallThroughToTheDescription)
{
    // With no writer at the other end, a plain blocking open of this FIFO would hang the test.
    const QString fifo = files.path("pipe.html");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile large(files.path("large.html"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // 64 MiB is far over the page limit of 4 MiB. Resizing sets the length without filling the
    // file by hand.
    ASSERT_TRUE(large.resize(64 * 1024 * 1024));
    large.close();
    // The list runs in step with the reasons below: entry i is the source of body Rock i and
    // reason i is what its message must say. The last source is the scratch directory itself.
    const QStringList sources = { QStringLiteral("/dev/zero"), fifo, large.fileName(), files.path("missing.html"),
        files.path(QString()) };
    std::string items = R"({"name": "Sun", "center": "SSB", "trajectory": {"type": "FixedPoint", "position": [0, 0, 0]}})";
    for (int i = 0; i < sources.size(); ++i) {
        items += R"(, {"name": "Rock)" + std::to_string(i) + R"(", "center": "Sun", "description": "A rock",
            "infoSource": ")" + text(sources[i]) + R"("})";
    }
    load(items);
    const QStringList reasons = { "not a regular file", "not a regular file",
        QStringLiteral("the file is larger than %1 bytes").arg(4 * 1024 * 1024), "No such file or directory",
        "it is a directory" };
    for (int i = 0; i < sources.size(); ++i) {
        // A new capture for each lookup, so that the list holds the one message of this source.
        // The message comes when the page is asked for, and the loader's log has stayed empty for
        // the same sources.
        testsupport::QtMessageCapture messages;
        EXPECT_EQ(text(help.getHelpText(QStringLiteral("Rock%1").arg(i))),
            "<h1>Rock" + std::to_string(i) + "</h1>A rock")
            << text(sources[i]);
        EXPECT_EQ(messages.messages(),
            QStringList { QStringLiteral("Information page %1 not read: %2").arg(sources[i], reasons[i]) });
    }
}

// Sun, Earth, a moon of Earth rotating synchronously, and small bodies of the catalog sheets' cases.
class DataSheetTest : public HelpCatalogTest {
protected:
    void SetUp() override
    {
        // The values are chosen for the rows they lead to. The Earth has unequal radii, the
        // Moonlet turns once in exactly its orbital period, and the Pebble carries a density that
        // does not follow from its mass and radius.
        load(R"({"name": "Sun", "center": "SSB", "class": "star", "mass": 1.98892e30,
                 "trajectory": {"type": "FixedPoint", "position": [0, 0, 0]}, "geometry": {"type": "Globe", "radius": 696000}},
            {"name": "Earth", "center": "Sun", "class": "planet", "mass": "1 Mearth",
             "trajectory": {"type": "Keplerian", "semiMajorAxis": "1 au", "period": 365.25, "eccentricity": 0.0167,
                            "inclination": 1.5},
             "rotationModel": {"type": "Uniform", "period": "23.9344696 h"},
             "geometry": {"type": "Globe", "radii": [6378.14, 6378.14, 6356.75]}},
            {"name": "Moonlet", "center": "Earth", "class": "satellite", "mass": "0.0123 Mearth",
             "trajectory": {"type": "Keplerian", "semiMajorAxis": 384400, "period": 27.321661},
             "rotationModel": {"type": "Uniform", "period": 27.321661},
             "geometry": {"type": "Globe", "radius": 1737.4}},
            {"name": "Pebble", "center": "Sun", "mass": "0.0005 Mearth", "density": 2.5,
             "geometry": {"type": "Globe", "radius": 10}})");
    }

    tavril::Entity* find(const char* name) { return catalog.find(QLatin1String(name), UniverseCatalog::ExactMatch); }
};

TEST_F(DataSheetTest, PhysicalRowsOfSpheresEllipsoidsAndMeshes)
{
    const QString earth = help.bodyDataPage("earth");
    // Radii of 6378.14, 6378.14 and 6356.75 km round to 6,378 and 6,357. Unequal axes give an
    // equatorial and a polar row in place of the single radius row.
    EXPECT_TRUE(earth.contains(helpTableRow("Equatorial radius", "6,378 km")));
    EXPECT_TRUE(earth.contains(helpTableRow("Polar radius", "6,357 km")));
    EXPECT_FALSE(earth.contains(">Radius<"));
    EXPECT_TRUE(earth.contains(helpTableRow("Mass", "1&times; Earth (5.9722&nbsp;&times;&nbsp;10<sup>24</sup> kg)")));
    // The ellipsoid's volume is 4/3 π × 6378.14² × 6356.75, about 1.0832 × 10¹² km³, and 5.9722 ×
    // 10²⁴ kg in it make 5.51 g/cm³.
    EXPECT_TRUE(earth.contains(helpTableRow("Density", "5.51 g/cm<sup>3</sup>")));
    // The Earth shows standard gravity whatever its catalog mass gives.
    EXPECT_TRUE(earth.contains(helpTableRow("Surface gravity", "9.81 m/s<sup>2</sup>")));

    const QString moon = help.bodyDataPage("Moonlet");
    EXPECT_TRUE(moon.contains(helpTableRow("Radius", "1,737 km")));
    // 0.0123 Earth masses are 1.23%, shown as 1.2%, and 0.0123 × 5.9722 × 10²⁴ kg = 7.3458 × 10²²
    // kg.
    EXPECT_TRUE(moon.contains(helpTableRow("Mass", "1.2% Earth (7.3458&nbsp;&times;&nbsp;10<sup>22</sup> kg)")));
    // G × 7.3458 × 10²² / 1737.4² is 0.001624 km/s², which is 1.62 m/s² or 16.6% of the Earth's
    // gravity.
    EXPECT_TRUE(moon.contains(helpTableRow("Surface gravity", "16.6% Earth (1.62 m/s<sup>2</sup>)")));
    // The rotation and orbital periods are both 27.321661 days, and the sheet marks their
    // agreement as synchronous.
    EXPECT_TRUE(moon.contains(helpTableRow("Rotation period", "27.3217 days  (synchronous)")));

    const QString pebble = help.bodyDataPage("Pebble");
    EXPECT_TRUE(pebble.contains(helpTableRow("Radius", "10.00 km")));
    // At 0.0005 Earth masses the row gives kilograms alone, without the comparison with the Earth
    // that the Moonlet gets.
    EXPECT_TRUE(pebble.contains(helpTableRow("Mass", "2.9861&nbsp;&times;&nbsp;10<sup>21</sup> kg")));
    // The density given in the catalog is shown as it stands. Mass and radius would give a value
    // hundreds of thousands of times larger.
    EXPECT_TRUE(pebble.contains(helpTableRow("Density", "2.5 g/cm<sup>3</sup>")));

    {
        // The measurement system is a setting outside the fixture that affects later pages too, so
        // it goes back to metric as soon as the imperial page is made.
        setMeasurementSystem(MeasurementSystem::Imperial);
        const QString imperial = help.bodyDataPage("Moonlet");
        setMeasurementSystem(MeasurementSystem::Metric);
        // 1737.4 km / 1.609344 is 1079.6 miles, rounded to 1,080.
        EXPECT_TRUE(imperial.contains(helpTableRow("Radius", "1,080 miles")));
        EXPECT_TRUE(imperial.contains(helpTableRow("Mass", "1.2% Earth (1.61947&nbsp;&times;&nbsp;10<sup>20</sup> tons)")));
        EXPECT_TRUE(imperial.contains(helpTableRow("Surface gravity", "16.6% Earth (5.33 ft/s<sup>2</sup>)")));
    }

    // The vertices span 6 by 4 by 1 units: x from -3 to 3, y from -2 to 2 and z from 0 to 1.
    // Scaled by 0.0015 this gives the 0.009, 0.006 and 0.0015 km expected below.
    auto submesh = makeCounted<tavril::Submesh>(
        testsupport::positionVertices({ { 3, 0, 0 }, { 0, 2, 0 }, { -3, 0, 1 }, { 0, -2, 0 } }));
    submesh->addDrawBatch(std::make_unique<tavril::DrawBatch>(tavril::DrawBatch::TriangleFan, 2, 0u), 0);
    auto mesh = makeCounted<tavril::MeshGeometry>();
    mesh->addSubmesh(submesh.get());
    auto instance = makeCounted<tavril::MeshInstanceGeometry>(mesh.get());
    instance->setScale(0.0015f);
    addBody("Craft", find("Earth"), nullptr, instance, 0.0);
    EXPECT_TRUE(help.bodyDataPage("Craft").contains(helpTableRow("Dimensions", "0.009 &times; 0.006 &times; 0.0015 km")));
}

TEST_F(DataSheetTest, PlanetOrbitMatchesTheOsculatingElements)
{
    const QString page = help.bodyDataPage("Earth");
    const tavril::Entity* earth = find("Earth");
    // The middle of the chronology is the time at which the expected elements are taken. Another
    // moment could give slightly different distances.
    const double t = earth->chronology()->beginning() + earth->chronology()->duration() * 0.5;
    const tavril::Arc* arc = earth->chronology()->activeArc(t);
    ASSERT_TRUE(arc);
    // Two-body motion depends on the sum of the masses. In kilograms, times the constant in km³
    // kg⁻¹ s⁻², this gives μ in km³/s², matching states in km and km/s.
    const double mu = (catalog.findInfo("Sun")->mass + catalog.findInfo("Earth")->mass) * kGravitationalConstant;
    const tavril::OrbitalElements elements = tavril::orbitalElementsFromState(arc->trajectory()->state(t), mu, t);
    // The periapsis distance is a(1 - e), so dividing it by 1 - e gives the semi-major axis; the
    // aphelion below is a(1 + e).
    const double semiMajorAxis = elements.periapsisDistance / (1.0 - elements.eccentricity);

    EXPECT_TRUE(page.contains(helpTableRow("<b>Orbit</b>", "")));
    EXPECT_TRUE(page.contains(helpTableRow("Period", "1 years")));
    EXPECT_TRUE(page.contains(helpTableRow("Perihelion", formatHelpDistance(elements.periapsisDistance))));
    EXPECT_TRUE(page.contains(helpTableRow("Aphelion", formatHelpDistance((1.0 + elements.eccentricity) * semiMajorAxis))));
    EXPECT_TRUE(page.contains(helpTableRow("Semi-major axis", formatHelpDistance(semiMajorAxis))));
    EXPECT_TRUE(page.contains(helpTableRow("Eccentricity", QString::number(elements.eccentricity, 'g', 2))));
    EXPECT_EQ(text(QString::number(elements.eccentricity, 'g', 2)), "0.017");
    // The catalog gives the Earth an inclination of 1.5, yet its sheet has no such row, unlike
    // that of the satellite around the Earth tested further on.
    EXPECT_FALSE(page.contains("Inclination"));
    // 23.9344696 h are 23 h and 56.068 min, and 0.068 min are 4 s. The space after the seconds is
    // part of the row.
    EXPECT_TRUE(page.contains(helpTableRow("Rotation period", "23h 56m 4s ")));
    EXPECT_TRUE(page.endsWith("</table>\n<br><br><br><a href=\"help:properties\">Explain this data...</a></body></html>"));

    // The Moonlet's centre is the Earth.
    const QString moon = help.bodyDataPage("Moonlet");
    // The words for nearest and farthest point depend on the centre: perihelion and aphelion for
    // the Sun, perigee and apogee for the Earth.
    EXPECT_TRUE(moon.contains(">Perigee<"));
    EXPECT_TRUE(moon.contains(">Apogee<"));
}

TEST_F(DataSheetTest, SatelliteSheetShowsAltitudesAndInclination)
{
    // μ of the sheet equals the element sets' own, so the two-body orbit keeps its axis.
    catalog.findInfo("Earth")->mass = TleTrajectory::kEarthGm / kGravitationalConstant;
    const CountedPtr<TleTrajectory> trajectory = TleTrajectory::create(
        "1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    87",
        "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518   103");
    ASSERT_TRUE(trajectory);
    addBody("Sat", find("Earth"), trajectory, nullptr, 0.0);
    const QString page = help.bodyDataPage("Sat");

    // The sheet of this satellite uses the current time, so the reference state is taken right
    // after the page is made. The calendar date is built from whole seconds in UTC and converted
    // to TDB, the scale the trajectory takes.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const double t = tavril::CalendarDate(now.date().year(), now.date().month(), now.date().day(), now.time().hour(),
        now.time().minute(), now.time().second(), 0, tavril::TimeScale::UTC)
                         .toTdbSeconds();
    const tavril::StateVector state = trajectory->state(t);
    const double mu = TleTrajectory::kEarthGm;
    const Eigen::Vector3d& r = state.position;
    const Eigen::Vector3d& v = state.velocity;
    // Vis-viva solved for the semi-major axis: 1/a = 2/r - v²/μ.
    const double a = 1.0 / (2.0 / r.norm() - v.squaredNorm() / mu);
    // For an ellipse, 1 - r/a is e cos E and r·v/√(aμ) is e sin E, with E the eccentric anomaly.
    // Their hypotenuse is e, with no need to find E.
    const double e = std::hypot(1.0 - r.norm() / a, r.dot(v) / std::sqrt(a * mu));
    // The unit normal of the orbit plane has the cosine of the inclination as its z component.
    const double inclination = std::acos(r.cross(v).normalized().z());

    // Distances from the Earth's centre become altitudes by taking off the radius of 6378.1 km.
    EXPECT_TRUE(page.contains(helpTableRow("Perigee", formatHelpDistance((1.0 - e) * a - 6378.1)))) << text(page);
    EXPECT_TRUE(page.contains(helpTableRow("Apogee", formatHelpDistance((1.0 + e) * a - 6378.1))));
    EXPECT_TRUE(page.contains(helpTableRow("Inclination", formatHelpAngle(inclination))));
    EXPECT_EQ(text(formatHelpAngle(inclination)), "72.8&deg;");
    // The element set gives 16.05824518 revolutions a day, and 1440 min / 16.05824518 = 89.67 min,
    // which is 89m 40s.
    EXPECT_TRUE(page.contains(helpTableRow("Period", "89m 40s")));
}

TEST_F(DataSheetTest, UnboundOrbitsAndZeroAxesLeaveTheirRowsOut)
{
    tavril::Entity* sun = find("Sun");
    // The 1000 kg are the mass that each test body is added with below. Leaving them out could
    // shift μ from the value the sheet uses, and the parabola needs it exact.
    const double mu = (catalog.findInfo("Sun")->mass + 1000.0) * kGravitationalConstant;
    const double r0 = 1.5e8;
    // Vis-viva's 2/r − v²/μ: below zero a hyperbola (A < 0), exactly zero a
    // parabola (A infinite); a distance and speed that give zero in doubles.
    const double escape = std::sqrt(2.0 * mu / r0);
    double parabolic = escape;
    double r = r0;
    // Rounding seldom lets the term come out as exactly zero. Each step raises the speed to the
    // next double and works out r from it again, until both forms cancel; 256 tries bound the
    // search and the ASSERT after the loop confirms a hit.
    for (int step = 0; step < 256; ++step, parabolic = std::nextafter(parabolic, 1e9)) {
        r = 2.0 / (parabolic * parabolic / mu);
        if (2.0 / r - parabolic * parabolic / mu == 0.0) {
            break;
        }
    }
    ASSERT_EQ(2.0 / r - parabolic * parabolic / mu, 0.0);
    struct Case {
        const char* name;
        double speed;
        Eigen::Vector3d axes;
    };
    // With v as a multiple of the escape speed, the term is (2/r)(1 - k²). For k = 1.5 it is -1.25
    // × 2/r, a hyperbola; for k = 0.5 it is 0.75 × 2/r, an ellipse with a = 2r/3. The bound body
    // has zero axes, so its sheet keeps the orbit and loses the rows that divide by size.
    const std::vector<Case> cases = {
        { "Hyperbolic", 1.5 * escape, Eigen::Vector3d(1, 1, 1) },
        { "Parabolic", parabolic, Eigen::Vector3d(1, 1, 1) },
        { "Flat", 0.5 * escape, Eigen::Vector3d(0, 0, 0) },
    };
    for (const Case& c : cases) {
        // The velocity stands at right angles to the position, so the motion has a proper orbit
        // plane and is not a fall along a line.
        auto trajectory = makeCounted<FixedStateTrajectory>(
            tavril::StateVector(Eigen::Vector3d(r, 0, 0), Eigen::Vector3d(0, c.speed, 0)), 1e7);
        addBody(c.name, sun, trajectory, makeCounted<testsupport::EllipsoidGeometry>(c.axes), 1000.0);
        const QString page = help.bodyDataPage(QLatin1String(c.name));
        // The limit of 0.9 separates 0.5 from the two open orbits without comparing the parabolic
        // speed, which is a few doubles away from escape, for equality.
        const bool bound = c.speed < 0.9 * escape;
        EXPECT_EQ(page.contains("<b>Orbit</b>"), bound) << c.name;
        EXPECT_EQ(page.contains("Perihelion"), bound) << c.name;
        EXPECT_EQ(page.contains("Density"), c.axes.x() > 0.0) << c.name;
        EXPECT_EQ(page.contains("Surface gravity"), c.axes.x() > 0.0) << c.name;
        // Dividing by a zero volume, or using an infinite axis, would print one of these words in
        // a row that should have been left out.
        EXPECT_FALSE(page.contains("nan")) << c.name;
        EXPECT_FALSE(page.contains("inf")) << c.name;
    }
}

TEST_F(DataSheetTest, SensorAndObservationPages)
{
    tavril::Entity* earth = find("Earth");
    auto frustum = makeCounted<tavril::SensorFrustumGeometry>();
    frustum->setFrustumShape(tavril::Rectangular);
    frustum->setHorizontalFov(0.25);
    frustum->setVerticalFov(0.125);
    frustum->setRange(5000.0);
    addBody("Imager", earth, nullptr, frustum, 0.0, BodyClass::Sensor);
    // The name is asked for in lower case, and the heading shows it as the body spells it. The
    // field of view is printed in radians as it was set, without conversion to degrees.
    EXPECT_EQ(text(help.getHelpText("imager")),
        "<h1>Imager</h1>Sensor of Earth" + text(helpTableRow("Shape", "Rectangular"))
            + text(helpTableRow("FOV", "0.25 X 0.125 rads")) + text(helpTableRow("Range", "5000 km")));
    // The geometry changes between the calls and the next page shows it, so sensor pages are made
    // afresh at each request.
    frustum->setFrustumShape(tavril::Elliptical);
    EXPECT_TRUE(help.getHelpText("Imager").contains(helpTableRow("Shape", "Elliptical")));
    // A shape that the page has no word for still gets its row, with a fixed text.
    frustum->setFrustumShape(tavril::Polygon);
    EXPECT_TRUE(help.getHelpText("Imager").contains(helpTableRow("Shape", "Unknown Shape")));

    // Without a centre the page says just "Sensor", with no "of". The angle brackets in the name
    // are escaped in the heading.
    addBody("Lonely <eye>", nullptr, nullptr, nullptr, 0.0, BodyClass::Sensor);
    EXPECT_EQ(text(help.getHelpText("Lonely <eye>")), "<h1>Lonely &lt;eye&gt;</h1>Sensor");
    addBody("Scan", nullptr, nullptr, nullptr, 0.0, BodyClass::Observation);
    EXPECT_EQ(text(help.getHelpText("scan")), "<h1>Scan</h1>Observation");
}

// Observations of the synthetic mission's camera, read from a catalog as the
// program reads one, with a help catalog over them.
class ObservationSheetTest : public testsupport::SyntheticMission {
protected:
    void TearDown() override
    {
        // The sensor and its source hold each other.
        if (auto* sensor = dynamic_cast<tavril::SensorFrustumGeometry*>(
                catalog.find(QStringLiteral("Mission"), UniverseCatalog::ExactMatch)->geometry())) {
            // Letting go of the source breaks the ring of counted references, which would
            // otherwise keep both objects from being freed. The tests of this fixture load a body
            // named Mission, since the lookup above relies on it.
            sensor->setSource(nullptr);
        }
        // The base class is torn down last, after the sensor has let go of its source.
        testsupport::SyntheticMission::TearDown();
    }

    CountedPtr<tavril::Universe> universe { new tavril::Universe };
    CatalogLoader loader { universe };
    UniverseCatalog catalog;
    HelpCatalog help { &catalog };
    testsupport::ScratchDirectory files;
};

// Each swath's row names the observation: a "%2" in its name is the name's,
// not the swath number's place.
TEST_F(ObservationSheetTest, SwathRowsNameTheObservationAsItIsNamed)
{
    files.write("catalog.json", R"({"version": "1.0", "items": [
        {"name": "Earth", "center": "SSB", "geometry": {"type": "Globe", "radius": 6378.1366},
         "rotationModel": {"type": "Spice", "fromFrame": "IAU_EARTH"}},
        {"name": "Mission", "center": "Earth", "trajectory": {"type": "Spice", "target": -77, "center": 399},
         "geometry": {"type": "Spice", "instrName": -77100, "target": "Earth", "range": 100000}},
        {"name": "Scan %2", "center": "Earth", "class": "observation",
         "geometry": {"type": "Observations", "sensor": "Mission", "obsRate": 0,
                      "startTime": "2000-01-01 12:00", "endTime": "2000-01-01 12:09:50"}}]})");
    loader.setDataSearchPath(files.path(QString()));
    loader.loadCatalogFile(QStringLiteral("catalog.json"), &catalog);
    ASSERT_EQ(text(loader.messageLog()), "");
    // The lookup and the row must both carry the name unchanged. If the name were put into the
    // row's text before the number, the number would replace the name's own "%2".
    const QString page = help.getHelpText(QStringLiteral("Scan %2"));
    EXPECT_TRUE(page.contains(QLatin1String("<b>Scan %2 SWATH 1</b>"))) << text(page);
    // The time span of the catalog entry makes one swath, so no second row may appear.
    EXPECT_FALSE(page.contains(QLatin1String("SWATH 2"))) << text(page);
}

} // namespace
