/*
 * Writes small catalogs into a scratch directory, loads them through CatalogLoader and compares
 * the outcome with exact expectations. The outcome shows in several places: the loader's message
 * log, the returned contents, the bodies in the UniverseCatalog, the search paths, the SPICE
 * kernel pool and the debug lines caught by QtMessageCapture. The fixture shares one universe,
 * loader and catalog within a test, so bodies, paths and kernels from one load are still there for
 * the next, while load() empties the log first. The tests go from catalog-level messages and
 * authoring mistakes through comments, repeated keys and nested requires to kernels and ssc
 * catalogs.
 */
#include "app/catalog/catalog_loader.h"

#include "app/catalog/json_reader.h"
#include "app/catalog/ssc_parser.h"
#include "app/catalog/ssc_translation.h"
#include "app/catalog/universe_catalog.h"
#include "app/textures/path_relative_texture_loader.h"
#include "tests/catalog/json_items.h"
#include "tests/catalog/search_path_texture_loader.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/sphere_geometry.h"
#include "tests/support/spice_toolkit_fixture.h"

#include "spice/SpiceUsr.h"
#include "tavril/render/texture_map.h"
#include "tavril/scene/body.h"
#include "tavril/scene/universe.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The messages of a body item without a centre.
QString skipped(const QString& name)
{
    // An item without a name gets no "Error Item" prefix, so skipped("") is two bare lines, the
    // second with empty quotes. For "C" both lines start with "Error Item 'C': ".
    const QString prefix = name.isEmpty() ? QString() : QStringLiteral("Error Item '%1': ").arg(name);
    // The last arg() applies to the second sentence alone, so the name already placed in the
    // prefix is not searched again for a place marker.
    return prefix + "Missing center for object.\n" + prefix + QStringLiteral("Skipping body '%1' because of errors.\n").arg(name);
}

// Lines of a message log, each after the name of the file that reported it,
// as a log that holds a required file's messages shows them.
QString inFile(const QString& file, const QString& lines)
{
    // Empty parts are dropped, so the line break that ends a log does not turn into a line with a
    // file name and nothing after it. For file "a", "x\ny\n" becomes "a: x\na: y\n", and an empty
    // log stays empty.
    QString result;
    for (const QString& line : lines.split('\n', Qt::SkipEmptyParts)) {
        result += file + ": " + line + "\n";
    }
    return result;
}

using testsupport::QtMessageCapture;
using testsupport::ScratchDirectory;

// Records every search path it is given.
class RecordingTextureLoader : public PathRelativeTextureLoader {
public:
    // The tests that use this loader look at paths alone, so no texture is made resident.
    void handleMakeResident(tavril::TextureMap* /*texture*/) override { }
    std::string resolveName(const std::string& name) override { return m_path + "/" + name; }
    std::string searchPath() const override { return m_path; }
    // Equal paths set one after the other are recorded separately, so the history shows the calls
    // to this method and not just the changes of path. The restoring test depends on that.
    void setSearchPath(const std::string& path) override
    {
        m_path = path;
        history.push_back(path);
    }

    // Public so that a test can clear it after its own setup calls and then compare what one load
    // did.
    std::vector<std::string> history;

private:
    std::string m_path;
};

// Counts the lines that begin with the given text, case included. What follows the start is not
// checked, which lets a test leave out endings such as a result number.
int countLines(const QStringList& lines, const QString& start)
{
    int count = 0;
    for (const QString& line : lines) {
        count += line.startsWith(start) ? 1 : 0;
    }
    return count;
}

// Each test gets its own fixture object, so its loader, catalog and folder start out new. The base
// class supplies helpers for the SPICE toolkit, such as writeFile() and rotation().
class CatalogLoaderTest : public testsupport::SpiceToolkitFixture {
protected:
    // Loads the file of the scratch directory as the main window would.
    std::unique_ptr<CatalogContents> load(const QString& name)
    {
        // With the log cleared here, messageLog() afterwards holds the messages of this load
        // alone. The catalog is not cleared, so a test that loads the same body again removes it
        // first if it wants a first load and not a replacement.
        loader.clearMessageLog();
        return loader.loadCatalogFile(files.path(name), &catalog);
    }

    // canonicalFilePath() is empty for a file that does not exist, so the file must be written
    // before this is called.
    QString canonical(const QString& name) const { return QFileInfo(files.path(name)).canonicalFilePath(); }

    // Must be declared before the loader: members are initialised in the order of their
    // declaration, and the loader is built from this pointer.
    tavril::CountedPtr<tavril::Universe> universe { new tavril::Universe };
    CatalogLoader loader { universe };
    UniverseCatalog catalog;
    ScratchDirectory files;
};

