/*
 * Hands small JSON viewpoint items to the catalog loader and checks the viewpoint it returns, or
 * the message it logs on a refusal. The fixture fills a catalog with an ellipsoid, a sphere and a
 * body without geometry, which the items name as centre and reference. The first two tests call
 * loadViewpoint directly, with the item type put in by a helper; the last goes through
 * loadCatalog, where items are read in order and the results land in the catalog. Looped cases
 * clear the log before each load, so each compares just its own messages.
 */
#include "app/catalog/catalog_loader.h"

#include "app/catalog/universe_catalog.h"
#include "app/catalog/viewpoint.h"
#include "tests/catalog/json_items.h"
#include "tests/support/sphere_geometry.h"

#include "tavril/scene/body.h"
#include "tavril/scene/universe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A viewpoint item, whose type the texts leave out.
CatalogObject viewpointObject(const std::string& text)
{
    QVariantMap item = testsupport::jsonItem(text);
    item.insert(QStringLiteral("type"), QStringLiteral("Viewpoint"));
    return CatalogObject(CatalogFamily::Item, item);
}

using tavril::Body;
using tavril::CountedPtr;
using testsupport::jsonItem;

// A shape that reports itself as an ellipsoid.
class EllipsoidGeometry : public testsupport::SphereGeometry {
public:
    // The base takes the largest semi-axis as its size, 3000 for axes of 3000, 3000 and 2900,
    // while ellipsoid() keeps the three apart.
    explicit EllipsoidGeometry(const Eigen::Vector3d& semiAxes)
        : SphereGeometry(semiAxes.maxCoeff())
        , m_semiAxes(semiAxes)
    {
    }
    bool isEllipsoidal() const override { return true; }
    tavril::AlignedEllipsoid ellipsoid() const override { return tavril::AlignedEllipsoid(m_semiAxes); }

private:
    Eigen::Vector3d m_semiAxes;
};

// GoogleTest makes a new fixture for each test, so viewpoints added or removed in one test do not
// reach another.
class CatalogLoaderViewpointsTest : public ::testing::Test {
protected:
    CatalogLoaderViewpointsTest()
    {
        addBody("Globe", tavril::makeCounted<EllipsoidGeometry>(Eigen::Vector3d(3000.0, 3000.0, 2900.0)));
        addBody("Ball", tavril::makeCounted<testsupport::SphereGeometry>(500.0));
        addBody("Point", nullptr);
    }

    // The geometry may be null, as it is for Point. The local pointer ends on return, so the tests
    // count on the catalog to keep the body alive.
    void addBody(const char* name, const CountedPtr<tavril::Geometry>& geometry)
    {
        const CountedPtr<Body> body = tavril::makeCounted<Body>();
        body->setName(name);
        body->setGeometry(geometry);
        catalog.addBody(name, body.get(), nullptr);
    }

    // Declared before the loader, because members are initialised in this order and the loader is
    // built from it.
    CountedPtr<tavril::Universe> universe { new tavril::Universe };
    CatalogLoader loader { universe };
    UniverseCatalog catalog;
};

// For the ellipsoidal centre the largest semi-axis is added to the altitude, so Globe at 1000
// gives 3000 + 1000 = 4000 and at "10" gives 3010. Ball and Point give the altitude itself. The
// size of the reference body plays no part: Point with reference Globe stays at 250.
TEST_F(CatalogLoaderViewpointsTest, DistanceAndUpMode)
{
    struct Case {
        std::string item;
        double distance;
        // Compared as the number of the mode: 1 is CenterSouth, 2 EclipticNorth, 3 EclipticSouth,
        // and 0 is what an unreadable word falls back to.
        int upMode;
    } cases[] = {
        { R"({"name": "v", "center": "Globe", "reference": "Point", "altitude": 1000, "up": "EclipticSouth"})", 4000.0,
            3 },
        { R"({"name": "v", "center": "Ball", "reference": "Point", "altitude": 1000, "up": "eclipticsouth"})", 1000.0,
            0 },
        { R"({"name": "v", "center": "Point", "reference": "Globe", "altitude": "250", "up": "CenterSouth"})", 250.0,
            1 },
        { R"({"name": "v", "center": "Globe", "reference": "Ball", "altitude": "10", "up": "EclipticNorth"})", 3010.0,
            2 },
    };
    for (const Case& c : cases) {
        loader.clearMessageLog();
        const CountedPtr<Viewpoint> viewpoint = loader.loadViewpoint(viewpointObject(c.item), &catalog);
        // An unreadable up word must still give a viewpoint. Null stops the test here, as the
        // checks below dereference it.
        ASSERT_TRUE(viewpoint) << c.item;
        // Up words are compared as written: another is warned of.
        EXPECT_EQ(loader.messageLog().toStdString(),
            c.item.find("eclipticsouth") != std::string::npos
                ? "Cannot read up 'eclipticsouth' as CenterNorth, CenterSouth, EclipticNorth or EclipticSouth; using "
                  "the default.\n"
                : "")
            << c.item;
        EXPECT_EQ(viewpoint->distance(), c.distance) << c.item;
        EXPECT_EQ(viewpoint->upVectorMode(), c.upMode) << c.item;
    }

    const CountedPtr<Viewpoint> viewpoint = loader.loadViewpoint(
        viewpointObject(R"({"name": "Caf\u00e9", "center": "Globe", "reference": "Ball", "altitude": 1,
            "azimuth": 30.5, "elevation": "-12"})"),
        &catalog);
    ASSERT_TRUE(viewpoint);
    EXPECT_EQ(viewpoint->name(), "Caf\xC3\xA9");
    EXPECT_EQ(viewpoint->center(), catalog.find("Globe", UniverseCatalog::ExactMatch));
    EXPECT_EQ(viewpoint->referenceBody(), catalog.find("Ball", UniverseCatalog::ExactMatch));
    // Angles come back with the numbers of the item, whether written as a number or, like "-12",
    // as a string.
    EXPECT_EQ(viewpoint->azimuth(), 30.5);
    EXPECT_EQ(viewpoint->elevation(), -12.0);
}

