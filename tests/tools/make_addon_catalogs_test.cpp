// The add-on catalogs: the tool on small samples in the layouts of gpredict's
// element set files and of the Small-Body Database table of kstars-data, and
// the catalogs scripts/prepare-data.sh made from the packages themselves.

#include "tests/tools/data_tool.h"

#include "app/catalog/catalog_loader.h"
#include "app/catalog/universe_catalog.h"
#include "app/ephemeris/tle_trajectory.h"
#include "app/observations/keplerian_swarm.h"
#include "common/constants.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/universe.h"
#include "tests/support/scratch_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

#include <Eigen/Geometry>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The ISS, HST and SORCE sections of gpredict 2.3's satellites.dat, as the package has them.
const char* const kIssLine1 = "1 25544U 98067A   18020.89808844  .00002078  00000-0  38550-4 0  9992";
// Element set lines are fixed-column text, so the runs of blanks in them carry meaning and must
// stay as they are. These two constants serve twice: spliced into kSatellites as tool input, and
// parsed directly by expectIssFollowsPackageLines as the reference.
const char* const kIssLine2 = "2 25544  51.6424  32.9776 0003646  28.7227  39.5332 15.54190080 95614";

const QByteArray kSatellites = QByteArray("\n[25544]\nVERSION=1.1\nNAME=ISS (ZARYA)\nNICKNAME=ISS\nTLE1=") + kIssLine1
    + "\nTLE2=" + kIssLine2
    + "\n\n[20580]\nVERSION=1.1\nNAME=HST\nNICKNAME=HST\n"
      "TLE1=1 20580U 90037B   18020.43993022  .00000491  00000-0  19169-4 0  9991\n"
      "TLE2=2 20580  28.4708  11.7463 0002625 356.7372 136.7243 15.08965836323135\n"
      "\n[27651]\nVERSION=1.1\nNAME=SORCE\nNICKNAME=SORCE\n"
      "TLE1=1 27651U 03004A   18020.85849118  .00000004  00000-0  14644-4 0  9990\n"
      "TLE2=2 27651  39.9944 188.5476 0024288 321.9553  37.9520 14.88802213813232\n"
      "\n[25933]\nVERSION=1.1\nNAME=GPS BIIR-3  (PRN 11)\nNICKNAME=GPS BIIR-3  (PRN 11)\n"
      "TLE1=1 25933U 99055A   18020.72960767 -.00000040  00000-0  00000-0 0  9990\n"
      "TLE2=2 25933  51.7848  68.1222 0165398  99.5934  28.4754  2.00553546134018\n"
      "\n[24876]\nVERSION=1.1\nNAME=GPS BIIR-2  (PRN 13)\nNICKNAME=GPS BIIR-2  (PRN 13)\n"
      "TLE1=1 24876U 97035A   18020.44858769  .00000075  00000-0  00000-0 0  9995\n"
      "TLE2=2 24876  55.5099 218.5673 0034717  93.9876 266.4418  2.00565175150387\n";

// Rows of kstars-data's asteroids.dat (fields reduced to those the tool
// reads); "(1998 AB12)" is made up in the Hilda range, the rest are real.
const QByteArray kAsteroids = R"json({"signature": {"source": "NASA/JPL SBDB (Small-Body DataBase) Query API"},
 "fields": ["full_name", "epoch_mjd", "e", "a", "i", "om", "w", "ma"],
 "data": [
  ["     1 Ceres (A801 AA)", "59800", ".07863575691875528", "2.766619044655007", "10.58679512153367",
   "80.2664361119415", "73.53162522557164", "334.3271698971151"],
  ["   153 Hilda (A875 VC)", "59800", ".1397225670006872", "3.975532722280465", "7.827720489135569",
   "228.0889780828809", "39.40648252322472", "323.9944559127848"],
  ["  1776 Kuiper (2520 P-L)", "59800", ".01736080289505232", "3.103149210503003", "9.485525925381678",
   "176.4399405524791", "311.845631592025", "355.966632926692"],
  ["  5012 Eurymedon (9507 P-L)", "59800", ".08641337333207411", "5.264025957092215", "4.99460398441739",
   "34.77452302359521", "335.2969040418756", "45.42087227407901"],
  ["       (2002 PD153)", "52500", "0.", "46.5815468", "0.35725", "140.06306", "169.83138", null],
  ["       (1998 AB12)", "51000", "0.2", "3.9", "5.0", "10.0", "20.0", "30.0"],
  ["  4000 Plain", "59800", "0.1", "2.5", "3.0", "10.0", "20.0", "30.0"]]})json";

