#include "app/catalog/catalog_loader.h"

#include "app/catalog/universe_catalog.h"
#include "app/textures/path_relative_texture_loader.h"
#include "tavril/geometry/arrow_geometry.h"
#include "tavril/geometry/atmosphere.h"
#include "tavril/geometry/planetary_rings.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/render/hierarchical_tiled_map.h"
#include "tavril/render/texture_map.h"
#include "tavril/scene/body.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/time_switched_geometry.h"
#include "tests/catalog/json_items.h"
#include "tests/support/atm_scat_file.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/hostile_files.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using tavril::CountedPtr;
using tavril::HierarchicalTiledMap;
using tavril::TextureMap;
using tavril::TextureProperties;
using tavril::WorldGeometry;
using testsupport::jsonItem;
using testsupport::jsonObject;

// Records every texture it is asked to make resident and leaves it loading.
class FakeTextureLoader : public PathRelativeTextureLoader {
public:
    // Name and usage are added together, so entry n of both lists belongs to the same request. A
    // test that compares both lists has to clear both first.
    void handleMakeResident(TextureMap* texture) override
    {
        // Nothing in this class moves a texture on from Loading, so a tile or map stays unfinished
        // for the whole test.
        texture->setStatus(TextureMap::Loading);
        requests.push_back(texture->name());
        usages.push_back(texture->properties().usage);
    }
    // Names come back unchanged, so a map's name can be compared directly with the text in the
    // catalog. Tile names built from a template differ: they are expected with the search path in
    // front.
    std::string resolveName(const std::string& name) override { return name; }
    std::string searchPath() const override { return m_path; }
    void setSearchPath(const std::string& path) override { m_path = path; }
    // Keeps the tile's name rather than the tile itself, so the record can be compared after the
    // map is gone.
    void setTileRequester(TextureMap* tile, const std::string& requester) override
    {
        tileRequesters.emplace_back(tile->name(), requester);
    }

    // In order of request. The list outlives a case, so a test that looks for exact contents
    // clears it before the call it wants to watch.
    std::vector<std::string> requests;
    std::vector<std::int32_t> usages;
    // Each tile named with its requester.
    std::vector<std::pair<std::string, std::string>> tileRequesters;

private:
    // A starting folder that needs no real directory. Template tiles show it in their names, as in
    // "/maps/earth/0/0_0.png", unless a later setSearchPath replaces it.
    std::string m_path = "/maps";
};

// GoogleTest makes a new fixture for each test, so the loader, its log, the catalog and the
// scratch directory start fresh per test. Within one test they are shared by the cases of a table.
class CatalogLoaderGeometryTest : public ::testing::Test {
protected:
    // Left to each test to call, because a globe read without a texture loader behaves
    // differently: its maps are not built and its cloud altitude stays 0.
    void useTextureLoader() { loader.setTextureLoader(textureLoader); }

    // Clears the log first, so log() afterwards holds just the messages of this globe. Read the
    // log of an earlier call before calling this.
    CountedPtr<WorldGeometry> globe(const std::string& text)
    {
        loader.clearMessageLog();
        return loader.loadGlobeGeometry(jsonObject(CatalogFamily::Geometry, text));
    }

    CountedPtr<HierarchicalTiledMap> tiledMap(const std::string& text)
    {
        return loader.loadTiledMap(jsonObject(CatalogFamily::TiledMap, text), textureLoader.get());
    }

    std::string log() const { return loader.messageLog().toStdString(); }

    // Must stay declared before the loader, whose initializer takes it: members are initialized in
    // order of declaration.
    CountedPtr<tavril::Universe> universe { new tavril::Universe };
    CatalogLoader loader { universe };
    UniverseCatalog catalog;
    CountedPtr<FakeTextureLoader> textureLoader = tavril::makeCounted<FakeTextureLoader>();
    testsupport::ScratchDirectory files;
};

// The messages of an item given up for the reason.
std::string skipped(const std::string& name, const std::string& reason)
{
    // For "B" and "Invalid geometry for body." the result is two lines: "Error Item 'B': Invalid
    // geometry for body." and "Error Item 'B': Skipping body 'B' because of errors.", both ending
    // in a newline.
    const std::string prefix = "Error Item '" + name + "': ";
    return prefix + reason + "\n" + prefix + "Skipping body '" + name + "' because of errors.\n";
}