// Each item must give null and exactly one message. The item with centre 'globe' and reference
// 'Nowhere' has two bad names but reports the centre alone, so the centre is settled first, and
// its name must match in case.
TEST_F(CatalogLoaderViewpointsTest, RefusedItems)
{
    struct Case {
        std::string item;
        QString message;
    } cases[] = {
        { R"({"center": "Globe", "reference": "Ball", "altitude": 1})", "Viewpoint is missing name" },
        { R"({"name": "v", "reference": "Ball", "altitude": 1})", "Viewpoint is missing center body" },
        { R"({"name": "v", "center": "Globe", "altitude": 1})", "Viewpoint is missing reference body" },
        { R"({"name": "v", "center": "Globe", "reference": "Ball"})",
            "Bad or missing altitude for viewpoint. Missing altitude." },
        { R"({"name": "v", "center": "Globe", "reference": "Ball", "altitude": [1]})",
            "Bad or missing altitude for viewpoint. Cannot read altitude '[1]' as a number." },
        // Units are not read: the altitude is a number of kilometres.
        { R"({"name": "v", "center": "Globe", "reference": "Ball", "altitude": "10 km"})",
            "Bad or missing altitude for viewpoint. Cannot read altitude '10 km' as a number." },
        { R"({"name": "v", "center": "Globe", "reference": "Ball", "altitude": 1, "azimuth": {}})",
            "Bad azimuth given for viewpoint" },
        { R"({"name": "v", "center": "Globe", "reference": "Ball", "altitude": 1, "elevation": [0]})",
            "Bad elevation given for viewpoint." },
        { R"({"name": "v", "center": "globe", "reference": "Nowhere", "altitude": 1})",
            "Unknown center body 'globe' for viewpoint" },
        { R"({"name": "v", "center": "Globe", "reference": "Nowhere", "altitude": 1})",
            "Unknown reference body 'Nowhere' for viewpoint" },
    };
    for (const Case& c : cases) {
        loader.clearMessageLog();
        EXPECT_FALSE(loader.loadViewpoint(viewpointObject(c.item), &catalog)) << c.item;
        // The loader ends a message with a newline, which the table leaves out. Comparing the
        // whole log makes a second message fail the case too.
        EXPECT_EQ(loader.messageLog(), c.message + "\n") << c.item;
    }
}

TEST_F(CatalogLoaderViewpointsTest, CatalogItemsRegisterInOrder)
{
    // The centre comes after the viewpoint, so that viewpoint is refused; a
    // viewpoint of an earlier name is replaced.
    const QVariantMap contents = jsonItem(R"({"version": "1.0", "items": [
        {"type": "Viewpoint", "name": "Early", "center": "Later", "reference": "Ball", "altitude": 1},
        {"name": "Later", "center": "Ball"},
        {"type": "Viewpoint", "name": "Near", "center": "Later", "reference": "Ball", "altitude": 1},
        {"type": "Viewpoint", "name": "Near", "center": "Later", "reference": "Ball", "altitude": 2}]})");
    const auto loaded = loader.loadCatalog(contents, &catalog, 0);
    // Messages of a viewpoint item name it.
    EXPECT_EQ(loader.messageLog().toStdString(), "Error Item 'Early': Unknown center body 'Later' for viewpoint\n");
    // The list of the load records both items called Near, while the catalog keeps one viewpoint
    // to a name.
    EXPECT_EQ(loaded->viewpointNames, QStringList({ "Near", "Near" }));
    EXPECT_EQ(catalog.viewpointNames(), QStringList({ "Near" }));
    // Later has no geometry, so the distance is the bare altitude; 2 rather than 1 shows that the
    // second item won.
    EXPECT_EQ(catalog.findViewpoint("Near")->distance(), 2.0);
    catalog.removeViewpoint("Near");
    EXPECT_FALSE(catalog.findViewpoint("Near"));
}

} // namespace