// Checks the messages about a catalog as a whole: its version, its lists, the files it requires
// and items that lack their basic keys. The expected logs are complete, so an extra message or
// another order fails the case.
TEST_F(CatalogLoaderTest, CatalogLevelMessages)
{
    // Probe has no centre, so reading this file leaves two known lines in the log. The cases list
    // it after a require that fails: its lines in the log show that the loader went on to the next
    // file.
    files.write("body.json", R"({"version": "1.0", "items": [{"name": "Probe"}]})");
    // The required file's messages: with them in the log, every line names its file.
    const QString probe = inFile("body.json", skipped("Probe"));
    // Marks the lines that the loaded catalog reports itself. It is used just in the cases where a
    // required file reports too, since otherwise the log carries no file names.
    auto top = [](const QString& lines) { return inFile("catalog.json", lines); };
    // A sparse file: read, it would be three gigabytes of zero bytes.
    for (const char* name : { "huge.json", "huge.ssc" }) {
        QFile huge(files.path(name));
        // The cast makes the shift 64 bits wide: 3 << 30 is 3221225472, more than a 32-bit int
        // holds. The size is far past the 64 MiB limit (67108864 bytes), so the loader has to
        // refuse by size.
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(3) << 30));
    }
    // One folder for each kind of catalog, since the json and the ssc refusal are worded
    // differently: "Cannot open required file" and "Cannot open SSC file".
    for (const char* name : { "folder.json", "folder.ssc" }) {
        ASSERT_TRUE(QDir(files.path(".")).mkdir(QLatin1String(name)));
    }
    files.write("empty.json", "");
    files.write("empty.ssc", "");
    // Files of /proc report a size of 0: the process's maps hold text, its
    // memory cannot be read at address 0.
    const QString maps = QStringLiteral("/proc/%1/maps").arg(::getpid());
    const QString memory = QStringLiteral("/proc/%1/mem").arg(::getpid());
    // The rows hold some rules that are easy to miss. The JSON number 1.0 is read as the number 1
    // and reported so. Item types are matched with their case: "body" is read as a body and
    // reported for its missing centre, while "Body" and "Something" are passed over without a
    // message. An empty type, or one that is not text, counts as a body.
    struct Case {
        const char* text;
        // A QString and not a literal, because many expected logs are put together at run time
        // from scratch paths and the process number.
        QString log;
    } cases[] = {
        { R"({"version": 1.0})",
            "Unsupported catalog file version: the number 1 in catalog.json; write \"version\": \"1.0\" (text)\n" },
        { R"({"version": "1.1", "items": 3})",
            "Unsupported catalog file version 1.1 (only version 1.0 allowed) in catalog.json\n" },
        { R"({"name": "no version", "items": []})", "Version missing from catalog file catalog.json\n" },
        { "{}", "Solar system catalog is empty.\n" },
        { "[1, 2]", "Solar system catalog is empty.\n" },
        { R"({"version": "1.0"})", "" },
        { R"({"version": "1.0", "require": "body.json", "items": 5})",
            "Require property must be a list of filenames\nitems is not a list.\n" },
        // Requires are read, then the kernel list stops the file: its items are not read.
        { R"({"version": "1.0", "require": [7, "body.json"], "spiceKernels": "a.bsp", "items": [1]})",
            probe + top("spiceKernels is not a list.\n") },
        { R"({"version": "1.0", "require": ["body.json"], "items": [1, {"type": "Body", "name": "B"},
            {"type": "", "name": "C"}, {"name": "D", "type": ["x"]}, {"type": "body"}]})",
            probe + top("Invalid item in bodies list.\n" + skipped("C") + skipped("D") + skipped("")) },
        { R"({"version": "1.0", "require": ["missing.json", "body.json"]})",
            top("Cannot open required file " + files.path("missing.json")) + probe },
        { R"({"version": "1.0", "require": ["/dev/zero", "body.json"]})",
            top("Cannot open required file /dev/zero: not a regular file\n") + probe },
        { R"({"version": "1.0", "require": ["folder.json", "folder.ssc", "body.json"]})",
            top("Cannot open required file " + files.path("folder.json") + ": it is a directory\nCannot open SSC file "
                + files.path("folder.ssc") + ": it is a directory\n")
                + probe },
        // An empty ssc file is a catalog without objects; JSON has no empty text.
        { R"({"version": "1.0", "require": ["empty.json", "empty.ssc", "body.json"]})",
            top("Cannot open required file " + files.path("empty.json") + ": the file is empty\n") + probe },
        { R"({"version": "1.0", "require": ["/proc/self/maps", "/proc/self/mem", "body.json"]})",
            top("Cannot open required file " + maps
                + ": the file reports a size of 0 but holds data (a special file, such as those under /proc)\n"
                + "Cannot open required file " + memory + ": " + QString::fromLocal8Bit(std::strerror(EIO)) + "\n")
                + probe },
        { R"({"version": "1.0", "require": ["huge.json", "body.json"]})",
            top("Catalog file " + files.path("huge.json") + " is larger than 64 MiB\n") + probe },
        { R"({"version": "1.0", "require": ["huge.ssc", "body.json"]})",
            top("Catalog file " + files.path("huge.ssc") + " is larger than 64 MiB\n") + probe },
        { R"({"version": "1.0", "require": ["OLD.SSC"]})", "Cannot open SSC file " + files.path("OLD.SSC") + "\n" },
        { R"({"version": "1.0", "items": [{"type": "Visualizer"}, {"type": "Visualizer", "tag": "t"},
            {"type": "Visualizer", "tag": "t", "body": "Nowhere"}, {"type": "FeatureLabels", "body": 3},
            {"type": "FeatureLabels", "body": "Nowhere"}, {"type": "Viewpoint"}, {"type": "AnnotationScript"},
            {"type": "Something"}]})",
            "Bad or missing tag for visualizer\n"
            "Error Item 'Visualizer t': Bad or missing body name for visualizer\n"
            "Error Item 'Visualizer t': Can't find body 'Nowhere' for visualizer.\n"
            "Bad or missing body name for visualizer\n"
            "Error Item 'Feature labels of Nowhere': Can't find body 'Nowhere' for feature labels.\n"
            "Viewpoint is missing name\n"
            "AnnotationScript is missing name\n" },
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file, which keeps the name catalog.json in the expected
        // messages fixed.
        files.write("catalog.json", c.text);
        const auto contents = load("catalog.json");
        // A refused catalog still gives a contents object, not null. The checks below and the
        // callers of load() in other tests use the result on that footing.
        ASSERT_TRUE(contents);
        EXPECT_EQ(loader.messageLog().toStdString(), c.log.toStdString()) << c.text;
        // In no case does a body have a centre, so none may be listed, not even in the cases where
        // items are read.
        EXPECT_TRUE(contents->bodyNames.isEmpty());
    }
    // A file that is not there also gives contents, with no bodies in it. The result is used
    // without a null check.
    EXPECT_EQ(loader.loadCatalogFile(files.path("absent.json"), &catalog)->bodyNames.size(), 0);
}