// Goes through a whole catalog file, so it covers the choice of reader by type as well as what
// becomes of the body: a geometry that is refused takes its body with it.
TEST_F(CatalogLoaderGeometryTest, DispatchByType)
{
    struct Case {
        const char* geometry;
        bool built;
        const char* className; // of the body's geometry, when it has its own
        std::string log;
    };
    // Type names are matched with their case, so "Globe" builds and "globe" is unknown. Where a
    // reader gives its own reason, that line comes first and the two lines from skipped() follow
    // it.
    const Case cases[] = {
        { R"({"type": "Globe", "radius": 10})", true, "WorldGeometry", "" },
        { R"({"type": "Rings", "innerRadius": 1, "outerRadius": 2, "texture": "r.png"})", true, "PlanetaryRings", "" },
        { R"({"type": "TimeSwitched", "sequence": []})", true, nullptr, "" },
        { R"({"type": "Axes", "scale": 2})", true, "ArrowGeometry", "" },
        // A mesh without a source is refused without a message of its own.
        { R"({"type": "Mesh", "size": 1})", false, nullptr, skipped("B", "Invalid geometry for body.") },
        { R"({"type": "ParticleSystem", "emitters": []})", true, "ParticleSystemGeometry", "" },
        { R"({"type": "KeplerianSwarm", "format": "astorb"})", false, nullptr,
            "Error Item 'B': Missing source for swarm geometry\n" + skipped("B", "Invalid geometry for body.") },
        { R"({"type": "globe", "radius": 10})", false, nullptr,
            "Error Item 'B': Unknown type 'globe' for geometry.\n" + skipped("B", "Invalid geometry for body.") },
        { R"({"type": 7})", false, nullptr, skipped("B", "Invalid geometry for body.") },
        { R"({"type": "Teapot"})", false, nullptr,
            "Error Item 'B': Unknown type 'Teapot' for geometry.\n" + skipped("B", "Invalid geometry for body.") },
        { R"({"type": "Sensor", "target": "Nowhere", "range": 1})", false, nullptr,
            "Error Item 'B': Target for sensor geometry not found: no body 'Nowhere' is defined before this item; "
            "define the target earlier in the file, or in a catalog loaded before it.\n"
                + skipped("B", "Invalid geometry for body.") },
        { R"({"type": "Spice", "instrName": "NO SUCH CAMERA"})", false, nullptr,
            "Error Item 'B': Unknown instrument 'NO SUCH CAMERA' for SPICE Sensor.\n"
                + skipped("B", "Invalid geometry for body.") },
        { R"({"type": "Observations"})", false, nullptr,
            "Error Item 'B': Bad or missing sensor name for sensor observations geometry\n"
                + skipped("B", "Invalid geometry for body.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        // Lives for one pass of the loop, so the messages of one case cannot count for the next.
        testsupport::QtMessageCapture messages;
        files.write("catalog.json",
            QByteArray::fromStdString(std::string(R"({"version": "1.0", "items": [{"name": "B", "center": "SSB", "geometry": )")
                + c.geometry + "}]}"));
        loader.clearMessageLog();
        // A new catalog per case, since the items share the name "B". In a shared one, a body left
        // by an earlier case would make a refused case look built.
        UniverseCatalog fresh;
        loader.loadCatalogFile(files.path("catalog.json"), &fresh);
        EXPECT_EQ(log(), c.log);
        // A missing item gives a null pointer, and dynamic_cast passes null through, so body is
        // null both for no item and for an item that is not a Body.
        auto* body = dynamic_cast<tavril::Body*>(fresh.find("B", UniverseCatalog::ExactMatch));
        // An ASSERT ends the whole test, not just this pass, so the cases after a mismatch are not
        // run.
        ASSERT_EQ(body != nullptr, c.built);
        if (body) {
            ASSERT_TRUE(body->geometry());
            if (c.className) {
                EXPECT_EQ(body->geometry()->className(), c.className);
            }
        }
        // Compares two booleans, so it demands the message for the numeric type 7 and its absence
        // for the other rows. That notice goes to Qt's debug output; the loader's log for that row
        // holds just the two lines from skipped().
        EXPECT_EQ(messages.messages(QtDebugMsg).contains("Bad or missing type for geometry."),
            std::string(c.geometry) == R"({"type": 7})");
    }
}

// Covers the plain keys of a globe: how radius and radii are read, when the specular values count,
// and which bad values refuse the globe rather than fall back to a default.
TEST_F(CatalogLoaderGeometryTest, GlobeKeys)
{
    // One astronomical unit in kilometres, the unit of a bare number. It is held as a float so
    // that it is rounded as the globe's own axes are.
    const float au = 149597870.691f;
    struct Case {
        const char* text;
        bool withLoader;
        bool built;
        const char* log;
        // Full diameters, not radii: radius 6378.14 gives 12756.28 on each axis, and radii 1, 2
        // and "3" give 2, 4 and 6.
        Eigen::Vector3f axes;
        // The given colour takes effect only together with a usable specularPower. With the power
        // absent, 0 or "abc", the colour stays black and the power 20; with "35" both are taken.
        Eigen::Vector3f specular;
        float specularPower;
        bool emissive;
        // Becomes 6 when a cloudMap key is read with a texture loader set, even if its value
        // yields no map, as with 5 or the type "Bad". Without a loader it stays 0, even for
        // "clouds.png".
        float cloudAltitude;
    };
    const Eigen::Vector3f black(0, 0, 0);
    // Fills the axes column of rows that build no globe. It is not compared with anything, as the
    // loop moves on before it gets there.
    const Eigen::Vector3f none(0, 0, 0);
    // When both are given, radius wins and radii is not looked at. Bad radii and a list or map as
    // specularPower refuse the globe, while unreadable text for the specular keys is warned of and
    // replaced: colour "nonsense" becomes white. The text "true" does not switch emissive on; the
    // JSON value true does.
    const Case cases[] = {
        { R"({"radius": 6378.14})", false, true, "", Eigen::Vector3f::Constant(12756.28f), black, 20, false, 0 },
        { R"({"radius": "1 au"})", false, true, "", Eigen::Vector3f::Constant(2.0f * au), black, 20, false, 0 },
        { R"({"radius": 5, "radii": "not read"})", false, true, "", Eigen::Vector3f::Constant(10), black, 20, false,
            0 },
        { R"({"radii": [1, 2, "3"]})", false, true, "", Eigen::Vector3f(2, 4, 6), black, 20, false, 0 },
        { R"({})", false, true, "", Eigen::Vector3f::Zero(), black, 20, false, 0 },
        // A radius that does not read refuses the globe, as bad radii do, rather than leave it invisible.
        { R"({"radius": "nonsense"})", false, false, "Invalid radii given for globe geometry. Cannot read radius 'nonsense' as a length (a plain number, or one with mm, cm, m, km or au).\n", none,
            black, 0, false, 0 },
        { R"({"radius": true})", false, false, "Invalid radii given for globe geometry. Cannot read radius 'true' as a length (a plain number, or one with mm, cm, m, km or au).\n", none, black, 0,
            false, 0 },
        { R"({"radii": [1, "two", 3]})", false, false,
            "Invalid radii given for globe geometry. Cannot read radii '[1,\"two\",3]' as a vector (a list of three numbers).\n", none, black, 0,
            false, 0 },
        { R"({"radii": [1, 2]})", false, false,
            "Invalid radii given for globe geometry. Cannot read radii '[1,2]' as a vector (a list of three numbers).\n", none, black, 0, false, 0 },
        { R"({"radii": null})", false, false, "Invalid radii given for globe geometry. Missing radii.\n", none, black, 0, false, 0 },
        // A negative radius turns the globe inside out; 1e39 km is no float.
        { R"({"radius": -1})", false, false, "Invalid radii given for globe geometry. radius '-1' is negative or too large.\n", none, black, 0,
            false, 0 },
        { R"({"radius": "1e39 km"})", false, false, "Invalid radii given for globe geometry. radius '1e39 km' is negative or too large.\n", none,
            black, 0, false, 0 },
        { R"({"radii": [1, -2, 3]})", false, false, "Invalid radii given for globe geometry. radii '[1,-2,3]' is negative or too large.\n", none,
            black, 0, false, 0 },
        { R"({"radius": 1, "specularColor": [1, 1, 1]})", false, true, "", Eigen::Vector3f::Constant(2), black, 20,
            false, 0 },
        { R"({"radius": 1, "specularColor": [1, 1, 1], "specularPower": 0})", false, true, "",
            Eigen::Vector3f::Constant(2), black, 20, false, 0 },
        { R"({"radius": 1, "specularColor": [1, 1, 1], "specularPower": "abc"})", false, true,
            "Cannot read specularPower 'abc' as a number; using the default.\n", Eigen::Vector3f::Constant(2), black,
            20, false, 0 },
        { R"({"radius": 1, "specularColor": [0.5, 0.25, 1], "specularPower": "35"})", false, true, "",
            Eigen::Vector3f::Constant(2), Eigen::Vector3f(0.5f, 0.25f, 1.0f), 35, false, 0 },
        { R"({"radius": 1, "specularColor": "nonsense", "specularPower": 8})", false, true,
            "Cannot read specularColor 'nonsense' as a colour; using the default.\n", Eigen::Vector3f::Constant(2),
            Eigen::Vector3f(1, 1, 1), 8, false, 0 },
        { R"({"radius": 1, "specularColor": [1, 1, 1], "specularPower": [8]})", false, false,
            "Invalid specular power given for globe geometry.\n", none, black, 0, false, 0 },
        { R"({"radius": 1, "specularPower": {"a": 1}})", false, false,
            "Invalid specular power given for globe geometry.\n", none, black, 0, false, 0 },
        { R"({"radius": 1, "emissive": "true"})", false, true, "", Eigen::Vector3f::Constant(2), black, 20, false,
            0 },
        { R"({"radius": 1, "emissive": true})", false, true, "", Eigen::Vector3f::Constant(2), black, 20, true, 0 },
        { R"({"radius": 1, "cloudMap": "clouds.png"})", false, true, "", Eigen::Vector3f::Constant(2), black, 20,
            false, 0 },
        { R"({"radius": 1, "cloudMap": 5})", true, true, "", Eigen::Vector3f::Constant(2), black, 20, false, 6 },
        { R"({"radius": 1, "cloudMap": {"type": "Bad"}})", true, true,
            "Unknown tiled map type. cloudMap.type 'Bad' is none of WMS, MultiWMS and NameTemplate.\n",
            Eigen::Vector3f::Constant(2), black, 20, false, 6 },
        { R"({"radius": 1, "ringSystem": 3})", false, true, "Error in definition of ringSystem; the globe is loaded without rings\n",
            Eigen::Vector3f::Constant(2), black, 20, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The loader is shared by the rows, so a row without textures must set an empty pointer to
        // take away the one a previous row may have left.
        loader.setTextureLoader(c.withLoader ? textureLoader : CountedPtr<PathRelativeTextureLoader>());
        textureLoader->requests.clear();
        const CountedPtr<WorldGeometry> g = globe(c.text);
        EXPECT_EQ(log(), c.log);
        ASSERT_EQ(bool(g), c.built);
        if (!g) {
            // A refused row has just its log to check; its remaining columns are fillers.
            continue;
        }
        // isApprox measures the difference against the size of the vectors, which leaves no
        // tolerance around zero. The exact comparison covers the empty item, whose axes are all
        // zero.
        EXPECT_TRUE(g->ellipsoidAxes().isApprox(c.axes) || g->ellipsoidAxes() == c.axes) << g->ellipsoidAxes();
        EXPECT_EQ(g->specularColor.toVector3(), c.specular);
        EXPECT_EQ(g->specularPower, c.specularPower);
        EXPECT_EQ(g->isEmissive(), c.emissive);
        EXPECT_EQ(g->cloudAltitude, c.cloudAltitude);
        EXPECT_FALSE(g->ringSystem());
        // No row has both a loader and a usable map, so a request here would mean a texture was
        // made from a bad value.
        EXPECT_TRUE(textureLoader->requests.empty());
    }
    // An exact check beside the tolerant one above: the axis must be the float nearest to twice
    // the written radius.
    EXPECT_EQ(globe(R"({"radius": 6378.14})")->ellipsoidAxes().x(), float(2.0 * 6378.14));
}

// Checks that the kind of map decides its texture settings, since the catalog text names just the
// image.
TEST_F(CatalogLoaderGeometryTest, MapsAndRingsWithTheirTextureSettings)
{
    useTextureLoader();
    const CountedPtr<WorldGeometry> g = globe(R"({"radius": 60268, "baseMap": "sat\u00fcrn.png",
        "normalMap": "saturn-normal.png", "cloudMap": "haze.png",
        "ringSystem": {"innerRadius": "74500 km", "outerRadius": 140000, "texture": "rings.png"}})");
    ASSERT_TRUE(g);
    EXPECT_EQ(log(), "");
    // The globe's maps repeat along S and stop at the edge along T; the ring texture does the
    // reverse. Only the normal map has a usage other than 0.
    struct Expected {
        TextureMap* map;
        std::string name;
        std::int32_t addressS;
        std::int32_t addressT;
        std::int32_t usage;
    };
    // Has to come before the table below, which reads the ring texture through this pointer while
    // it is being filled.
    ASSERT_TRUE(g->ringSystem());
    const Expected expected[] = {
        { g->baseMap(), "sat\xc3\xbcrn.png", TextureProperties::Wrap, TextureProperties::Clamp, 0 },
        { g->normalMap(), "saturn-normal.png", TextureProperties::Wrap, TextureProperties::Clamp, 3 },
        { g->cloudMap(), "haze.png", TextureProperties::Wrap, TextureProperties::Clamp, 0 },
        { g->ringSystem()->texture(), "rings.png", TextureProperties::Clamp, TextureProperties::Wrap, 0 },
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(e.map);
        EXPECT_EQ(e.map->name(), e.name);
        EXPECT_EQ(e.map->properties().addressS, e.addressS);
        EXPECT_EQ(e.map->properties().addressT, e.addressT);
        EXPECT_EQ(e.map->properties().usage, e.usage);
        EXPECT_TRUE(e.map->properties().useMipmaps);
        EXPECT_EQ(e.map->properties().maxMipmapLevel, TextureProperties::NoMipmapLimit);
    }
    // The globe sets this itself on reading a cloudMap; no key of the item gives it.
    EXPECT_EQ(g->cloudAltitude, 6.0f);
    // "74500 km" as text and 140000 as a bare number are both kilometres.
    EXPECT_FLOAT_EQ(g->ringSystem()->innerRadius(), 74500.0f);
    EXPECT_FLOAT_EQ(g->ringSystem()->outerRadius(), 140000.0f);
}

// Reads each item twice, alone and as a globe's ringSystem. The outcome must agree; the messages
// differ in the path put before the key and, for a refusal, in one extra line.
TEST_F(CatalogLoaderGeometryTest, RingItems)
{
    useTextureLoader();
    struct Case {
        const char* text;
        // "$" marks where the key's path goes: none for the rings alone, "ringSystem." on a globe.
        const char* log;
        float inner;
        float outer;
        // Refused rows leave this out, and their zero radii are not compared.
        bool built = false;
    };
    // Lengths are compared after conversion: 2000000 m is 2000 km, far inside 1 au, so the first
    // row is warned of. Reversed radii are kept as written and not swapped. Equal radii, "2000 km"
    // and 2000, pass in silence. A radius of 1e39 km is refused because the largest float is about
    // 3.4e38.
    const Case cases[] = {
        { R"({"innerRadius": "1 au", "outerRadius": "2000000 m", "texture": "r.png"})",
            "$innerRadius '1 au' is beyond $outerRadius '2000000 m': the rings are loaded as written, their texture "
            "running from the outer edge in; write the smaller radius as innerRadius.\n",
            149597870.691f, 2000.0f, true },
        { R"({"innerRadius": 3000, "outerRadius": 2000, "texture": "r.png"})",
            "$innerRadius '3000' is beyond $outerRadius '2000': the rings are loaded as written, their texture running "
            "from the outer edge in; write the smaller radius as innerRadius.\n",
            3000.0f, 2000.0f, true },
        { R"({"innerRadius": "2000 km", "outerRadius": 2000, "texture": "r.png"})", "", 2000.0f, 2000.0f, true },
        { R"({"outerRadius": 2000, "texture": "r.png"})", "innerRadius missing for ring system\n", 0, 0 },
        { R"({"innerRadius": 1, "texture": "r.png"})", "outerRadius missing for ring system\n", 0, 0 },
        { R"({"innerRadius": 1, "outerRadius": 2})", "texture missing for ring system\n", 0, 0 },
        { R"({"innerRadius": "abc", "outerRadius": 2, "texture": "r.png"})",
            "Bad value for inner radius of ring system. Cannot read $innerRadius 'abc' as a length (a plain number, or "
            "one with mm, cm, m, km or au).\n",
            0, 0 },
        { R"({"innerRadius": 1, "outerRadius": [2], "texture": "r.png"})",
            "Bad value for outer radius of ring system. Cannot read $outerRadius '[2]' as a length (a plain number, or "
            "one with mm, cm, m, km or au).\n",
            0, 0 },
        // A negative radius makes the strip cross the centre.
        { R"({"innerRadius": -1, "outerRadius": 2, "texture": "r.png"})",
            "Bad value for inner radius of ring system. $innerRadius '-1' is negative or too large.\n", 0, 0 },
        { R"({"innerRadius": 1, "outerRadius": "1e39 km", "texture": "r.png"})",
            "Bad value for outer radius of ring system. $outerRadius '1e39 km' is negative or too large.\n", 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // loadRingSystem is called directly here, so nothing else clears the log, as globe()
        // would.
        loader.clearMessageLog();
        const CountedPtr<tavril::PlanetaryRings> rings
            = loader.loadRingSystem(jsonObject(CatalogFamily::RingSystem, c.text));
        // For the rings alone the key has no path, so the marker is dropped and "$innerRadius"
        // becomes "innerRadius".
        EXPECT_EQ(log(), QString(c.log).remove('$').toStdString());
        ASSERT_EQ(bool(rings), c.built);
        if (rings) {
            EXPECT_FLOAT_EQ(rings->innerRadius(), c.inner);
            EXPECT_FLOAT_EQ(rings->outerRadius(), c.outer);
            ASSERT_TRUE(rings->texture());
            EXPECT_EQ(rings->texture()->name(), "r.png");
        }
        // On a globe a bad ring map leaves it ringless; the globe loads.
        const CountedPtr<WorldGeometry> g = globe(std::string(R"({"radius": 100, "ringSystem": )") + c.text + "}");
        // Holds for refused rows too: bad rings cost the globe its rings, not its place in the
        // scene.
        ASSERT_TRUE(g);
        EXPECT_EQ(bool(g->ringSystem()), bool(rings));
        // On a globe the same marker becomes the path: "$innerRadius" turns into
        // "ringSystem.innerRadius". Messages for a missing key have no marker and read the same in
        // both places.
        const std::string onGlobe = QString(c.log).replace('$', "ringSystem.").toStdString();
        EXPECT_EQ(log(),
            rings ? onGlobe
                  : onGlobe + std::string("Error in definition of ringSystem; the globe is loaded without rings\n"));
    }
}

// An axes item has no way to fail here: a scale that does not read is warned of, and the arrows
// are built at scale 1.
TEST_F(CatalogLoaderGeometryTest, AxesItems)
{
    struct Case {
        const char* text;
        double scale;
        const char* unread; // the value warned of, if any
    };
    // The text "1e39" would fit a double, but the scale has to fit a float, so it is reported as
    // unreadable and the default is used.
    const Case cases[] = {
        { R"({})", 1.0, nullptr },
        { R"({"scale": 2500})", 2500.0, nullptr },
        { R"({"scale": "12.5"})", 12.5, nullptr },
        // Kept in single precision.
        { R"({"scale": 0.1})", double(0.1f), nullptr },
        { R"({"scale": "abc"})", 1.0, "abc" },
        { R"({"scale": [2]})", 1.0, "[2]" },
        { R"({"scale": "1e39"})", 1.0, "1e39" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        loader.clearMessageLog();
        const CountedPtr<tavril::ArrowGeometry> arrows
            = loader.loadAxesGeometry(jsonObject(CatalogFamily::Geometry, c.text));
        ASSERT_TRUE(arrows);
        EXPECT_EQ(log(),
            c.unread ? "Cannot read scale '" + std::string(c.unread) + "' as a number; using the default.\n" : "");
        // Compared exactly, so the row with 0.1 expects the float nearest to 0.1 widened to
        // double, not the double 0.1.
        EXPECT_EQ(arrows->scale(), c.scale);
        EXPECT_EQ(arrows->visibleArrows(), 7u);
        // Shaft 1 long and 0.005 thick, head 0.05 long on a base of radius 0.01.
        const tavril::VertexData& vertices = arrows->profile().vertices();
        // A ring takes RingSegments + 1 places in the vertex list, so 0, Ring and 2 * Ring are the
        // first vertices of three rings in a row: the shaft's start, the shaft's end and the base
        // of the head.
        constexpr int Ring = tavril::ArrowProfile::RingSegments + 1;
        EXPECT_EQ(vertices.position(0), Eigen::Vector3f(0.005f, 0.0f, 0.0f));
        EXPECT_EQ(vertices.position(Ring), Eigen::Vector3f(0.005f, 0.0f, 1.0f));
        EXPECT_EQ(vertices.position(2 * Ring), Eigen::Vector3f(0.01f, 0.0f, 1.0f));
        EXPECT_EQ(vertices.position(tavril::ArrowProfile::TipVertex), Eigen::Vector3f(0.0f, 0.0f, 1.05f));
        // The profile's vertices are the same for each row; the scale shows up in the bounds. The
        // tip lies at 1.05, so a scale of 2500 gives a radius of 2625.
        EXPECT_FLOAT_EQ(arrows->boundingSphereRadius(), float(c.scale) * 1.05f);
    }
}

// Asks the finished map questions instead of looking at its type: its tile size, where its levels
// end, what it calls a tile, and what it requests when that tile is wanted.
TEST_F(CatalogLoaderGeometryTest, TiledMapsThroughTheirOwnAnswers)
{
    useTextureLoader();
    struct Case {
        const char* text;
        // WMS and MultiWMS maps keep the written size within 128 to 8192, so 64 becomes 128 and
        // 10000 becomes 8192. The template rows come out at 0.6 of the written size, cut to a
        // whole number: 256 gives 153.6 and so 153, 512 gives 307, and 1024 gives 614.
        int tileSize;
        // Level counts are held to 1 to 16: 0 becomes 1, and 20 or 1e30 becomes 16. With a base
        // and a detail layer the larger count holds, so 10 and 5 give 10, while 4 and 30 give 16.
        std::uint32_t levels; // tiles exist below this level
        // A topLayer supplies the name at level 0; without one it comes from the base layer.
        // Template names have the loader's search path "/maps" in front.
        std::string levelZeroName;
        // Among these rows the template's ending decides: ".DDS" and ".dxt5nm" give 3, ".png"
        // gives 0. The capital letters show that case does not matter for ".DDS".
        std::int32_t usage;
    };
    const Case cases[] = {
        { R"({"type": "WMS", "layer": "bmng-01", "levelCount": 0, "tileSize": 64})", 128, 1, "wms:bmng-01,0,0,0", 0 },
        { R"({"type": "WMS", "layer": "L", "levelCount": 20, "tileSize": 10000})", 8192, 16, "wms:L,0,0,0", 0 },
        { R"({"type": "WMS", "layer": "M", "levelCount": 1e30, "tileSize": "512"})", 512, 16, "wms:M,0,0,0", 0 },
        { R"({"type": "MultiWMS", "baseLayer": "B", "baseLevelCount": 7, "tileSize": 256})", 256, 7, "wms:B,0,0,0",
            0 },
        { R"({"type": "MultiWMS", "baseLayer": "B10", "baseLevelCount": 10, "detailLayer": "D",
            "detailLevelCount": 5, "tileSize": 256})",
            256, 10, "wms:B10,0,0,0", 0 },
        { R"({"type": "MultiWMS", "baseLayer": "B", "baseLevelCount": 4, "detailLayer": "D",
            "detailLevelCount": 30, "tileSize": 256, "topLayer": "wms:top,%1,%2,%3"})",
            256, 16, "wms:top,0,0,0", 0 },
        { R"({"type": "NameTemplate", "template": "earth/%level/%column_%row.png", "tileSize": 256,
            "levelCount": 3})",
            153, 3, "/maps/earth/0/0_0.png", 0 },
        { R"({"type": "NameTemplate", "template": "n/%level_%column_%row.DDS", "tileSize": 512, "levelCount": 2,
            "tileBorderThickness": 0.01})",
            307, 2, "/maps/n/0_0_0.DDS", 3 },
        { R"({"type": "NameTemplate", "template": "m/%level_%column_%row.dxt5nm", "tileSize": 1024,
            "levelCount": 2})",
            614, 2, "/maps/m/0_0_0.dxt5nm", 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testsupport::QtMessageCapture messages;
        const CountedPtr<HierarchicalTiledMap> map = tiledMap(c.text);
        ASSERT_TRUE(map);
        // Values moved to a limit are warned of in the loader's log, not through Qt, so nothing
        // may turn up here even for the rows that are out of range.
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
        EXPECT_EQ(map->tileSize(), c.tileSize);
        // The pair of checks pins down the last level. With 16 levels, level 15 has a tile and
        // level 16 has none.
        EXPECT_TRUE(map->tileExists(c.levels - 1, 0, 0));
        EXPECT_FALSE(map->tileExists(c.levels, 0, 0));
        EXPECT_EQ(map->tileResourceName(0, 0, 0), c.levelZeroName);
        // Both lists still hold the tile of the previous row, and the checks below compare whole
        // lists.
        textureLoader->requests.clear();
        textureLoader->usages.clear();
        const tavril::TextureSubrect tile = map->tile(0, 0, 0);
        EXPECT_EQ(textureLoader->requests, std::vector<std::string>{ c.levelZeroName });
        EXPECT_EQ(textureLoader->usages, std::vector<std::int32_t>{ c.usage });
        // The row with a border is told apart by its tile size of 307, so a change to that row's
        // tileSize has to be made here as well.
        if (c.usage == 3) {
            // The border of the DDS case; the other map has none.
            EXPECT_FLOAT_EQ(tile.uMin, c.tileSize == 307 ? 0.01f : 0.0f);
        }
    }
}