// The date expected for asteroids whose name yields no discovery date: 36525 days, or 100 Julian
// years, before J2000.0, which is Julian date 2415020.0.
constexpr double kUnknownDiscovery = kJ2000JulianDate - 36525.0;

// One record of a binary asteroid list, unpacked. On disk it takes 6 * 4 + 8 + 4 = 36 bytes,
// big-endian and without padding. The struct in memory may be padded after the last float, so
// records are decoded field by field and not copied whole.
struct ListRecord {
    float elements[6]; // a (au), e, i, node, argument of perihelion, mean anomaly (degrees)
    double epoch;      // Julian date
    // Single precision has steps of a quarter of a day at Julian dates of this size, so expected
    // values have to be rounded to float before they are compared.
    float discovery;   // Julian date
};

// Decodes a whole list file with the helpers of data_tool.h, independently of the application's
// loader. It reports problems with EXPECT because the ASSERT macros need a function returning
// void. A file that can't be opened therefore gives an empty vector, and callers check the size
// before they index.
std::vector<ListRecord> readList(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.size() % 36, 0);
    // The integer division drops an incomplete record at the end; the check above has already
    // marked the test as failed by then.
    std::vector<ListRecord> records(bytes.size() / 36);
    for (size_t r = 0; r < records.size(); ++r) {
        const qint64 at = qint64(r) * 36;
        for (int k = 0; k < 6; ++k) {
            // The helper turns the big-endian bytes into a native integer, whose bits are then
            // copied into the float. Converting the integer by assignment would give its numeric
            // value instead of the number those bits encode.
            const uint32_t word = datatest::bigEndianUint32(bytes, at + 4 * k);
            std::memcpy(&records[r].elements[k], &word, 4);
        }
        // The epoch follows the six floats at byte 24, and its eight bytes put the discovery date
        // at byte 32.
        records[r].epoch = datatest::bigEndianDouble(bytes, at + 24);
        const uint32_t word = datatest::bigEndianUint32(bytes, at + 32);
        std::memcpy(&records[r].discovery, &word, 4);
    }
    return records;
}

// Runs the tool and waits for it. The output directory goes last, without an option name. The
// tests pass a path they have not created, so the tool has to make it, and its absence after a run
// shows that nothing was written.
datatest::ToolRun runAddonTool(const QString& satdata, const QString& asteroids, const QString& data)
{
    return datatest::runPythonTool(QStringLiteral("make_addon_catalogs.py"),
        { QStringLiteral("--satdata"), satdata, QStringLiteral("--asteroids"), asteroids, data });
}

// Loads add-on catalogs as the main window does, with the solar system's
// Sun and Earth already there.
class AddonLoad {
public:
    AddonLoad()
    {
        // The catalog is handed only the bare pointer, so `bodies` keeps a counted reference to
        // each body beyond the loop's own one.
        for (const char* name : { "Sun", "Earth" }) {
            auto body = tavril::makeCounted<tavril::Body>();
            body->setName(name);
            catalog.addBody(QLatin1String(name), body.get(), nullptr);
            bodies.push_back(body);
        }
    }

    // The loader's message log of the catalog's load.
    QString load(const QString& path)
    {
        // Both search paths are set to the folder of the catalog being loaded, so they change
        // between earthorbiting.json and the catalogs below addons/, where the binary lists lie
        // too. The log is cleared first so that the returned text belongs to this load alone; an
        // empty string is what the tests expect. Bodies, by contrast, pile up in `catalog` over
        // successive calls.
        const QFileInfo info(path);
        loader.setDataSearchPath(info.absolutePath());
        loader.setModelSearchPath(info.absolutePath());
        loader.clearMessageLog();
        loader.loadCatalogFile(path, &catalog);
        return loader.messageLog();
    }