// A required file's refusal names it, and a catalog given as a map has no file to name.
// What an author would otherwise not be told: each catalog of one item on
// the Earth, and the messages it gives, naming the item, the key and the
// value; a refused item is skipped, a warned one loads.
TEST_F(CatalogLoaderTest, AuthorsAreToldWhatTheirItemsCannotShow)
{
    files.write("short.rad", "2461465.5 0.001 0.0\n2461466.5 0.004\n");
    // The accumulated dose left out: each line holds a date and a dose rate.
    files.write("rates.rad", "# JD rate\n2461465.5 0.001\n2461466.5 0.004\n2461467.5 0.002\n2461468.5 0.003\n");
    files.write("cut.xyzv", "# probe\n2461465.5 7000 0 0 0 7.5 0\n\n2461465.6 7000 0 0 0 7.5\n");
    // This file and the two after it hold a comment and no data. Without a record there is no line
    // to point to, so their messages give neither a record nor a line.
    files.write("none.xyz", "# probe: records to come\n");
    files.write("none.q", "# stage: records to come\n");
    files.write("none.rad", "# dose: records to come\n");
    // The two dates are 0.0006944444 days apart, which is 60 seconds. In that time the position
    // moves 450 km, or 7.5 km/s, while the velocity column says 7500. The ratio of 1000 is what
    // makes the loader ask about m/s.
    files.write("metres.xyzv", "2461465.5 0 0 0 7500 0 0\n2461465.5006944444 450 0 0 7500 0 0\n");
    // A source named in an item is looked for beside the catalog, and its messages give the full
    // path, so the expected texts start with this folder.
    const QString dir = files.path("") + "/";
    struct Case {
        const char* item;
        QString log;
        bool loads; // the item's body or viewpoint is there afterwards
    };
    // The number and the text form of a value are both covered: eccentricity "-0.1" is read as a
    // number although it is written as text, while altitude "9000 km" is not, because of its unit.
    // In the case with two arcs, the first has no end and runs to the default in the year 3000, so
    // the second would begin there and end in 2027, before its own start.
    const Case cases[] = {
        { R"({"name": "Flyby", "center": "Earth", "trajectory": {"type": "Keplerian", "semiMajorAxis": -20000,
              "period": 1, "eccentricity": 1.2}})",
            "Warning Item 'Flyby': trajectory.eccentricity '1.2' is 1 or more: the orbit is not followed and the body "
            "stays at its centre. A Keplerian orbit takes an eccentricity from 0 to below 1; give a flyby's path as a "
            "table of states.\n",
            true },
        { R"({"name": "Backwards", "center": "Earth", "trajectory": {"type": "Keplerian", "semiMajorAxis": 7000,
              "period": 1, "eccentricity": "-0.1"}})",
            "Warning Item 'Backwards': trajectory.eccentricity '-0.1' is below 0: the orbit is not followed and the "
            "body stays at its centre. A Keplerian orbit takes an eccentricity from 0 to below 1; give a flyby's path "
            "as a table of states.\n",
            true },
        { R"({"type": "Viewpoint", "name": "High", "center": "Earth", "reference": "Earth", "altitude": "9000 km"})",
            "Error Item 'High': Bad or missing altitude for viewpoint. Cannot read altitude '9000 km' as a number.\n",
            false },
        { R"({"name": "Seventeen", "center": "Earth", "label": "Seventeen"})",
            "Warning Item 'Seventeen': label 'Seventeen' is text, not an object; the label keeps its default style.\n",
            true },
        { R"({"name": "Plotted", "center": "Earth", "trajectoryPlot": [1, 2]})",
            "Warning Item 'Plotted': trajectoryPlot '[1,2]' is a list, not an object; the plots keep their default "
            "style.\n",
            true },
        { R"({"name": "Dosed", "center": "Earth", "radiation": true})",
            "Warning Item 'Dosed': radiation 'true' is a boolean, not an object; the body is loaded without a "
            "radiation model.\n",
            true },
        { R"({"name": "Dosed", "center": "Earth", "radiation": {"type": "Interpolated", "source": "short.rad"}})",
            "Warning Item 'Dosed': " + dir
                + "short.rad: Error in rad expsoure file, record 1 (line 2): line 2 holds 2 numbers; a record of a "
                  ".rad "
                  "file holds 3\n"
                  "Warning Item 'Dosed': The body is loaded without a radiation model.\n",
            true },
        { R"({"name": "Rated", "center": "Earth", "radiation": {"type": "Interpolated", "source": "rates.rad"}})",
            "Warning Item 'Rated': " + dir
                + "rates.rad: Error in rad expsoure file, record 0 (line 2): lines 2 to 4 hold 2 numbers each; a "
                  "record of a .rad file holds 3\n"
                  "Warning Item 'Rated': The body is loaded without a radiation model.\n",
            true },
        { R"({"name": "Tabled", "center": "Earth", "trajectory": {"type": "InterpolatedStates", "source": "cut.xyzv"}})",
            "Error Item 'Tabled': " + dir
                + "cut.xyzv: Error in xyzv trajectory file, record 1 (line 4): line 4 holds 6 numbers; a record of a "
                  ".xyzv file holds 7\n"
                  "Error Item 'Tabled': Invalid Trajectory\n"
                  "Error Item 'Tabled': Skipping body 'Tabled' because of errors.\n",
            false },
        { R"({"name": "Unrecorded", "center": "Earth", "trajectory": {"type": "InterpolatedStates", "source": "none.xyz"}})",
            "Error Item 'Unrecorded': " + dir
                + "none.xyz: Error in xyz trajectory file: the file holds no record\n"
                  "Error Item 'Unrecorded': Invalid Trajectory\n"
                  "Error Item 'Unrecorded': Skipping body 'Unrecorded' because of errors.\n",
            false },
        { R"({"name": "Unturned", "center": "Earth", "rotationModel": {"type": "Interpolated", "source": "none.q"}})",
            "Warning Item 'Unturned': " + dir
                + "none.q: Error in .q orientation file: the file holds no record\n"
                  "Warning Item 'Unturned': Invalid rotationModel. Defaulting to a fixed orientation.\n",
            true },
        { R"({"name": "Undosed", "center": "Earth", "radiation": {"type": "Interpolated", "source": "none.rad"}})",
            "Warning Item 'Undosed': " + dir
                + "none.rad: Error in rad expsoure file: the file holds no record\n"
                  "Warning Item 'Undosed': The body is loaded without a radiation model.\n",
            true },
        { R"({"name": "Metric", "center": "Earth", "trajectory": {"type": "InterpolatedStates", "source": "metres.xyzv"}})",
            "Warning Item 'Metric': " + dir
                + "metres.xyzv: Warning in xyzv trajectory file, record 0 (line 1): to the next record the velocities "
                  "give a speed of 7500 km/s where the positions move at 7.5 km/s, and through most of the table the "
                  "velocities are about 1000 times the positions' motion; velocities in m/s? the table takes km/s, and "
                  "the velocities shape the path between records\n",
            true },
        { R"({"name": "Camera", "center": "Earth", "geometry": {"type": "Sensor", "target": "Marz", "range": 1000}})",
            "Error Item 'Camera': Target for sensor geometry not found: no body 'Marz' is defined before this item; "
            "define the target earlier in the file, or in a catalog loaded before it.\n"
            "Error Item 'Camera': Invalid geometry for body.\n"
            "Error Item 'Camera': Skipping body 'Camera' because of errors.\n",
            false },
        { R"({"type": "Visualizer", "tag": "deco", "body": "Nowhere", "style": {"type": "BodyAxes"}})",
            "Error Item 'Visualizer deco': Can't find body 'Nowhere' for visualizer.\n", false },
        { R"({"name": "Twice", "arcs": [{"center": "Earth"}, {"center": "Earth", "endTime": "2027-01-01 00:00"}]})",
            "Error Item 'Twice' in arc 2: End time must be after the start time: endTime '2027-01-01 00:00' is not "
            "after the arc's start, the end of arc 1, which has no endTime and is taken to end at the default, "
            "3000-01-08 11:58:50 UTC.\n"
            "Error Item 'Twice': Skipping body 'Twice' because of errors.\n",
            false },
        // No texture named: none asked for, and nothing to tell.
        { R"({"name": "Tern Plume", "center": "Earth", "geometry": {"type": "ParticleSystem", "emitters": [
              {"startTime": "2027-01-01 00:00", "endTime": "2027-01-02 00:00", "lifetime": 10, "spawnRate": 5,
               "generator": {"type": "Point", "position": [0, 0, 0], "velocity": [0, 0, 1]}}]}})",
            "", true },
    };
    // Stands before the item under test in the list, since a centre or target has to be defined
    // before the item that names it.
    const QString world = R"({"name": "Earth", "center": "SSB", "geometry": {"type": "Globe", "radius": 6378}})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // A new catalog for each case, because names such as "Dosed" come up in more than one. A
        // body left from an earlier case would turn the next load into a replacement and could
        // hide that an item was skipped.
        UniverseCatalog fresh;
        // Notes the texture names it is asked to resolve. None of these items names a texture, so
        // the list has to stay empty. The particle system is the case that matters most here.
        auto textures = tavril::makeCounted<testsupport::SearchPathTextureLoader>();
        loader.setTextureLoader(textures);
        // Both values go in with a single arg() call, so a percent sign inside an item could not
        // be taken for the second place marker.
        files.write(
            "author.json", QStringLiteral(R"({"version": "1.0", "items": [%1, %2]})").arg(world, c.item).toUtf8());
        loader.clearMessageLog();
        QtMessageCapture messages;
        // Calls the loader directly, because load() would put the bodies into the fixture's
        // catalog and not into the new one.
        const auto contents = loader.loadCatalogFile(files.path("author.json"), &fresh);
        EXPECT_EQ(loader.messageLog().toStdString(), c.log.toStdString());
        // The item is parsed a second time to learn its name, so the table need not repeat it. A
        // visualizer item has no name, which is why the check below also looks at the list of
        // visualizers.
        const QVariantMap item = testsupport::jsonValue(c.item).toMap();
        const QString name = item.value("name").toString();
        EXPECT_EQ(contents->bodyNames.contains(name) || contents->viewpointNames.contains(name)
                || !contents->visualizers.isEmpty(),
            c.loads);
        // The text after << is evaluated just when the expectation fails, and then the list has an
        // element, so front() is valid.
        EXPECT_TRUE(textures->resolved.empty()) << textures->resolved.front();
        // Each message once, in the log, where the item and the file are named.
        for (const QString& line : messages.messages()) {
            EXPECT_TRUE(line.startsWith(QLatin1String("Loading catalog"))) << line.toStdString();
        }
        // Takes the texture loader of this case away from the shared loader before the next case
        // installs its own.
        loader.setTextureLoader(nullptr);
    }
}

// A version can be refused in a file or in a map passed to loadCatalog(). The first part checks
// that a file is named, the second that the text "in ..." is left out when there is no file.
TEST_F(CatalogLoaderTest, VersionRefusalsNameTheirFileAndPrintNoValue)
{
    ASSERT_TRUE(QDir(files.path(".")).mkpath(QStringLiteral("sub")));
    files.write("sub/old.json", R"({"version": 1})");
    files.write("top.json", R"({"version": "1.0", "require": ["sub/old.json"]})");
    // Stays in place until the end of the test, so the check of the debug lines at the bottom
    // covers the file and the maps.
    QtMessageCapture debugLog;
    load("top.json");
    // The file name comes twice for different reasons: in front as the mark of a required file's
    // message, and inside the sentence as part of the refusal. Both times it is relative to the
    // folder of top.json.
    EXPECT_EQ(loader.messageLog().toStdString(),
        "sub/old.json: Unsupported catalog file version: the number 1 in sub/old.json; write \"version\": \"1.0\" "
        "(text)\n");
    // The version is compared as text: "1" is refused although its number equals that of "1.0".
    struct Case {
        const char* text;
        const char* log;
    } cases[] = {
        { R"({"version": 2.5})", "Unsupported catalog file version: the number 2.5; write \"version\": \"1.0\" (text)\n" },
        { R"({"version": "1"})", "Unsupported catalog file version 1 (only version 1.0 allowed)\n" },
        { R"({"items": []})", "Version missing from catalog file\n" },
    };
    for (const Case& c : cases) {
        QVariant parsed;
        ASSERT_TRUE(parseJson(QByteArray(c.text), &parsed));
        loader.clearMessageLog();
        // The map is passed on without a file name, and the log is cleared by hand just before
        // because load() is not used here.
        loader.loadCatalog(parsed.toMap(), &catalog, 0);
        EXPECT_EQ(loader.messageLog().toStdString(), c.log) << c.text;
    }
    // The terminal shows which catalogs load, and nothing of their versions.
    for (const QString& line : debugLog.messages()) {
        EXPECT_TRUE(line.startsWith(QLatin1String("Loading catalog"))) << line.toStdString();
    }
}