// Tries each faulty map alone and then as a globe's baseMap. Both must give the same message but
// for the key's path, and the globe must survive the loss of its map.
TEST_F(CatalogLoaderGeometryTest, TiledMapProblemsAreWarnedOfAndTheGlobeLoadsWithoutTheMap)
{
    struct Case {
        const char* text;
        // "$" marks where the key's path goes: none for the map alone, "baseMap." on a globe.
        std::string message;
    };
    // A missing type is reported as an empty one, and "wms" in small letters is unknown. A layer
    // name given as a number is refused, not turned into text. For a missing template the message
    // names no path, so it has no marker.
    const Case cases[] = {
        { R"({"type": "wms"})", "Unknown tiled map type. $type 'wms' is none of WMS, MultiWMS and NameTemplate." },
        { R"({"layer": "L"})", "Unknown tiled map type. $type '' is none of WMS, MultiWMS and NameTemplate." },
        { R"({"type": "WMS", "levelCount": 2, "tileSize": 256})",
            "Bad or missing layer name for WMS tiled texture. Missing $layer." },
        { R"({"type": "WMS", "layer": "L", "levelCount": [2], "tileSize": 256})",
            "Bad or missing level count for WMS tiled texture. Cannot read $levelCount '[2]' as a number." },
        { R"({"type": "WMS", "layer": "L", "levelCount": "many", "tileSize": 256})",
            "Bad or missing level count for WMS tiled texture. Cannot read $levelCount 'many' as a number." },
        { R"({"type": "WMS", "layer": "L", "levelCount": 2})",
            "Bad or missing tileSize for WMS tiled texture. Missing $tileSize." },
        { R"({"type": "WMS", "layer": "L", "levelCount": 2, "tileSize": true})",
            "Bad or missing tileSize for WMS tiled texture. Cannot read $tileSize 'true' as a number." },
        { R"({"type": "MultiWMS", "baseLayer": 1, "baseLevelCount": 2, "tileSize": 256})",
            "Bad or missing base layer name for MultiWMS tiled texture. $baseLayer '1' is no text." },
        { R"({"type": "MultiWMS", "baseLayer": "B", "tileSize": 256})",
            "Bad or missing base level count for MultiWMS tiled texture. Missing $baseLevelCount." },
        { R"({"type": "MultiWMS", "baseLayer": "B", "baseLevelCount": 2, "detailLayer": 3, "tileSize": 256})",
            "Bad detail layer name for MultiWMS tiled texture. $detailLayer '3' is no text." },
        { R"({"type": "MultiWMS", "baseLayer": "B", "baseLevelCount": 2, "detailLayer": "D", "tileSize": 256})",
            "Bad or missing detail level count for MultiWMS tiled texture. Missing $detailLevelCount." },
        { R"({"type": "MultiWMS", "baseLayer": "B", "baseLevelCount": 2})",
            "Bad or missing tileSize for MultiWMS tiled texture. Missing $tileSize." },
        { R"({"type": "NameTemplate", "tileSize": 256, "levelCount": 2})",
            "Missing template for NameTemplate tiled texture" },
        { R"({"type": "NameTemplate", "template": "t", "tileSize": {}, "levelCount": 2})",
            "Bad or missing tileSize for NameTemplate tiled texture. Cannot read $tileSize '{}' as a number." },
        { R"({"type": "NameTemplate", "template": "t", "tileSize": 256})",
            "Bad or missing level count for NameTemplate tiled texture. Missing $levelCount." },
        { R"({"type": "NameTemplate", "template": "t", "tileSize": 256, "levelCount": 2,
            "tileBorderThickness": "thin"})",
            "NameTemplate tiled texture has invalid border thickness. Cannot read $tileBorderThickness 'thin' as a "
            "number." },
    };
    useTextureLoader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testsupport::QtMessageCapture messages;
        // tiledMap() does not clear the log, which still holds the globe's warning from the
        // previous row.
        loader.clearMessageLog();
        EXPECT_FALSE(tiledMap(c.text));
        EXPECT_EQ(log(), QString::fromStdString(c.message).remove('$').toStdString() + "\n");
        // As a globe's base map: the globe loads without it, after the warning under the body's name.
        loader.clearMessageLog();
        const CountedPtr<WorldGeometry> g = globe(std::string(R"({"radius": 1, "baseMap": )") + c.text + "}");
        ASSERT_TRUE(g);
        // The key is handled as if it were absent: the globe gets no tiled base map, and one line
        // in the log is the whole report.
        EXPECT_FALSE(g->tiledBaseMap());
        EXPECT_EQ(log(), QString::fromStdString(c.message).replace('$', "baseMap.").toStdString() + "\n");
        // Covers both readings of the row. Faults in the item belong in the loader's log; Qt's
        // debug output is left for the case of a missing texture loader, tried at the end of this
        // test.
        EXPECT_TRUE(messages.messages(QtDebugMsg).isEmpty());
    }

    // Level counts and tile sizes outside their ranges are taken at the nearer limit, with a warning.
    loader.clearMessageLog();
    // The map is still built. One item breaks both limits, which also fixes the order of the two
    // warnings: level count first, then tile size.
    EXPECT_TRUE(tiledMap(R"({"type": "WMS", "layer": "L", "levelCount": 20, "tileSize": 64})"));
    EXPECT_EQ(log(), "levelCount '20' is outside 1 to 16; using 16.\ntileSize '64' is outside 128 to 8192; using 128.\n");

    // Without a texture loader nothing is built, and nothing asks for it.
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(
        loader.loadTiledMap(jsonObject(CatalogFamily::TiledMap,
                                R"({"type": "NameTemplate", "template": "t", "tileSize": 256, "levelCount": 2})"),
            nullptr));
    // Exactly one message at debug level. The item itself is sound, so the refusal comes from the
    // null loader alone.
    EXPECT_EQ(messages.messages(QtDebugMsg).size(), 1);
}