    // Gives the trajectory of the body's first arc, or null when the name is unknown or the body
    // has no chronology or no arc. Callers have to test the result; later arcs are not looked at.
    tavril::Trajectory* trajectory(const char* name) const
    {
        const tavril::Entity* body = catalog.find(QLatin1String(name), UniverseCatalog::ExactMatch);
        return body && body->chronology() && body->chronology()->firstArc() ? body->chronology()->firstArc()->trajectory()
                                                                           : nullptr;
    }

    // Null stands for an unknown name, a body without geometry and a geometry of another type
    // alike, since dynamic_cast passes a null pointer through.
    KeplerianSwarm* swarm(const char* name) const
    {
        const tavril::Entity* body = catalog.find(QLatin1String(name), UniverseCatalog::ExactMatch);
        return body ? dynamic_cast<KeplerianSwarm*>(body->geometry()) : nullptr;
    }

    // Must stay declared before `loader`: members are initialised in the order of their
    // declaration, and the loader is constructed from this pointer.
    tavril::CountedPtr<tavril::Universe> universe { new tavril::Universe };
    CatalogLoader loader { universe };
    UniverseCatalog catalog;
    std::vector<tavril::CountedPtr<tavril::Body>> bodies;
};

// Positions of the loaded ISS equal those of its element set as gpredict has it.
void expectIssFollowsPackageLines(const tavril::Trajectory* iss)
{
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after
    // the call still run.
    ASSERT_TRUE(iss);
    const auto reference = TleTrajectory::create(QLatin1String(kIssLine1), QLatin1String(kIssLine2));
    ASSERT_TRUE(reference);
    // The times are seconds, counted from the set's own epoch. The spread matters: 200 days are
    // over 3100 revolutions at 15.54 a day, so an element rounded slightly on its way through the
    // catalog would show up as a shifted position.
    for (double days : { 0.0, 0.37, 5.0, 200.0 }) {
        const double t = reference->epoch() + days * kSecondsPerDay;
        // Exact equality is intended. Both sides propagate the same element set, so a difference
        // means that the catalog's lines are not those of the package.
        EXPECT_EQ(iss->state(t).position, reference->state(t).position) << days << " days";
        EXPECT_EQ(iss->state(t).velocity, reference->state(t).velocity) << days << " days";
    }
}

} // namespace