// Body names are matched with their case, and a visualizer is stored only when its body is found.
TEST_F(CatalogLoaderTest, VisualizerItemsFindTheirBodyExactly)
{
    // Earth is put into the catalog by hand and not loaded, which lets the test choose its
    // geometry. The test's own counted pointer gives it access to the body's visualizers after the
    // load.
    tavril::CountedPtr<tavril::Body> earth(new tavril::Body);
    earth->setGeometry(tavril::CountedPtr<tavril::Geometry>(new testsupport::SphereGeometry(6378.0)));
    catalog.addBody("Earth", earth.get(), nullptr);
    files.write("catalog.json",
        R"({"version": "1.0", "items": [
        {"type": "Visualizer", "tag": "t", "body": "earth", "style": {"type": "BodyAxes"}},
        {"type": "Visualizer", "tag": "t", "body": "Earth", "style": {"type": "BodyAxes"}},
        {"type": "FeatureLabels", "body": "Earth", "features": []}]})");
    // Of the three items, the first fails on the lower-case name, the second is attached, and the
    // third finds its body but adds nothing.
    const auto contents = load("catalog.json");
    EXPECT_EQ(loader.messageLog(), "Error Item 'Visualizer t': Can't find body 'earth' for visualizer.\n");
    // A body without an ellipsoid takes no feature labels, and says nothing about it.
    const QList<QPair<QString, QString>> stored = { qMakePair(QStringLiteral("t"), QStringLiteral("Earth")) };
    // Compares the whole list, so neither the failed "earth" entry nor the feature labels may have
    // left a pair of tag and body name.
    EXPECT_EQ(contents->visualizers, stored);
    EXPECT_NE(earth->visualizer("t"), nullptr);
    EXPECT_EQ(earth->visualizer("surface features"), nullptr);
}

// JSON itself has no comments, so the loader has to pass over them without touching strings and
// without shifting the line numbers of later errors.
TEST_F(CatalogLoaderTest, CommentsAndErrorLines)
{
    // A comment starts at "//" outside a string, whatever it holds, and runs to its line's end.
    const struct {
        QByteArray text;
        // The name after parsing. The loader prints it in its "Loading catalog" line, which is how
        // the test sees the string that came out of the parser. In the third group, for example,
        // the escaped quotes and backslashes must survive although "//" follows them.
        QString name;
    } commentedCases[] = {
        { "{\n// one\n// two\n\"version\": \"1.0\", // three\n\"name\": \"http://example.org/a//b\",\n"
          "\"items\": [] //\n}\n",
            "http://example.org/a//b" },
        { "{\"version\": \"1.0\", \"name\": \"last\"}\n// no line break after me", "last" },
        { "{\"version\": \"1.0\", \"name\": \"last\"} // no line break after me", "last" },
        { "{\n  \"version\": \"1.0\",\n  // \"name\": \"old\",\n"
          "  \"name\": \"say \\\"hi\\\" // C:\\\\//x\", // the \"new\" name\n"
          "  // \"items\": [{\"name\": \"Gone\"}],\n  \"items\": []\n}",
            "say \"hi\" // C:\\//x" },
        { "{\r// a \"quoted\" comment\r\"version\": \"1.0\", // two\r\"name\": \"a//b\"\r}", "a//b" },
    };
    QtMessageCapture messages;
    for (const auto& c : commentedCases) {
        files.write("comments.json", c.text);
        messages.clear();
        load("comments.json");
        EXPECT_EQ(loader.messageLog(), "") << c.text.constData();
        // Compares the full list of debug lines, so a catalog read twice or with another name
        // fails as well.
        EXPECT_EQ(messages.messages(QtDebugMsg), QStringList { "Loading catalog " + c.name }) << c.text.constData();
    }
    // Gone stands in an items list that is commented out. Finding it would mean that the comment
    // had been read as data.
    EXPECT_FALSE(catalog.find("Gone", UniverseCatalog::ExactMatch));

    // Slashes by the hundred thousand in one string are searched past once.
    const QByteArray slashes(200000, '/');
    files.write("slashes.json", "{\"version\": \"1.0\", \"name\": \"" + slashes + "\", \"items\": []}");
    load("slashes.json");
    EXPECT_EQ(loader.messageLog(), "");
    EXPECT_TRUE(messages.messages().contains("Loading catalog " + QString::fromLatin1(slashes)));

    // Error lines are the file's own: a comment leaves its line break in place.
    std::string commented = "{\n";
    for (int i = 0; i < 6; ++i) {
        commented += "// comment " + std::to_string(i) + "\n";
    }
    commented += "\"version\": \"1.0\", // the version\n\"items\": [\n";
    while (std::count(commented.begin(), commented.end(), '\n') < 21) {
        commented += "  {\"name\": \"A\", \"center\": \"Sun\"}, // an item\r\n";
    }
    // The comma between the two objects is left out, which is the error to be reported. It comes
    // after comments of both kinds, whole lines and ends of lines.
    commented += "  {\"name\": \"B\"} {\"name\": \"C\"}\n]}\n";
    struct Case {
        std::string text;
        int line;
    } cases[] = {
        { "{\n// one\n// two\n\"version\": \"1.0\",\n bad}", 5 },
        { commented, 22 },
        // A string broken by a line break ends there: the comments after it are still comments.
        { "{\"version\": \"1.0\",\n\"name\": \"broken,\n// a \"quoted\" comment\n\"items\": []\n}", 2 },
        // A bare carriage return ends a line.
        { "{\r// one\r\"version\": \"1.0\", // two\r bad}", 4 },
        { "{\"version\": \"1.0\", \"items\": [\n" + std::string(100000, '[').append("\n") + "]}", 2 },
    };
    for (const Case& c : cases) {
        files.write("broken.json", QByteArray::fromStdString(c.text));
        load("broken.json");
        // The path is taken after the file is written, since it must exist to have a canonical
        // path.
        const QString prefix = QStringLiteral("Error in %1, line %2: ").arg(canonical("broken.json")).arg(c.line);
        // Checks the file and line but leaves the parser's wording open. Together with the count
        // of line breaks below, this makes sure that one error gives one message.
        EXPECT_TRUE(loader.messageLog().startsWith(prefix)) << loader.messageLog().toStdString();
        EXPECT_EQ(loader.messageLog().count('\n'), 1);
    }
    // The log is still that of the last case, whose 100000 opening brackets must end in a message.
    // Without a depth limit, a parser that calls itself for each bracket could run out of stack.
    EXPECT_TRUE(loader.messageLog().contains("nesting deeper than 256 levels"));
}