// An atmosphere is optional to its globe: whatever is wrong with the file, the globe must load,
// with one line in the log that gives the path and the reason.
TEST_F(CatalogLoaderGeometryTest, AtmosphereFilesAttachWithoutGL)
{
    useTextureLoader();
    // Relative atmosphere names such as "air.atmscat" are looked up from here.
    loader.setDataSearchPath(files.path(""));
    testsupport::AtmScatFile table;
    table.mieScaleHeight = 10.0f;
    files.write("air.atmscat", QByteArray::fromStdString(table.bytes()));
    testsupport::AtmScatFile broken;
    // The version alone makes the table fail to load; the file can be opened and read.
    broken.version = 2;
    files.write("broken.atmscat", QByteArray::fromStdString(broken.bytes()));

    // Two separate channels are watched: this one gets the atmosphere reader's own complaint, the
    // next one what goes through Qt's messages.
    testsupport::DebugLogCapture debugLog;
    testsupport::QtMessageCapture messages;
    const CountedPtr<WorldGeometry> g = globe(R"({"radius": 1000, "atmosphere": "air.atmscat"})");
    ASSERT_TRUE(g && g->atmosphere());
    EXPECT_EQ(g->atmosphere()->atmosphereHeight(), 80.0f);
    // Loading the table does not make its textures, so both are still unset and no GL context is
    // needed to load a catalog.
    EXPECT_FALSE(g->atmosphere()->transmittanceTexture());
    EXPECT_FALSE(g->atmosphere()->scatterTexture());
    EXPECT_EQ(log(), "");
    EXPECT_TRUE(debugLog.messages().empty());

    // A file that cannot be read, or whose table does not load, is warned of
    // with its path, and the globe loads without it.
    const QString missingPath = files.path("") + "/none.atmscat";
    const CountedPtr<WorldGeometry> missing = globe(R"({"radius": 1000, "atmosphere": "none.atmscat"})");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->atmosphere());
    EXPECT_EQ(log(),
        "Atmosphere file " + missingPath.toStdString()
            + " not loaded: No such file or directory; the globe is loaded without an atmosphere\n");
    // The table reader is not reached when the file is missing, so it has nothing to say. The
    // reason in the log is the system's error text.
    EXPECT_TRUE(debugLog.messages().empty());
    EXPECT_TRUE(messages.messages().isEmpty());

    const CountedPtr<WorldGeometry> bad = globe(R"({"radius": 1000, "atmosphere": "broken.atmscat"})");
    ASSERT_TRUE(bad);
    EXPECT_FALSE(bad->atmosphere());
    // Here the file was read and the table turned down, so the reader's complaint appears in the
    // debug log as well as inside the loader's warning.
    EXPECT_EQ(debugLog.messages(), std::vector<std::string>{ "Unsupported atmscat file version 2" });
    EXPECT_EQ(log(),
        "Atmosphere file " + files.path("").toStdString()
            + "/broken.atmscat not loaded: Unsupported atmscat file version 2; the globe is loaded without an "
              "atmosphere\n");

    // Read whole, /dev/zero would never end; a sparse file over the cap is not read.
    const QString sparse = files.path("sparse.atmscat");
    {
        // The inner block closes the file before the globe is loaded.
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Growing an empty file sets its length without writing data, so it need not take that
        // room on disk. One byte over the cap is the smallest size that must be refused.
        ASSERT_TRUE(file.resize(CatalogLoader::MaxAtmosphereFileSize + 1));
    }
    // Both paths are absolute, so they are not taken relative to the data search path.
    const std::pair<QString, QString> refusals[] = { { QStringLiteral("/dev/zero"),
                                                         QStringLiteral("not a regular file") },
        { sparse, QStringLiteral("the file is larger than %1 bytes").arg(CatalogLoader::MaxAtmosphereFileSize) } };
    for (const auto& [path, reason] : refusals) {
        SCOPED_TRACE(path.toStdString());
        // The captures outlive the passes of this loop, and the debug log still holds the
        // complaint about the broken table.
        messages.clear();
        debugLog.clear();
        const CountedPtr<WorldGeometry> refused
            = globe(std::string(R"({"radius": 1000, "atmosphere": ")") + path.toStdString() + "\"}");
        ASSERT_TRUE(refused);
        EXPECT_FALSE(refused->atmosphere());
        // The two-argument form of arg() fills both places in one step, so a percent sign in the
        // path cannot be mistaken for the place of the reason.
        EXPECT_EQ(loader.messageLog(),
            QStringLiteral("Atmosphere file %1 not loaded: %2; the globe is loaded without an atmosphere\n")
                .arg(path, reason));
        EXPECT_TRUE(messages.messages().isEmpty());
        EXPECT_TRUE(debugLog.messages().empty());
    }
    testsupport::HostileFiles hostile(files.path(""));
    const QString fifo = hostile.fifoWithoutWriter("pipe.atmscat");
    // Opening a pipe that has no writer normally blocks the reader for good. What counts here is
    // that the load comes back in time; its messages are not checked.
    EXPECT_TRUE(hostile.finishesBeforeDeadline([&] {
        globe(std::string(R"({"radius": 1000, "atmosphere": ")") + fifo.toStdString() + "\"}");
    }));
}