// Follows the sample data from the tool's inputs to loaded bodies, then reads the binary lists a
// second time without the loader. An error in the tool's output is thus told apart from one that
// the loader might hide.
TEST(MakeAddonCatalogs, CatalogsLoadWithAnEmptyLogAndKeepTheElementSets)
{
    testsupport::ScratchDirectory files;
    QDir().mkpath(files.path(QStringLiteral("satdata")));
    files.write(QStringLiteral("satdata/satellites.dat"), kSatellites);
    // The first line of a category file is its title; the satellites follow as catalogue numbers,
    // one to a line, which pick sections of satellites.dat.
    files.write(QStringLiteral("satdata/gps-ops.cat"), "GPS Operational\n24876\n25933\n");
    const QString table = files.write(QStringLiteral("asteroids.dat"), kAsteroids);
    const QString data = files.path(QStringLiteral("data"));
    const datatest::ToolRun run = runAddonTool(files.path(QStringLiteral("satdata")), table, data);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    // One loader and one catalog take all five files in turn, so the lookups below see the bodies
    // of every one of them together.
    AddonLoad addons;
    for (const char* catalog : { "earthorbiting.json", "addons/gps.json", "addons/sciencesat.json",
             "addons/asteroids.json", "addons/hildas.json" }) {
        // Comparing the log with an empty text, instead of testing for emptiness, makes a failure
        // print the loader's messages.
        EXPECT_EQ(addons.load(QDir(data).filePath(QLatin1String(catalog))).toStdString(), "") << catalog;
    }
    expectIssFollowsPackageLines(addons.trajectory("ISS"));
    // The GPS names have a single blank before the bracket although the sample has two: the tool
    // collapses runs of white space in body names.
    for (const char* satellite : { "HST", "SORCE", "GPS BIIR-2 (PRN 13)", "GPS BIIR-3 (PRN 11)" }) {
        EXPECT_TRUE(dynamic_cast<TleTrajectory*>(addons.trajectory(satellite))) << satellite;
    }

    // The swarms hold the numbered asteroids up to 5000 and the Hilda group, in table order.
    const KeplerianSwarm* first = addons.swarm("First Asteroids");
    const KeplerianSwarm* hildas = addons.swarm("Hilda Asteroids");
    ASSERT_TRUE(first && hildas);
    // 5012 Eurymedon is past the limit of 5000 and the two bracketed designations have no number,
    // which leaves four of the seven rows. Hilda counts in both swarms, as number 153 here and by
    // its orbit below.
    EXPECT_EQ(first->orbits().size(), 4u); // Ceres, Hilda, Kuiper, Plain
    EXPECT_EQ(hildas->orbits().size(), 2u); // Hilda and (1998 AB12)
    // Adding 2400000.5 turns the table's modified Julian date into a Julian date. For 59800 that
    // is 2459800.5, or 8255.5 days after J2000.0, hence 713275200 seconds.
    EXPECT_DOUBLE_EQ(first->epoch(), (59800.0 + 2400000.5 - kJ2000JulianDate) * kSecondsPerDay);

    // The elements are heliocentric ecliptic ones of J2000.0: the swarms' axes
    // are the ecliptic's, turned from the ICRF's by the obliquity (ERFA's
    // obl06 at J2000.0, 84381.406 arcseconds).
    const Eigen::Quaterniond ecliptic(Eigen::AngleAxisd(0.40909280422232897, Eigen::Vector3d::UnitX()));
    for (const char* swarm : { "First Asteroids", "Hilda Asteroids" }) {
        const tavril::Entity* body = addons.catalog.find(QLatin1String(swarm), UniverseCatalog::ExactMatch);
        ASSERT_TRUE(body) << swarm;
        // The angle is in radians, so the tolerance is about 0.2 arcseconds. A turn in the wrong
        // direction would be off by twice the obliquity, about 0.82, and fail.
        EXPECT_LT(body->orientation(first->epoch()).angularDistance(ecliptic), 1e-6) << swarm;
    }

    const std::vector<ListRecord> firstRecords = readList(QDir(data).filePath(QStringLiteral("addons/first-asteroids.bin")));
    const std::vector<ListRecord> hildaRecords = readList(QDir(data).filePath(QStringLiteral("addons/hildas.bin")));
    ASSERT_EQ(firstRecords.size(), 4u);
    ASSERT_EQ(hildaRecords.size(), 2u);
    // Ceres and Hilda, field for field as the table gives them, in single precision.
    const struct {
        const ListRecord& record;
        // In the order of the file, semi-major axis before eccentricity; the table's columns have
        // these two the other way round.
        double elements[6];
    } exact[] = {
        { firstRecords[0], { 2.766619044655007, .07863575691875528, 10.58679512153367, 80.2664361119415,
                               73.53162522557164, 334.3271698971151 } },
        { hildaRecords[0], { 3.975532722280465, .1397225670006872, 7.827720489135569, 228.0889780828809,
                               39.40648252322472, 323.9944559127848 } },
    };
    for (const auto& c : exact) {
        for (int k = 0; k < 6; ++k) {
            // The decimal values are rounded to float first, since the file holds the nearest
            // single-precision number and would not equal the double.
            EXPECT_EQ(c.record.elements[k], float(c.elements[k])) << k;
        }
        // The epoch is stored in double precision, which holds the half day exactly, so no
        // rounding is needed.
        EXPECT_EQ(c.record.epoch, 59800.0 + 2400000.5);
    }
    // Each record keeps the epoch of its own row: 51000 becomes 2451000.5 here, although Hilda in
    // the same list has 2459800.5.
    EXPECT_EQ(hildaRecords[1].epoch, 51000.0 + 2400000.5);
}