// A key written twice in one object keeps its last value and is warned of,
// with its line, under the item it lies in as that item's messages name it
// and before them.
TEST_F(CatalogLoaderTest, RepeatedKeysAreWarnedWithTheirItemAndLine)
{
    files.write("moons.json", "{\"version\": \"1.0\", \"items\": [\n"
                              "  {\"name\": \"Moonlet\", \"center\": \"SSB\",\n"
                              "   \"class\": \"moon\", \"class\": \"asteroid\"}]}");
    files.write("catalog.json",
        "{\"version\": \"1.0\", \"require\": [\"moons.json\"],\n"
        " \"name\": \"first\",\n"
        " \"name\": \"second\", // \"name\": \"third\"\n"
        " \"items\": [\n"
        "  {\"name\": \"Probe\", \"center\": \"SSB\",\n"
        "   \"trajectory\": {\"type\": \"FixedPoint\", \"position\": [1, 0, 0],\r"
        "                  \"position\": [2, 0, 0]}},\n"
        "  {\"type\": \"Visualizer\", \"tag\": \"t\", \"body\": \"Probe\", \"tag\": \"u\", "
        "\"style\": {\"type\": \"BodyAxes\"}},\n"
        "  {\"type\": \"Viewpoint\", \"name\": \"V\", \"center\": \"Probe\", \"name\": \"W\"}]}\n");
    // Gives the expected warning text with its line break. Callers put the file and item in front
    // themselves, because a repeat at the top of a catalog has no item.
    const auto twice = [](const QString& key, int line) {
        return QStringLiteral("key \"%1\" is written twice in one object (line %2); the last value is used\n")
            .arg(key)
            .arg(line);
    };
    QtMessageCapture messages;
    load("catalog.json");
    // The order is part of the check: the repeat at the top of the catalog comes before the
    // messages of the required file, and an item's repeats come before its other messages, as with
    // W. The items are named by the values that win, so the visualizer is "u" and the viewpoint
    // "W".
    EXPECT_EQ(loader.messageLog().toStdString(),
        ("catalog.json: " + twice("name", 3) + "moons.json: Warning Item 'Moonlet': " + twice("class", 3)
            + "catalog.json: Warning Item 'Probe': " + twice("position", 7)
            + "catalog.json: Warning Item 'Visualizer u': " + twice("tag", 8) + "catalog.json: Warning Item 'W': "
            + twice("name", 9) + "catalog.json: Error Item 'W': Viewpoint is missing reference body\n")
            .toStdString());
    EXPECT_TRUE(messages.messages(QtDebugMsg).contains("Loading catalog second"));
    tavril::Entity* probe = catalog.find("Probe", UniverseCatalog::ExactMatch);
    ASSERT_TRUE(probe);
    // The second position wins as a whole. A fixed point gives its coordinates unchanged, so the
    // vectors can be compared exactly.
    EXPECT_EQ(probe->position(0.0), Eigen::Vector3d(2.0, 0.0, 0.0));
    EXPECT_TRUE(probe->visualizer("u"));
    EXPECT_FALSE(probe->visualizer("t"));

    // Of two item lists, which one held a repeat is not known: it is told by its line alone.
    files.write("catalog.json",
        "{\"version\": \"1.0\",\n"
        " \"items\": [{\"name\": \"A\", \"center\": \"SSB\", \"class\": \"moon\", \"class\": \"moon\"}],\n"
        " \"items\": [{\"name\": \"B\", \"center\": \"SSB\"}]}");
    // The second list replaces the first and is not joined to it: B is loaded and A is not, though
    // the repeat inside A is still told.
    load("catalog.json");
    EXPECT_EQ(loader.messageLog(), twice("class", 2) + twice("items", 3));
    EXPECT_FALSE(catalog.find("A", UniverseCatalog::ExactMatch));
    EXPECT_TRUE(catalog.find("B", UniverseCatalog::ExactMatch));

    // Past the first hundred, the rest are counted.
    QByteArray many = "{\"version\": \"1.0\"";
    QString manyLog;
    for (int i = 0; i < 103; ++i) {
        many += ",\n\"name\": \"" + QByteArray::number(i) + "\"";
        if (i > 0 && i <= kMaxListedRepeatedKeys) {
            manyLog += twice("name", i + 2);
        }
    }
    files.write("catalog.json", many + "}");
    load("catalog.json");
    EXPECT_EQ(loader.messageLog(),
        manyLog + "2 more keys are written twice in one object; the last values are used\n");
}

// Text is UTF-8; bytes that are not (a stray byte, a cut sequence) become
// replacement characters rather than refusing the file, and a byte-order
// mark or a comment holding multi-byte text changes nothing.
TEST_F(CatalogLoaderTest, TextIsUtf8AndInvalidBytesAreReplaced)
{
    // The literal "a\xFF" "b" is split in the table because a hex escape takes in as many hex
    // digits as follow, and b is one.
    struct Case {
        QByteArray name;
        QByteArray before;
        // Goes between the name and the closing brace. A comment here must end with a line break,
        // or it would swallow the brace. In the third case the byte before that break starts a
        // two-byte character that is never finished, and the break still has to end the comment.
        QByteArray after;
    } cases[] = {
        { "K\xC3\xA9rnels \xF0\x9F\x9A\x80", "\xEF\xBB\xBF", " // caf\xC3\xA9 \xE2\x82\xAC\n" },
        { "a\xFF" "b", "", "" },
        { "a\xE2\x82", "\xEF\xBB\xBF", " // \xC3\n" },
        { "\xC0\xAF//x", "", "" },
    };
    for (const Case& c : cases) {
        files.write("text.json", c.before + "{\"version\": \"1.0\", \"name\": \"" + c.name + "\"" + c.after + "}");
        QtMessageCapture messages;
        load("text.json");
        EXPECT_EQ(loader.messageLog(), "") << c.name.toHex().constData();
        // The expected name goes through Qt's own UTF-8 conversion, so it holds the same
        // replacement characters without the test having to count them.
        EXPECT_TRUE(messages.messages().contains("Loading catalog " + QString::fromUtf8(c.name)))
            << c.name.toHex().constData();
    }
}

// Two limits work together: one on how deeply requires may be nested and one on how many files a
// load may read.
TEST_F(CatalogLoaderTest, SelfRequiresStopAtTheDepthAndTheFileCap)
{
    // The file requires itself, so nothing but the depth limit ends the chain. It is read once as
    // the loaded file and ten times below that, which makes 11 lines. The next level is refused
    // with a message.
    files.write("self.json", R"({"version": "1.0", "name": "self", "require": ["self.json"]})");
    {
        QtMessageCapture messages;
        load("self.json");
        EXPECT_EQ(countLines(messages.messages(QtDebugMsg), "Loading catalog self"), 11);
        EXPECT_EQ(loader.messageLog(), "'require' is nested too deeply (recursive requires?)\n");
    }
    // With three requires in each file, a depth of 11 levels allows 1 + 3 + 9 + ... + 59049 =
    // 88573 reads. The depth limit alone would therefore let the load run very long, and the cap
    // on files has to stop it.
    files.write("three.json",
        R"({"version": "1.0", "name": "three", "require": ["three.json", "three.json", "three.json"]})");
    QtMessageCapture messages;
    load("three.json");
    EXPECT_EQ(countLines(messages.messages(QtDebugMsg), "Loading catalog three"), CatalogLoader::MaxCatalogFilesPerLoad);
    const QStringList log = loader.messageLog().split('\n', Qt::SkipEmptyParts);
    // Many requires are refused once the cap is reached, but the log tells of it a single time.
    EXPECT_EQ(log.count("Too many catalog files required (limit 1000)."), 1);

    // The next load starts counting afresh.
    messages.clear();
    // If the count of files carried over from the load before, this one would be over the cap at
    // once and print fewer than 11 lines.
    load("self.json");
    EXPECT_EQ(countLines(messages.messages(QtDebugMsg), "Loading catalog self"), 11);
}

TEST_F(CatalogLoaderTest, RequiresResolveBesideTheRequiringFileAndPathsAreRestored)
{
    // The four files form a tree in three folders. Because c.json is required after deeper/b.json,
    // it is found only if the loader has gone back from the deeper folder to sub.
    QDir(files.path("")).mkpath("sub/deeper");
    files.write("top.json", R"({"version": "1.0", "name": "top", "require": ["sub/a.json"]})");
    files.write("sub/a.json", R"({"version": "1.0", "name": "a", "require": ["deeper/b.json", "c.json"]})");
    files.write("sub/deeper/b.json", R"({"version": "1.0", "name": "b"})");
    files.write("sub/c.json", R"({"version": "1.0", "name": "c"})");

    tavril::CountedPtr<RecordingTextureLoader> textures(new RecordingTextureLoader);
    loader.setTextureLoader(textures);
    // This path is replaced by the window's path below. If the loader put back a path it had
    // remembered itself, "/catalog/path" would turn up at the end of the history.
    loader.setTextureSearchPath("/catalog/path");
    // The main window sets the texture loader's path directly as well; that one is in force.
    textures->setSearchPath("/window/path");
    // Drops the paths set up to here, so the history below is that of the load alone.
    textures->history.clear();
    loader.setDataSearchPath("/data");
    loader.setModelSearchPath("/models");

    QtMessageCapture messages;
    load("top.json");
    EXPECT_EQ(loader.messageLog(), "");
    // A catalog announces itself before its requires are read, and a required file is finished,
    // with its own requires, before the next one starts.
    EXPECT_EQ(messages.messages(QtDebugMsg),
        QStringList({ "Loading catalog top", "Loading catalog a", "Loading catalog b", "Loading catalog c" }));

    const std::string top = QFileInfo(files.path("top.json")).absolutePath().toStdString();
    const std::string sub = top + "/sub";
    // Each file sets its folder on the way in and puts the former path back on the way out. Read
    // in order: into top, into a, into b, out of b, into c, out of c, out of a, out of top. The
    // three entries of sub in a row come from leaving b, entering c and leaving c.
    EXPECT_EQ(textures->history,
        std::vector<std::string>({ top, sub, sub + "/deeper", sub, sub, sub, top, "/window/path" }));
    EXPECT_EQ(textures->searchPath(), "/window/path");
    EXPECT_EQ(loader.textureSearchPath(), "/window/path");
    EXPECT_EQ(loader.dataSearchPath(), "/data");
    EXPECT_EQ(loader.modelSearchPath(), "/models");
}