// The counterpart to the tables of faults: two realistic bodies using most globe features at once
// must load without a single message, so a warning that fires on sound input shows up here.
TEST_F(CatalogLoaderGeometryTest, RingedGlobeAndCloudedTiledEarthLoadWithAnEmptyLog)
{
    useTextureLoader();
    loader.setDataSearchPath(files.path(""));
    files.write("earth.atmscat", QByteArray::fromStdString(testsupport::AtmScatFile().bytes()));
    files.write("catalog.json", R"({"version": "1.0", "items": [
        {"name": "Saturn", "center": "SSB", "geometry": {"type": "Globe", "radii": [60268, 60268, 54364], "baseMap": "saturn.png",
            "ringSystem": {"innerRadius": 74500, "outerRadius": 140000, "texture": "saturn-rings.png"}}},
        {"name": "Earth", "center": "SSB", "geometry": {"type": "Globe", "radius": 6378.14, "specularColor": [0.2, 0.2, 0.25],
            "specularPower": 25,
            "baseMap": {"type": "MultiWMS", "topLayer": "wms:earth-global,%1,%2,%3", "baseLayer": "bmng-01",
                "baseLevelCount": 8, "tileSize": 480},
            "normalMap": {"type": "NameTemplate", "template": "earth-normal/%level_%column_%row.dxt5nm",
                "tileSize": 512, "levelCount": 4},
            "cloudMap": {"type": "WMS", "layer": "clouds", "levelCount": 5, "tileSize": 512},
            "atmosphere": "earth.atmscat"}}]})");
    testsupport::DebugLogCapture debugLog;
    loader.clearMessageLog();
    loader.loadCatalogFile(files.path("catalog.json"), &catalog);
    // The tile sizes 480 and 512 and the level counts 8, 4 and 5 lie within their limits, so no
    // value is adjusted and no warning is due.
    EXPECT_EQ(log(), "");
    EXPECT_TRUE(debugLog.messages().empty());
    auto* saturn = dynamic_cast<tavril::Body*>(catalog.find("Saturn", UniverseCatalog::ExactMatch));
    auto* earth = dynamic_cast<tavril::Body*>(catalog.find("Earth", UniverseCatalog::ExactMatch));
    // The casts below follow these pointers, so a body that failed to load has to stop the test at
    // this point.
    ASSERT_TRUE(saturn && earth);
    auto* ringed = dynamic_cast<WorldGeometry*>(saturn->geometry());
    auto* clouded = dynamic_cast<WorldGeometry*>(earth->geometry());
    ASSERT_TRUE(ringed && clouded);
    EXPECT_TRUE(ringed->ringSystem());
    // A globe with rings must not count as opaque, even though its base map is a plain image.
    EXPECT_FALSE(ringed->isOpaque());
    EXPECT_TRUE(clouded->tiledBaseMap());
    EXPECT_TRUE(clouded->tiledNormalMap());
    EXPECT_TRUE(clouded->tiledCloudMap());
    EXPECT_TRUE(clouded->atmosphere());
    EXPECT_EQ(clouded->cloudAltitude, 6.0f);
    EXPECT_EQ(clouded->specularPower, 25.0f);
}