// Discovery from the provisional designation, by the text asteroid list
// reader's formula: year + 15.21875 days per half-month letter after A.
TEST(MakeAddonCatalogs, DiscoveryDatesFromProvisionalDesignations)
{
    testsupport::ScratchDirectory files;
    QDir().mkpath(files.path(QStringLiteral("satdata")));
    files.write(QStringLiteral("satdata/satellites.dat"), kSatellites);
    // The tool reads the satellite files in the same run, so they have to be valid even though
    // only the asteroid lists are checked here.
    files.write(QStringLiteral("satdata/gps-ops.cat"), "GPS Operational\n24876\n");
    const QString table = files.write(QStringLiteral("asteroids.dat"), kAsteroids);
    const QString data = files.path(QStringLiteral("data"));
    ASSERT_EQ(runAddonTool(files.path(QStringLiteral("satdata")), table, data).exitCode, 0);
    const std::vector<ListRecord> first = readList(QDir(data).filePath(QStringLiteral("addons/first-asteroids.bin")));
    const std::vector<ListRecord> hildas = readList(QDir(data).filePath(QStringLiteral("addons/hildas.bin")));
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(hildas.size(), 2u);
    // The years count back from 2000 in Julian years, with A801 and A875 standing for 1801 and
    // 1875. Letters are numbered by the plain alphabet from A = 0, so V is 21 and adds 319.59375
    // days. Only the first letter counts: the B12 of AB12 changes nothing.
    const struct {
        const char* name;
        const ListRecord& record;
        double discovery; // Julian date
    } cases[] = {
        { "(A801 AA): 1801, letter A", first[0], kJ2000JulianDate - 199 * 365.25 },
        { "(A875 VC): 1875, letter V", first[1], kJ2000JulianDate - 125 * 365.25 + 21 * 15.21875 },
        { "(1998 AB12): 1998, letter A", hildas[1], kJ2000JulianDate - 2 * 365.25 },
        { "(2520 P-L): a survey designation", first[2], kUnknownDiscovery },
        { "a name without designation", first[3], kUnknownDiscovery },
    };
    for (const auto& c : cases) {
        // Rounded as the file's value is. For (A875 VC) the formula gives 2406208.34375, which
        // single precision stores as 2406208.25.
        EXPECT_EQ(c.record.discovery, float(c.discovery)) << c.name;
    }
}