// A log that holds a required file's messages names the file of every line:
// beside or below the file loaded by its relative name, elsewhere by its path.
TEST_F(CatalogLoaderTest, MessagesOfRequiredFilesNameTheirFile)
{
    // A second folder outside the first, so that the file in it cannot be named relative to
    // mission.json.
    ScratchDirectory elsewhere;
    const QString far = elsewhere.write("far.json", R"({"version": "1.0", "items": [{"name": "F"}]})");
    QDir(files.path("")).mkpath("lib");
    // An unknown centre gives a warning and not an error, so Phobos is loaded all the same. That
    // is why the test removes it before it loads this file again.
    files.write("lib/moons.json", R"({"version": "1.0", "items": [{"name": "Phobos", "center": "Marz"}]})");
    // The list mixes a file below the catalog, one elsewhere and one that is missing, and the
    // catalog's own items follow. The log has to keep this order.
    files.write("mission.json",
        QStringLiteral(R"({"version": "1.0", "require": ["lib/moons.json", "%1", "lib/none.json"],
            "items": [{"name": "Probe", "center": "Mars"}, {"type": "Viewpoint", "name": "V"}]})")
            .arg(far)
            .toUtf8());
    load("mission.json");
    // A required file that cannot be opened is reported under mission.json, the catalog that asks
    // for it, since none.json was not read and has no messages of its own.
    EXPECT_EQ(loader.messageLog().toStdString(),
        ("lib/moons.json: Warning Item 'Phobos': Unknown center 'Marz'\n"
            + inFile(QFileInfo(far).canonicalFilePath(), skipped("F")) + "mission.json: Cannot open required file "
            + files.path("lib/none.json") + "\n" + "mission.json: Warning Item 'Probe': Unknown center 'Mars'\n"
            + "mission.json: Error Item 'V': Viewpoint is missing center body\n")
            .toStdString());

    // Only the required file has problems: still named, as the author opened another.
    catalog.removeBody("Phobos");
    files.write("mission.json", R"({"version": "1.0", "require": ["lib/moons.json"]})");
    load("mission.json");
    EXPECT_EQ(loader.messageLog().toStdString(), "lib/moons.json: Warning Item 'Phobos': Unknown center 'Marz'\n");
    // Problems of the loaded file alone need no name.
    catalog.removeBody("Probe");
    files.write("mission.json", R"({"version": "1.0", "items": [{"name": "Probe", "center": "Mars"}]})");
    load("mission.json");
    EXPECT_EQ(loader.messageLog().toStdString(), "Warning Item 'Probe': Unknown center 'Mars'\n");
}

// A relative name is joined to the search path with a slash, and an absolute one is kept. A name
// starting with ":/" is a Qt resource and is kept as well.
TEST_F(CatalogLoaderTest, PathsResolveAgainstTheSearchPaths)
{
    loader.setDataSearchPath("/data");
    // The search path is relative here, and the result "models/m.3ds" stays relative: joining does
    // not turn it into an absolute path.
    loader.setModelSearchPath("models");
    EXPECT_EQ(loader.resolveDataFileName("a/b.json"), "/data/a/b.json");
    EXPECT_EQ(loader.resolveDataFileName("/abs/b.json"), "/abs/b.json");
    EXPECT_EQ(loader.resolveModelFileName("m.3ds"), "models/m.3ds");
    EXPECT_EQ(loader.resolveModelFileName(":/m.3ds"), ":/m.3ds");
    // Without a texture loader the texture path does not change.
    loader.setTextureSearchPath("/t");
    EXPECT_EQ(loader.textureSearchPath(), "");
    // The key joins the source and the name of the object in it with an exclamation mark.
    EXPECT_EQ(qualifiedTleKey("http://example.org/tle.txt", "ISS"), "http://example.org/tle.txt!ISS");
}