// One bad step refuses the whole sequence, while an entry that is not a map at all is left out and
// the rest kept. The first part tries refusals, the second a sequence that works.
TEST_F(CatalogLoaderGeometryTest, TimeSwitchedSequences)
{
    struct Case {
        const char* text;
        const char* log;
    };
    // The steps are read in order and the first bad one ends the reading, so each row logs a
    // single line. Steps are counted from 1 in the messages, and a geometry refused inside a step
    // refuses the sequence too.
    const Case refused[] = {
        { R"({"type": "TimeSwitched"})", "Sequence is missing from time switched geometry\n" },
        { R"({"type": "TimeSwitched", "sequence": {"startTime": 2451545.0}})",
            "Sequence in time switched geometry must be an array\n" },
        // The first step was sound; the second one still ends the whole reader.
        { R"({"type": "TimeSwitched", "sequence": [{"startTime": 2451545.0, "geometry": {"type": "Globe"}},
            {"geometry": {"type": "Globe"}}]})",
            "Step in time switched geometry is missing startTime\n" },
        { R"({"type": "TimeSwitched", "sequence": [{"startTime": "yesterday"}]})",
            "Invalid startTime specified in time switched geometry. Cannot read startTime 'yesterday' of step 1 as a "
            "date (yyyy-mm-dd hh:mm, ISO 8601 or a Julian date).\n" },
        { R"({"type": "TimeSwitched", "sequence": [{"startTime": 2451545.0, "geometry": {"type": "Teapot"}}]})",
            "Unknown type 'Teapot' for geometry.\n" },
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.text);
        loader.clearMessageLog();
        EXPECT_FALSE(
            loader.loadGeometry(jsonObject(CatalogFamily::Geometry, c.text), &catalog, QStringLiteral("Probe")));
        // loadGeometry is called outside a catalog file, so the messages lack the "Error Item"
        // prefix that they have in DispatchByType.
        EXPECT_EQ(log(), c.log);
    }

    // A step without geometry shows nothing until the next step; members may
    // themselves be time-switched; entries that are no map are skipped.
    loader.clearMessageLog();
    // The entry 3 between the first two maps must not disturb the steps around it. The start times
    // lie one day apart, which the lookups below rely on.
    const CountedPtr<tavril::Geometry> geometry
        = loader.loadGeometry(jsonObject(CatalogFamily::Geometry, R"({"type": "TimeSwitched",
        "sequence": [{"startTime": 2451545.0, "geometry": {"type": "Globe", "radius": 10}}, 3,
            {"startTime": 2451546.0},
            {"startTime": 2451547.0, "geometry": {"type": "TimeSwitched", "sequence": [
                {"startTime": 2451547.0, "geometry": {"type": "Globe", "radius": 20}}]}}]})"),
            &catalog, QStringLiteral("Probe"));
    EXPECT_EQ(log(), "Invalid entry in time switched geometry sequence; the entry is left out\n");
    auto* switched = dynamic_cast<tavril::TimeSwitchedGeometry*>(geometry.get());
    ASSERT_TRUE(switched);
    // find() takes seconds counted from Julian date 2451545.0, the J2000 epoch, where the first
    // step starts. So 100 falls in step one, 86400 + 100 in the empty step a day later, and 2 *
    // 86400 + 100 in the nested one.
    auto* first = dynamic_cast<WorldGeometry*>(switched->find(100.0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ellipsoidAxes().x(), 20.0f);
    // A null result is the right answer for a step that has no geometry; the first globe must not
    // stay on through it.
    EXPECT_FALSE(switched->find(86400.0 + 100.0));
    auto* nested = dynamic_cast<tavril::TimeSwitchedGeometry*>(switched->find(2 * 86400.0 + 100.0));
    ASSERT_TRUE(nested);
    // The nested sequence is asked with the same time as the outer one, not with the time since
    // its own start.
    auto* second = dynamic_cast<WorldGeometry*>(nested->find(2 * 86400.0 + 100.0));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->ellipsoidAxes().x(), 40.0f);
}