// gpredict writes satellites.dat with GLib's key files, which escape a
// leading space as \s, control characters as \t, \n and \r and a
// backslash as \\: the catalogs hold the names the escapes stand for.
TEST(MakeAddonCatalogs, KeyFileEscapesAreReadInNames)
{
    // Raw strings, so the backslashes reach the key file as written. The body name comes from
    // NICKNAME, with escapes decoded and white space then collapsed, so that \s\s and \t both end
    // as one blank. The set name comes from NAME with the escapes decoded only: its leading and
    // double blanks and its single backslash remain.
    const struct {
        const char* name; // NAME as the key file has it
        const char* nickname;
        const char* bodyName;
        const char* setName; // the trajectory's name of the set
    } cases[] = {
        { R"(\sGPS BIIR-2  (PRN 13))", R"(GPS\sBIIR-2\s\s(PRN 13))", "GPS BIIR-2 (PRN 13)", " GPS BIIR-2  (PRN 13)" },
        { R"(GPS BIIR-2 \\ PRN 13)", R"(GPS BIIR-2\t(PRN 13))", "GPS BIIR-2 (PRN 13)", R"(GPS BIIR-2 \ PRN 13)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchDirectory files;
        QDir().mkpath(files.path(QStringLiteral("satdata")));
        // Section 24877 repeats the elements of 24876 under the next number. The last digit of
        // each line is a checksum, the sum of the line's digits modulo 10, so it goes up by one as
        // well. A changed digit elsewhere needs the same care.
        files.write(QStringLiteral("satdata/satellites.dat"),
            kSatellites + "\n[24877]\nVERSION=1.1\nNAME=" + c.name + "\nNICKNAME=" + c.nickname
                + "\nTLE1=1 24877U 97035A   18020.44858769  .00000075  00000-0  00000-0 0  9996\n"
                  "TLE2=2 24877  55.5099 218.5673 0034717  93.9876 266.4418  2.00565175150388\n");
        // Naming only the added satellite leaves exactly one item in gps.json, which the checks
        // below take by index.
        files.write(QStringLiteral("satdata/gps-ops.cat"), "GPS Operational\n24877\n");
        const QString table = files.write(QStringLiteral("asteroids.dat"), kAsteroids);
        const QString data = files.path(QStringLiteral("data"));
        const datatest::ToolRun run = runAddonTool(files.path(QStringLiteral("satdata")), table, data);
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

        // The JSON is read directly because the name of the element set is a field of the
        // trajectory and not a name the body can be found by.
        QFile catalog(QDir(data).filePath(QStringLiteral("addons/gps.json")));
        ASSERT_TRUE(catalog.open(QIODevice::ReadOnly));
        const QJsonArray items
            = QJsonDocument::fromJson(catalog.readAll()).object().value(QStringLiteral("items")).toArray();
        ASSERT_EQ(items.size(), 1);
        const QJsonObject item = items[0].toObject();
        EXPECT_EQ(item.value(QStringLiteral("name")).toString().toStdString(), c.bodyName);
        const QJsonObject trajectory = item.value(QStringLiteral("trajectory")).toObject();
        EXPECT_EQ(trajectory.value(QStringLiteral("name")).toString().toStdString(), c.setName);
    }
}

// Inputs that are not what the packages hold end the tool with a message
// that says what is wrong, before anything is written.
TEST(MakeAddonCatalogs, RefusesBrokenInputsWithAMessage)
{
    // Each case spoils one input and leaves the other two valid, so the message can come only from
    // the spoiled one. The texts are fragments searched for in the tool's output; rewording a
    // message in the tool means changing them here.
    const struct {
        const char* name;
        QByteArray satellites;
        QByteArray category;
        QByteArray asteroids;
        const char* message;
    } cases[] = {
        { "satellite missing", kSatellites, "GPS Operational\n99999\n", kAsteroids, "satellite 99999" },
        { "category entry", kSatellites, "GPS Operational\nPRN 13\n", kAsteroids, "not a catalogue number" },
        { "key file line", kSatellites + "\nstray text\n", "GPS Operational\n24876\n", kAsteroids,
            "neither a [number] header" },
        { "asteroid table", kSatellites, "GPS Operational\n24876\n", "{\"fields\": [", "not a table" },
        { "key file escape", kSatellites + "\n[24877]\nNAME=GPS\\q\n", "GPS Operational\n24876\n", kAsteroids,
            "satellites.dat:38: the escape \\q is none of a key file's" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchDirectory files;
        QDir().mkpath(files.path(QStringLiteral("satdata")));
        files.write(QStringLiteral("satdata/satellites.dat"), c.satellites);
        files.write(QStringLiteral("satdata/gps-ops.cat"), c.category);
        const QString table = files.write(QStringLiteral("asteroids.dat"), c.asteroids);
        const QString data = files.path(QStringLiteral("data"));
        const datatest::ToolRun run = runAddonTool(files.path(QStringLiteral("satdata")), table, data);
        // A crash would also give a non-zero exit code; the message check below ties the failure
        // to the intended refusal.
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.output.contains(QLatin1String(c.message))) << run.output.toStdString();
        // Not even the directory may exist, which shows that the inputs are checked before the
        // first output is made.
        EXPECT_FALSE(QFileInfo::exists(data));
    }
}

// The catalogs scripts/prepare-data.sh made from gpredict 2.3 and kstars-data 3.6.2.
TEST(AddonCatalogData, PreparedCatalogsLoadAndHoldThePackagesData)
{
    // This one file stands for the whole set: without it the test is skipped, but if it exists and
    // another catalog is absent, the loads below count as failures.
    const QString earthOrbiting = datatest::dataDirectoryFile(QStringLiteral("earthorbiting.json"));
    if (earthOrbiting.isEmpty()) {
        GTEST_SKIP() << "scripts/prepare-data.sh has not made the add-on catalogs";
    }
    const QDir data(QStringLiteral(ORRELIS_DATA_DIR));
    AddonLoad addons;
    for (const char* catalog : { "earthorbiting.json", "addons/gps.json", "addons/sciencesat.json",
             "addons/asteroids.json", "addons/hildas.json" }) {
        EXPECT_EQ(addons.load(data.filePath(QLatin1String(catalog))).toStdString(), "") << catalog;
    }
    // The prepared element set must equal the constants at the top, so data made from a package
    // with newer elements fails here.
    expectIssFollowsPackageLines(addons.trajectory("ISS"));
    EXPECT_TRUE(addons.trajectory("HST"));
    EXPECT_TRUE(addons.trajectory("SORCE"));
    // The filter matches the text anywhere in a name, across all the catalogs loaded above. The
    // blank after GPS is part of it.
    EXPECT_EQ(addons.catalog.names().filter(QStringLiteral("GPS ")).size(), 31);
    // A backslash left in a name would be a key file escape that was not decoded.
    for (const QString& name : addons.catalog.names()) {
        EXPECT_FALSE(name.contains(QLatin1Char('\\'))) << name.toStdString();
    }

    const KeplerianSwarm* first = addons.swarm("First Asteroids");
    const KeplerianSwarm* hildas = addons.swarm("Hilda Asteroids");
    ASSERT_TRUE(first && hildas);
    // Both counts are properties of the package's table and of the tool's selection, and have to
    // be renewed when either changes.
    EXPECT_EQ(first->orbits().size(), 2192u);
    EXPECT_EQ(hildas->orbits().size(), 92u);
    const std::vector<ListRecord> records = readList(data.filePath(QStringLiteral("addons/first-asteroids.bin")));
    // Guards the calls of front() below, which are undefined on an empty vector.
    ASSERT_FALSE(records.empty());
    // 1 Ceres (A801 AA) as the table gives it.
    const double ceres[6] = { 2.766619044655007, .07863575691875528, 10.58679512153367, 80.2664361119415,
        73.53162522557164, 334.3271698971151 };
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(records.front().elements[k], float(ceres[k])) << k;
    }
    EXPECT_EQ(records.front().epoch, 59800.0 + 2400000.5);
    EXPECT_EQ(records.front().discovery, float(kJ2000JulianDate - 199 * 365.25));
}