TEST_F(CatalogLoaderTest, KernelsLoadInOrderAndFailuresAreReported)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    // This kernel holds the radii of the Earth, which are looked up below as proof that it was
    // loaded.
    const QString pck = QString::fromStdString(testsupport::spiceDataFile("cspyce/pck00010.tpc"));
    // A non-ASCII folder: the kernel's name reaches the toolkit in the file system's encoding.
    QDir(files.path("")).mkpath(QString::fromUtf8("K\xC3\xA9rnels"));
    const QString copy = files.path(QString::fromUtf8("K\xC3\xA9rnels/frame.tf"));
    // QFile::copy() does not create folders, so the target folder is made first. The kernel gives
    // the name CATALOG PROBE the code -77, which serves as the sign that it was loaded.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(writeFile("frame.tf",
                                "KPL/FK\n\\begindata\nNAIF_BODY_NAME += 'CATALOG PROBE'\n"
                                "NAIF_BODY_CODE += -77\n\\begintext\n")),
        copy));

    files.write("body.json", R"({"version": "1.0", "items": [{"name": "Probe"}]})");
    // The list has a kernel that is missing, one with an absolute path, a value that is no text
    // and one with a relative path. The good kernels stand behind bad entries, so they load just
    // when a failure does not end the list.
    files.write("kernels.json",
        QStringLiteral(R"({"version": "1.0", "require": ["body.json"],
            "spiceKernels": ["missing.tpc", "%1", 12, "%2"]})")
            .arg(pck, QString::fromUtf8("K\xC3\xA9rnels/frame.tf"))
            .toUtf8());
    const auto contents = load("kernels.json");
    const QString missing = QFileInfo(files.path("kernels.json")).absolutePath() + "/missing.tpc";
    // The toolkit's reason comes with the kernel's name.
    EXPECT_EQ(loader.messageLog(),
        inFile("body.json", skipped("Probe"))
            + inFile("kernels.json",
                "Spice kernel list contains non-string value.\nError loading kernel: '" + missing + "': The file '"
                    + missing + "' could not be located.\n"));
    // After a failed call the toolkit keeps an error status, and with it set many of its routines
    // return at once without doing their work. The loader must have reset it, or the lookups below
    // would find nothing.
    EXPECT_FALSE(failed_c());
    // The missing kernel is kept in the list and the number is dropped. The list holds the names
    // the catalog asks for, not just those that were loaded.
    ASSERT_EQ(contents->spiceKernels.size(), 3);
    EXPECT_EQ(contents->spiceKernels[0], missing);
    EXPECT_EQ(contents->spiceKernels[1], pck);

    SpiceInt count = 0;
    SpiceDouble radii[3] = {};
    SpiceBoolean found = SPICEFALSE;
    // Reads up to three values from the start of the variable. found tells whether the pool has
    // the variable at all, so the same call shows below that it is gone.
    gdpool_c("BODY399_RADII", 0, 3, &count, radii, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(radii[0], 6378.1366);
    SpiceInt code = 0;
    bodn2c_c("CATALOG PROBE", &code, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(code, -77);

    // Unloading leaves no toolkit error set, also for a name the toolkit refuses.
    loader.unloadSpiceKernels(contents->spiceKernels + QStringList { "" });
    EXPECT_FALSE(failed_c());
    gdpool_c("BODY399_RADII", 0, 3, &count, radii, &found);
    EXPECT_FALSE(found);
    bodn2c_c("CATALOG PROBE", &code, &found);
    EXPECT_FALSE(found);
}

// The first kernel must be told of, the second must not although it names built-in frames too, and
// the third shows that the warnings are not repeated for later kernels in the list.
TEST_F(CatalogLoaderTest, KernelsThatDefineBuiltInFramesAgainAreToldOnce)
{
    // A kernel that takes IAU_EARTH's name for a frame of its own and gives
    // J2000's code another name, class and centre; one that restates
    // built-in frames as they are, gives EARTH_FIXED its offset and defines
    // a frame of its own; and one loaded after them.
    files.write("redefines.tf",
        "KPL/FK\n\\begindata\n"
        "FRAME_IAU_EARTH = 1400100\nFRAME_1400100_NAME = 'IAU_EARTH'\nFRAME_1400100_CLASS = 4\n"
        "FRAME_1400100_CLASS_ID = 1400100\nFRAME_1400100_CENTER = 399\nTKFRAME_1400100_RELATIVE = 'J2000'\n"
        "TKFRAME_1400100_SPEC = 'MATRIX'\nTKFRAME_1400100_MATRIX = ( 0 1 0 -1 0 0 0 0 1 )\n"
        "FRAME_EME = 1\nFRAME_1_NAME = 'EME'\nFRAME_1_CLASS = 4\nFRAME_1_CLASS_ID = 1\nFRAME_1_CENTER = 399\n"
        "TKFRAME_1_RELATIVE = 'ECLIPJ2000'\nTKFRAME_1_SPEC = 'MATRIX'\nTKFRAME_1_MATRIX = ( 0 1 0 -1 0 0 0 0 1 )\n"
        "\\begintext\n");
    // The second kernel writes the same facts in other ways: ' itrf93' has a leading blank and
    // lower-case letters, and the centre is the name 'EARTH' in place of a number. The comparison
    // has to see through both, or the log would hold a warning for this file.
    files.write("restates.tf",
        "KPL/FK\n\\begindata\n"
        "FRAME_ITRF93 = 13000\nFRAME_13000_NAME = ' itrf93'\nFRAME_13000_CLASS = 2\nFRAME_13000_CLASS_ID = 3000\n"
        "FRAME_13000_CENTER = 'EARTH'\nFRAME_J2000 = 1\nFRAME_J2000_CLASS = 1\nFRAME_J2000_CENTER = 0\n"
        "TKFRAME_EARTH_FIXED_RELATIVE = 'IAU_EARTH'\nTKFRAME_EARTH_FIXED_SPEC = 'MATRIX'\n"
        "TKFRAME_EARTH_FIXED_MATRIX = ( 1 0 0 0 1 0 0 0 1 )\n"
        "FRAME_SITE = 1400200\nFRAME_1400200_NAME = 'SITE'\nFRAME_1400200_CLASS = 4\n"
        "FRAME_1400200_CLASS_ID = 1400200\nFRAME_1400200_CENTER = 399\nTKFRAME_SITE_RELATIVE = 'IAU_EARTH'\n"
        "TKFRAME_SITE_SPEC = 'MATRIX'\nTKFRAME_SITE_MATRIX = ( 1 0 0 0 1 0 0 0 1 )\n\\begintext\n");
    files.write("later.tf", "KPL/FK\n\\begindata\nOBJECT_EARTH_FRAME = 'IAU_EARTH'\n\\begintext\n");
    files.write("kernels.json",
        R"({"version": "1.0", "spiceKernels": ["redefines.tf", "restates.tf", "later.tf"]})");
    // Loaded by a second catalog while the first one's kernels are still in the pool, with the
    // redefinitions among them.
    files.write("after.tf", "KPL/FK\n\\begindata\nOBJECT_MOON_FRAME = 'IAU_MOON'\n\\begintext\n");
    files.write("more.json", R"({"version": "1.0", "spiceKernels": ["after.tf"]})");
    const QString folder = QFileInfo(files.path("kernels.json")).absolutePath();

    const auto contents = load("kernels.json");
    // The message lists the assignments that differ from the built-in frame: FRAME_1_CLASS_ID = 1
    // is left out of it. J2000 is told before IAU_EARTH although the kernel has them the other way
    // round.
    EXPECT_EQ(loader.messageLog().toStdString(),
        ("Kernel '" + folder
            + "/redefines.tf' defines again the frame J2000, which is built into SPICE (FRAME_1_NAME = 'EME', "
              "FRAME_1_CLASS = 4, FRAME_1_CENTER = 399): SPICE ignores that definition and keeps its own.\n"
              "Kernel '"
            + folder
            + "/redefines.tf' defines again the frame IAU_EARTH, which is built into SPICE (FRAME_IAU_EARTH = "
              "1400100): SPICE ignores that definition and keeps its own.\n")
            .toStdString());
    // A catalog loaded while those kernels are loaded is not told of them.
    const auto more = load("more.json");
    EXPECT_EQ(loader.messageLog().toStdString(), "");

    // What the warning says: the built-in frames are as they were, and
    // the name given to J2000's code is another name for J2000.
    SpiceInt code = 0;
    // The kernel assigned 1400100 to this name, but the toolkit still answers with its built-in
    // code.
    namfrm_c("IAU_EARTH", &code);
    EXPECT_EQ(code, 10013);
    SpiceInt center = 0;
    SpiceInt frameClass = 0;
    SpiceInt classId = 0;
    SpiceBoolean found = SPICEFALSE;
    // Code 1 must still be an inertial frame with centre 0, not class 4 with centre 399 as the
    // kernel has it.
    frinfo_c(1, &center, &frameClass, &classId, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(frameClass, SPICE_FRMTYP_INERTL);
    EXPECT_EQ(center, 0);
    // The kernel ties EME to ECLIPJ2000 with a matrix of its own. An exact identity, with a
    // tolerance of 0, shows that this definition has no effect.
    EXPECT_TRUE(rotation("EME", "J2000", 0.0).isIdentity(0.0));
    // SITE and EARTH_FIXED are both set equal to IAU_EARTH with identity matrices, so the rotation
    // between them is the identity too. This shows that the second kernel's own definitions are in
    // force.
    EXPECT_TRUE(rotation("SITE", "EARTH_FIXED", 0.0).isIdentity(0.0));
    EXPECT_FALSE(failed_c());
    // The kernel pool belongs to the whole process and not to the loader, so the kernels of both
    // catalogs are unloaded here.
    loader.unloadSpiceKernels(more->spiceKernels);
    loader.unloadSpiceKernels(contents->spiceKernels);
}

// Twin goes round the Earth on the same orbit as the ssc moon below, 384000 with a period of 27.5,
// and serves as the position to compare with. A semi-major axis may be a plain number or text with
// a unit, as in "1 au".
const char* const kSunAndEarth = R"({"version": "1.0", "name": "base", "items": [
    {"name": "Sun", "center": "SSB"},
    {"name": "Earth", "center": "Sun", "trajectory": {"type": "Keplerian", "semiMajorAxis": "1 au", "period": 365.25}},
    {"name": "Twin", "center": "Earth", "trajectory": {"type": "Keplerian", "semiMajorAxis": 384000, "period": 27.5}}
]})";
// The parent "Sol/Earth" is a path in ssc style and must be led to the Earth of the JSON catalog.
// The moon itself is stored under the full path "Sol/Earth/Moon2".
const char* const kSscMoon = "# a moon of the Earth\n"
                             "\"Moon2\" \"Sol/Earth\" { EllipticalOrbit { SemiMajorAxis 384000 Period 27.5 } "
                             "Radius 1737 Texture \"moon.jpg\" }\n";