// Parts of a scene that load but cannot be seen as written are told at
// load, under their item and naming the key and value; everything still loads
// as written. A map's tiles are named to the texture loader as the item's.
TEST_F(CatalogLoaderGeometryTest, PartsThatCannotBeSeenAreToldUnderTheirItem)
{
    // Needed for the maps to be built at all, and for the record of tile requesters checked at the
    // end.
    useTextureLoader();
    // The normal map's template has its placeholders and so must draw no warning, unlike the base
    // map's. The atmosphere file is not written to the scratch directory. The last step of
    // "Stages" is later than the one before it and passes in silence.
    files.write("catalog.json", R"({"version": "1.0", "items": [
        {"name": "Ringed", "center": "SSB", "geometry": {"type": "Globe", "radius": 100, "atmosphere": "thin.atmscat",
            "baseMap": {"type": "NameTemplate", "template": "tiles/one.png", "tileSize": 512, "levelCount": 2},
            "normalMap": {"type": "NameTemplate", "template": "relief/%level/%column_%row.png", "tileSize": 512,
                "levelCount": 2},
            "ringSystem": {"innerRadius": 300, "outerRadius": "200 km", "texture": "rings.png"}}},
        {"name": "Stages", "center": "SSB", "geometry": {"type": "TimeSwitched", "sequence": [
            {"startTime": "2027-01-02 00:00", "geometry": {"type": "Globe", "radius": 1}},
            {"startTime": "2027-01-01 00:00", "geometry": {"type": "Globe", "radius": 2}},
            {"startTime": "2027-01-01 00:00"},
            {"startTime": "2027-01-03 00:00"}]}}]})");
    loader.clearMessageLog();
    const auto contents = loader.loadCatalogFile(files.path("catalog.json"), &catalog);
    EXPECT_EQ(contents->bodyNames, QStringList({ "Ringed", "Stages" }));
    // No search path is set in this test, so the catalog's own folder is where the atmosphere and
    // the tiles are expected.
    const std::string folder = QFileInfo(files.path("catalog.json")).absolutePath().toStdString();
    // The order is part of the check: base map, atmosphere, rings, although the item names its
    // atmosphere first. A step is compared with the one just before it, and an equal time counts
    // as not after it, so step 3 is reported against step 2.
    EXPECT_EQ(log(),
        "Warning Item 'Ringed': geometry.baseMap.template 'tiles/one.png' has none of %level, %column and %row: every "
        "tile of the map is that one file.\n"
        "Warning Item 'Ringed': Atmosphere file "
            + folder
            + "/thin.atmscat not loaded: No such file or directory; "
              "the globe is loaded without an atmosphere\n"
              "Warning Item 'Ringed': geometry.ringSystem.innerRadius '300' is beyond geometry.ringSystem.outerRadius "
              "'200 km': the rings are loaded as written, their texture running from the outer edge in; write the "
              "smaller radius as innerRadius.\n"
              "Warning Item 'Stages': Step 2 of the time switched sequence: startTime '2027-01-01 00:00' is not after "
              "step 1's startTime '2027-01-02 00:00'; steps must come in time order, and step 1 is never shown.\n"
              "Warning Item 'Stages': Step 3 of the time switched sequence: startTime '2027-01-01 00:00' is not after "
              "step 2's startTime '2027-01-01 00:00'; steps must come in time order, and step 2 is never shown.\n");

    auto* ringed = dynamic_cast<tavril::Body*>(catalog.find("Ringed", UniverseCatalog::ExactMatch));
    ASSERT_TRUE(ringed);
    auto* world = dynamic_cast<WorldGeometry*>(ringed->geometry());
    ASSERT_TRUE(world && world->tiledBaseMap() && world->tiledNormalMap());
    ASSERT_TRUE(world->ringSystem());
    EXPECT_FALSE(world->atmosphere());
    // The inner radius stays at 300 with the outer one at 200: the warning does not change the
    // rings.
    EXPECT_EQ(world->ringSystem()->innerRadius(), 300.0f);
    // The arguments are level, column and row, as the second map shows: its "%level/%column_%row"
    // becomes "0/1_0". The base map's template has no placeholders, so its tile is "one.png"
    // whichever is asked for.
    world->tiledBaseMap()->tile(0, 1, 0);
    world->tiledNormalMap()->tile(0, 1, 0);
    // Compares the whole list, so it also shows that no tile was handed a requester before these
    // two calls.
    EXPECT_EQ(textureLoader->tileRequesters,
        (std::vector<std::pair<std::string, std::string>> {
            { folder + "/tiles/one.png", "Ringed" }, { folder + "/relief/0/1_0.png", "Ringed" } }));
}

// Maps built before the globe is given up are released with it (the leak
// sanitizer of the test build reports any that are not).
TEST_F(CatalogLoaderGeometryTest, RejectedGlobeLeaksNothing)
{
    // Without a texture loader no maps would be built, and there would be nothing to release.
    useTextureLoader();
    // One plain and one tiled map, both sound, followed by a specularPower that is a list, which
    // refuses the globe. The lack of other messages shows that the maps were not what failed.
    const CountedPtr<WorldGeometry> g = globe(R"({"radius": 1, "baseMap": "a.png",
        "normalMap": {"type": "WMS", "layer": "L", "levelCount": 2, "tileSize": 256},
        "specularPower": [1]})");
    EXPECT_FALSE(g);
    EXPECT_EQ(log(), "Invalid specular power given for globe geometry.\n");
}

} // namespace