// The settings panel's list says how many bodies each prepared catalog holds.
TEST(AddonCatalogData, PanelDescriptionsCountWhatTheCatalogsHold)
{
    if (datatest::dataDirectoryFile(QStringLiteral("earthorbiting.json")).isEmpty()) {
        GTEST_SKIP() << "scripts/prepare-data.sh has not made the add-on catalogs";
    }
    const QDir data(QStringLiteral(ORRELIS_DATA_DIR));
    AddonLoad addons;
    for (const char* catalog : { "addons/gps.json", "addons/asteroids.json", "addons/hildas.json" }) {
        // Stops at the first bad load, because counts taken from a partly loaded catalog would
        // blame the descriptions instead.
        ASSERT_EQ(addons.load(data.filePath(QLatin1String(catalog))).toStdString(), "") << catalog;
    }
    const KeplerianSwarm* first = addons.swarm("First Asteroids");
    const KeplerianSwarm* hildas = addons.swarm("Hilda Asteroids");
    ASSERT_TRUE(first && hildas);

    // The panel's script is searched as plain text from the source tree; nothing in it is run.
    QFile list(QStringLiteral(ORRELIS_SOURCE_DIR "/app/qml/addons.js"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(list.readAll());
    // The descriptions write thousands with a comma, so 2192 has to be looked for as "2,192",
    // whatever the locale of the machine.
    const QLocale english(QLocale::English);
    const struct {
        const char* source;
        int count;
    } cases[] = {
        { "addons/gps.json", addons.catalog.names().filter(QStringLiteral("GPS ")).size() },
        { "addons/asteroids.json", int(first->orbits().size()) },
        { "addons/hildas.json", int(hildas->orbits().size()) },
    };
    for (const auto& c : cases) {
        // Relies on the layout of the script: the description comes directly before its source,
        // with only a comma and white space between. The description can't run past a quote, so
        // the text captured belongs to the same entry as the source.
        const QRegularExpression entry(
            QStringLiteral("description: \"([^\"]*)\",\\s*source: \"%1\"").arg(QLatin1String(c.source)));
        const QRegularExpressionMatch match = entry.match(text);
        ASSERT_TRUE(match.hasMatch()) << c.source;
        // The blank after the number makes it match whole: a count of 92 does not accept a
        // description that begins "The 921".
        EXPECT_TRUE(match.captured(1).startsWith(QStringLiteral("The %1 ").arg(english.toString(c.count))))
            << c.source << ": " << match.captured(1).toStdString();
    }
}