// Loads the same moon in three ways: as an ssc file, as an ssc file required by a JSON catalog,
// and as a translated item handed over as a map. Its position has to agree with Twin each time.
TEST_F(CatalogLoaderTest, SscCatalogsLoadLikeTheirJsonTwins)
{
    files.write("base.json", kSunAndEarth);
    files.write("moon.ssc", kSscMoon);
    files.write("requiring.json", R"({"version": "1.0", "name": "requiring", "require": ["moon.ssc"]})");
    load("base.json");
    ASSERT_EQ(loader.messageLog(), "");

    // A time away from zero, so that a wrong period shows in the position and not just a wrong
    // size or starting point.
    const double t = 1e8;
    const Eigen::Vector3d twin = catalog.find("Twin", UniverseCatalog::ExactMatch)->position(t);
    for (const char* name : { "moon.ssc", "requiring.json" }) {
        // Each way in loads the moon afresh, not as a replacement.
        catalog.removeBody("Sol/Earth/Moon2");
        QtMessageCapture messages;
        const auto contents = load(name);
        EXPECT_EQ(loader.messageLog().toStdString(), "") << name;
        // The bodies of a required file are listed in the contents of the catalog that requires
        // it, so both ways give the same list.
        EXPECT_EQ(contents->bodyNames, QStringList({ "Sol/Earth/Moon2" })) << name;
        tavril::Entity* moon = catalog.find("Sol/Earth/Moon2", UniverseCatalog::ExactMatch);
        ASSERT_TRUE(moon) << name;
        EXPECT_LT((moon->position(t) - twin).norm(), 1e-6) << name;
        // The synthesized catalog is named after the file name as given.
        bool named = false;
        for (const QString& line : messages.messages(QtDebugMsg)) {
            named = named || (line.startsWith("Loading catalog ") && line.endsWith("moon.ssc"));
        }
        EXPECT_TRUE(named) << name;
    }

    // The translated item without its globe: the reader places it where its twin is.
    QByteArray text(kSscMoon);
    // The buffer works on the byte array and the parser on the buffer, so both must outlive the
    // parser. The buffer has to be open before the first object is read.
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    SscParser parser(&buffer);
    QVariantMap item = parser.readObject().toMap();
    // Translation changes the map in place: it adds the keys of a JSON catalog and leaves some of
    // the ssc properties behind, which the warnings below show.
    ASSERT_EQ(translateSscObject(item), SscTranslated);
    item.remove("geometry");
    // Another name than Moon2, so the item is added as a new body beside the one that is already
    // there.
    item.insert("name", "Moon3");
    loader.clearMessageLog();
    loader.loadCatalog({ { "version", "1.0" }, { "items", QVariantList({ item }) } }, &catalog, 1);
    // Read as a JSON catalog's item, its keys are all known but the ssc
    // properties that have no catalog key, which an ssc catalog passes over.
    EXPECT_EQ(loader.messageLog().toStdString(),
        "Warning Item 'Moon3': Unknown key \"Texture\" in the item; it is ignored.\n"
        "Warning Item 'Moon3': Unknown key \"_disposition\" in the item; it is ignored.\n"
        "Warning Item 'Moon3': Unknown key \"_parent\" in the item; it is ignored (did you mean \"parent\"?).\n"
        "Warning Item 'Moon3': Unknown key \"_type\" in the item; it is ignored (did you mean \"type\"?).\n");
    tavril::Entity* moon = catalog.find("Moon3", UniverseCatalog::ExactMatch);
    ASSERT_TRUE(moon);
    EXPECT_LT((moon->position(t) - twin).norm(), 1e-6);
}

TEST_F(CatalogLoaderTest, SscErrorsKeepTheObjectsBeforeThem)
{
    // The objects below name "Sol/Earth" as their parent, so the Earth has to be in the catalog
    // first.
    files.write("base.json", kSunAndEarth);
    load("base.json");
    files.write("broken.ssc", "\"A\" \"Sol/Earth\" { FixedPosition [ 1 0 0 ] }\n"
                              "\"B\" \"Sol/Earth\" { FixedPosition [ 2 0 0 ] }\n"
                              "\"C\" \"Sol/Earth\" { FixedPosition [ 3 0 0 ] Radius }\n");
    // Not translated: no orbit, a location; each left out with one debug line,
    // the "%1" of the file's name written as it is.
    files.write("partial%1.ssc", "\"NoOrbit\" \"Sol\" { Radius 3 }\nLocation \"Crater\" \"Sol/Earth\" { }\n");

    load("broken.ssc");
    const QStringList lines = loader.messageLog().split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The syntax error is the first line of the log, ahead of what the items before it may report.
    // The rest of the log is left open here.
    EXPECT_EQ(lines.first(),
        "Error in " + QFileInfo(files.path("broken.ssc")).canonicalFilePath()
            + ", line 3: Object property table expected.");
    // An object reached the item reader when it loaded or was refused there (at its globe, while those do not load).
    const auto reached = [&](const QString& name) {
        return catalog.find(name, UniverseCatalog::ExactMatch) != nullptr
            || countLines(lines, QStringLiteral("Error Item '%1': ").arg(name)) > 0;
    };
    EXPECT_TRUE(reached("Sol/Earth/A"));
    EXPECT_TRUE(reached("Sol/Earth/B"));
    EXPECT_FALSE(reached("Sol/Earth/C"));

    QtMessageCapture messages;
    load("partial%1.ssc");
    // Objects that cannot be translated are no error for the author: the log stays empty and they
    // show in the debug lines alone.
    EXPECT_EQ(loader.messageLog(), "");
    const QString partial = QFileInfo(files.path("partial%1.ssc")).canonicalFilePath();
    // The file name holds "%1", so the expected text is joined with + and not with arg(), which
    // would replace that part of the name.
    EXPECT_EQ(countLines(messages.messages(QtDebugMsg),
                  "Leaving out Body 'NoOrbit' of " + partial + " (not translated, result 2)"),
        1);
    EXPECT_EQ(
        countLines(messages.messages(QtDebugMsg), "Leaving out Location 'Crater' of " + partial + " (not translated"),
        1);
    EXPECT_FALSE(catalog.find("Sol/", UniverseCatalog::ExactMatch));
}

// An ssc catalog takes its textures from textures/medres beside it. The path in force before must
// be back whether the file loads, breaks off or is missing.
TEST_F(CatalogLoaderTest, SscSearchPathsAreRestoredAfterSuccessAndFailure)
{
    files.write("base.json", kSunAndEarth);
    load("base.json");
    QDir(files.path("")).mkpath("old");
    files.write("old/moon.ssc", kSscMoon);
    // The closing brace is missing, so the parser comes to the end of the file inside the object.
    files.write("old/broken.ssc", "\"A\" \"Sol/Earth\" { FixedPosition [ 1 0 0 ] ");

    tavril::CountedPtr<RecordingTextureLoader> textures(new RecordingTextureLoader);
    loader.setTextureLoader(textures);
    textures->setSearchPath("/window/path");
    loader.setDataSearchPath("/data");
    loader.setModelSearchPath("/models");
    const std::string directory = QFileInfo(files.path("old/moon.ssc")).absolutePath().toStdString();

    for (const char* name : { "old/moon.ssc", "old/broken.ssc", "old/missing.ssc" }) {
        // Cleared in each round, so the history shows one load. After the last round it is that of
        // the missing file.
        textures->history.clear();
        load(name);
        EXPECT_EQ(textures->searchPath(), "/window/path") << name;
        EXPECT_EQ(loader.dataSearchPath(), "/data") << name;
        EXPECT_EQ(loader.modelSearchPath(), "/models") << name;
        if (QString(name) != "old/missing.ssc") {
            // Exactly two calls, one going in and one coming out, and the same for the broken file
            // as for the good one. The folder textures/medres does not exist here, so the path is
            // set without regard to that.
            EXPECT_EQ(textures->history, std::vector<std::string>({ directory + "/textures/medres", "/window/path" }))
                << name;
        }
    }
    // A missing file has no canonical path: the message names the path tried.
    EXPECT_EQ(loader.messageLog(), QStringLiteral("Cannot open SSC file %1\n").arg(files.path("old/missing.ssc")));
    // For a missing file the path is not touched at all, which is stricter than being set and put
    // back.
    EXPECT_TRUE(textures->history.empty());
}

} // namespace
