/*
 * Loads visualizer and feature label items from JSON text and checks what they attach to a body,
 * or how a refusal is reported. Each test first loads its bodies, which stay in the fixture's
 * catalog for the later loads that name them. Table rows then load one item each, compare the log
 * of that load alone, and look the result up on the body by its tag. Rows that may follow an
 * earlier result remove it first, so an old visualizer cannot stand in for a new one. Some
 * refusals go to the loader's log and others to Qt's debug output.
 */
#include "app/catalog/catalog_loader.h"

#include "app/catalog/universe_catalog.h"
#include "common/constants.h"
#include "tavril/geometry/plane_geometry.h"
#include "tavril/scene/body.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/planetographic.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/axes_visualizer.h"
#include "tavril/visualizers/direction_vector_visualizer.h"
#include "tavril/visualizers/feature_label_set_geometry.h"
#include "tavril/visualizers/local_visualizer.h"
#include "tavril/visualizers/plane_visualizer.h"
#include "tavril/visualizers/vector_geometry.h"
#include "tests/catalog/json_items.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using tavril::CountedPtr;
using testsupport::jsonItem;

class VisualizerItems : public ::testing::Test {
protected:
    // Wraps a comma-separated list of items in a catalog and returns the messages of this load
    // alone, empty when there were none. The target catalog is not reset, so bodies of earlier
    // calls can be named in later ones.
    std::string load(const std::string& items)
    {
        loader.clearMessageLog();
        loader.loadCatalog(jsonItem(R"({"version": "1.0", "items": [)" + items + "]}"), &catalog, 0);
        return loader.messageLog().toStdString();
    }

    // Callers such as body("Earth")->visualizer() use the result without a null check, so the name
    // must be that of a body already loaded, in its exact case.
    tavril::Entity* body(const char* name) const
    {
        return catalog.find(QString::fromLatin1(name), UniverseCatalog::ExactMatch);
    }

    CountedPtr<tavril::Universe> universe { new tavril::Universe };
    CatalogLoader loader { universe };
    UniverseCatalog catalog;
};

TEST_F(VisualizerItems, StylesBuildTheirVisualizersOrReportWhyNot)
{
    // An assertion, because each row below dereferences Earth. Moon is not loaded yet, which the
    // BodyDirection row with that target depends on.
    ASSERT_EQ(load(R"({"name": "Sun", "center": "SSB"},
        {"name": "Earth", "center": "Sun", "geometry": {"type": "Globe", "radius": 6378}})"),
        "");
    using Check = std::function<void(tavril::Visualizer*)>;
    // Lines a direction: the grid with its outline and one repeated line; the outline alone is three.
    auto plane = [](double spacing, Eigen::Vector3f color, float opacity, const tavril::Frame* frame,
                     std::uint32_t lines) -> Check {
        // Copies its captures, because the check runs after the call that made it has returned. It
        // returns nothing, as the fatal assertions inside require; such an assertion leaves the
        // check, not the test.
        return [=](tavril::Visualizer* visualizer) {
            auto* shown = dynamic_cast<tavril::PlaneVisualizer*>(visualizer);
            ASSERT_NE(shown, nullptr);
            EXPECT_DOUBLE_EQ(shown->planeGeometry()->scale(), 1000.0);
            // The spacing is twice the size over the subdivision: 2000 / 8 = 250, and 200 comes
            // from a subdivision of 10 when the item gives none. A subdivision of 0 is accepted
            // and gives spacing 0.
            EXPECT_DOUBLE_EQ(shown->planeGeometry()->gridSpacing(), spacing);
            EXPECT_EQ(shown->planeGeometry()->color().red(), color.x());
            EXPECT_EQ(shown->planeGeometry()->color().green(), color.y());
            EXPECT_EQ(shown->planeGeometry()->color().blue(), color.z());
            EXPECT_EQ(shown->planeGeometry()->opacity(), opacity);
            EXPECT_EQ(shown->frame(), frame);
            // Each line has two ends and there are two directions, hence the factor 4. A
            // subdivision of 10 gives 14 lines a direction, so 56 vertices; the outline alone
            // gives 3 lines and 12 vertices.
            EXPECT_EQ(shown->planeGeometry()->vertices().vertexCount(), 4 * lines);
        };
    };
    // The rows pin the defaults as well: BodyAxes without a size has scale 1 and opacity 1, and
    // FrameAxes has opacity 0.3.
    auto axes = [](int kind, double size, float opacity) -> Check {
        return [=](tavril::Visualizer* visualizer) {
            auto* shown = dynamic_cast<tavril::AxesVisualizer*>(visualizer);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->axesKind(), kind);
            EXPECT_EQ(shown->arrows()->scale(), size);
            EXPECT_EQ(shown->arrows()->opacity(), opacity);
        };
    };
    const Eigen::Vector3f white(1.0f, 1.0f, 1.0f);
    // The frame a plane gets when its item names none. Frames are compared by pointer, so the
    // loader must hand out this same object.
    const tavril::Frame* equator = tavril::InertialFrame::equatorJ2000();
    // A style and its expected outcome. A bad size shows the two ways of reporting: for BodyAxes
    // the loader's log stays empty and a debug line is written, for Plane it is an error in the
    // loader's log. Neither stores a visualizer.
    struct Case {
        const char* style;
        std::string log;
        const char* debugLine; // written to Qt's debug log, or null
        Check check; // null: nothing is stored
    };
    const Case cases[] = {
        { R"({"type": "BodyAxes"})", "", nullptr, axes(tavril::AxesVisualizer::BodyAxes, 1.0, 1.0f) },
        { R"({"type": "BodyAxes", "size": "big"})", "", "Bad size given for BodyAxes visualizer", nullptr },
        { R"({"type": "FrameAxes", "size": "500"})", "", nullptr,
            axes(tavril::AxesVisualizer::FrameAxes, 500.0, 0.3f) },
        { R"({"type": "FrameAxes", "size": [1]})", "", "Bad size given for FrameAxes visualizer", nullptr },
        { R"({"type": "Plane", "size": 1000})", "", nullptr, plane(200.0, white, 0.2f, equator, 14) },
        { R"({"type": "Plane", "size": 1000, "gridSubdivision": 0, "color": "red", "opacity": 0.75})", "", nullptr,
            plane(0.0, Eigen::Vector3f(1.0f, 0.0f, 0.0f), 0.75f, equator, 3) },
        { R"({"type": "Plane", "size": 1000, "gridSubdivision": "8", "frame": "ICRF"})", "", nullptr,
            plane(250.0, white, 0.2f, tavril::InertialFrame::icrf(), 12) },
        // The largest count is taken; the plane itself then draws the outline only.
        { R"({"type": "Plane", "size": 1000, "gridSubdivision": 4294967295})", "", nullptr,
            plane(2000.0 / 4294967295.0, white, 0.2f, equator, 3) },
        { R"({"type": "Plane", "size": 1000, "gridSubdivision": -1})",
            "Error Item 'Visualizer deco': gridSubdivision for plane visualizer must be a non-negative integer\n",
            nullptr, nullptr },
        // Past 2³² − 1, where an unsigned 32-bit reading would wrap round to 1.
        { R"({"type": "Plane", "size": 1000, "gridSubdivision": 4294967297})",
            "Error Item 'Visualizer deco': gridSubdivision for plane visualizer must be a non-negative integer\n",
            nullptr, nullptr },
        { R"({"type": "Plane", "size": 1000, "gridSubdivision": "ten"})",
            "Error Item 'Visualizer deco': gridSubdivision for plane visualizer must be a non-negative integer\n",
            nullptr, nullptr },
        { R"({"type": "Plane", "size": "wide"})", "Error Item 'Visualizer deco': Bad size given for Plane visualizer\n",
            nullptr, nullptr },
        { R"({"type": "Plane", "frame": "Galactic"})",
            "Error Item 'Visualizer deco': Unknown inertial frame: 'Galactic'\n", nullptr, nullptr },
        { R"({"type": "Plane", "frame": 3})",
            "Error Item 'Visualizer deco': Invalid frame for plane visualizer: a frame name or definition is needed\n",
            nullptr, nullptr },
        { R"({"type": "BodyDirection", "target": "Sun", "size": 3, "color": "#00ff00"})", "", nullptr,
            [&](tavril::Visualizer* visualizer) {
                // The capture by reference gives access to the fixture's body(); the check runs
                // before the test returns, so nothing it refers to is gone.
                auto* arrow = dynamic_cast<tavril::DirectionVectorVisualizer*>(visualizer);
                ASSERT_NE(arrow, nullptr);
                EXPECT_EQ(arrow->target(), body("Sun"));
                EXPECT_EQ(arrow->vectorGeometry()->size(), 3.0);
                // The hexadecimal pairs map to the range 0 to 1: ff gives 1 and 00 gives 0.
                EXPECT_EQ(arrow->color().green(), 1.0f);
                EXPECT_EQ(arrow->color().red(), 0.0f);
            } },
        // Bodies must come before the items that name them.
        { R"({"type": "BodyDirection", "target": "Moon"})", "",
            "Target body Moon for BodyDirection visualizer not found", nullptr },
        { R"({"type": "BodyDirection"})", "", "Bad or missing target for BodyDirection visualizer", nullptr },
        { R"({"type": "Cone"})", "Error Item 'Visualizer deco': Unknown visualizer type 'Cone'\n", nullptr, nullptr },
        { R"({"kind": "Plane"})", "Error Item 'Visualizer deco': Bad or missing type for visualizer style.\n", nullptr,
            nullptr },
        { R"("Plane")", "Error Item 'Visualizer deco': Missing visualizer style.\n", nullptr, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // Rows share the tag, so the visualizer of the row before must go, or a row that expects
        // none would find it.
        body("Earth")->removeVisualizer("deco");
        // Made before the load so that it catches the debug lines written there, and anew in each
        // pass so that a row is judged by its own.
        testsupport::QtMessageCapture messages;
        // The style goes in as a bare JSON value, so a row can also give something that is not an
        // object, as the last one does with a string.
        const std::string log
            = load(std::string(R"({"type": "Visualizer", "tag": "deco", "body": "Earth", "style": )") + c.style + "}");
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(messages.messages(QtDebugMsg).contains(QString::fromLatin1(c.debugLine ? c.debugLine : "")),
            c.debugLine != nullptr)
            << messages.messages().join(QLatin1Char('|')).toStdString();
        tavril::Visualizer* stored = body("Earth")->visualizer("deco");
        // A visualizer must be stored exactly when the row has a check; an empty std::function
        // converts to false. The assertion also keeps null from reaching the check below.
        ASSERT_EQ(stored != nullptr, bool(c.check));
        if (c.check) {
            c.check(stored);
        }
    }
    // Moon itself loads without a message, so the BodyDirection row was refused because Moon did
    // not exist yet.
    ASSERT_EQ(load(R"({"name": "Moon", "center": "Earth"})"), "");
}

// North and South differ, apart from their names, in rotation alone, and South must place its
// features with both latitude and longitude negated. Rock is a mesh and gets no labels.
TEST_F(VisualizerItems, FeatureLabelsSitOnTheEllipsoidInTheBodysSense)
{
    testsupport::ScratchDirectory files;
    // A tetrahedron of four vertices and four triangles; face indices in OBJ count from 1.
    files.write("rock.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 3 4\nf 1 4 2\nf 2 4 3\n");
    // Must come before the load below, which looks for rock.obj in this folder.
    loader.setModelSearchPath(files.path(QString()));
    // Three different radii, so that swapped axes would show in the positions. They repeat the
    // numbers in the items below and must change with them.
    const Eigen::Vector3d radii(3000.0, 2500.0, 2000.0);
    // The quaternion of South is a half turn that points the body's z axis the opposite way.
    ASSERT_EQ(load(R"({"name": "North", "center": "SSB", "geometry": {"type": "Globe", "radii": [3000, 2500, 2000]}},
        {"name": "South", "center": "SSB", "geometry": {"type": "Globe", "radii": [3000, 2500, 2000]},
         "rotationModel": {"type": "Fixed", "quaternion": [0, 1, 0, 0]}},
        {"name": "Rock", "center": "SSB", "geometry": {"type": "Mesh", "source": "rock.obj"}})"),
        "");
    // Numbers may also come as strings, and a diameter may carry a unit. The label size is half
    // the diameter: 100 gives 50 and "50 km" gives 25.
    const std::string features = R"("features": [{"name": "Crater", "latitude": 10, "longitude": 20, "diameter": 100},
        {"name": "Mons", "latitude": "-45", "longitude": -100, "diameter": "50 km"}])";

    struct Case {
        const char* body;
        double sense; // 1 as given, −1 negated
    };
    for (const Case& c : { Case { "North", 1.0 }, Case { "South", -1.0 } }) {
        SCOPED_TRACE(c.body);
        ASSERT_EQ(load(std::string(R"({"type": "FeatureLabels", "body": ")") + c.body + R"(", )" + features + "}"), "");
        // The item names no tag; the loader stores the labels under this one.
        const auto* shown = dynamic_cast<tavril::LocalVisualizer*>(body(c.body)->visualizer("surface features"));
        ASSERT_NE(shown, nullptr);
        const auto* labels = dynamic_cast<const tavril::FeatureLabelSetGeometry*>(shown->geometry());
        ASSERT_NE(labels, nullptr);
        EXPECT_TRUE(testsupport::vectorsNear(labels->bodyEllipsoid(), radii, 0.0));
        // An assertion, because the loop below indexes two features.
        ASSERT_EQ(labels->features().size(), 2u);
        const struct {
            const char* name;
            double latitude;
            double longitude;
            float size;
        } expected[] = { { "Crater", 10.0, 20.0, 50.0f }, { "Mons", -45.0, -100.0, 25.0f } };
        for (int i = 0; i < 2; ++i) {
            const auto& feature = labels->features()[std::size_t(i)];
            EXPECT_EQ(feature.label, expected[i].name);
            // The expected place is at altitude 0, on the surface itself. For South, Crater at 10,
            // 20 becomes −10, −20. The result is cast to float to match the stored position and
            // compared within a relative 1e-6, about 0.003 at a distance of 3000.
            const Eigen::Vector3f position
                = tavril::planetographicToCartesian(radii, c.sense * expected[i].latitude * kRadiansPerDegree,
                    c.sense * expected[i].longitude * kRadiansPerDegree, 0.0)
                      .cast<float>();
            EXPECT_TRUE(feature.position.isApprox(position, 1e-6f)) << feature.position.transpose();
            EXPECT_EQ(feature.size, expected[i].size);
            // The items give no colour, so these are the default's values.
            EXPECT_EQ(feature.color.red(), 1.0f);
            EXPECT_EQ(feature.color.green(), 1.0f);
            EXPECT_EQ(feature.color.blue(), 0.85f);
        }
    }

    // Refusals: one bad feature discards the whole item.
    struct Refusal {
        const char* body;
        const char* keys;
        const char* log;
    };
    // The first row borrows the characters of features, which must therefore outlive the table.
    // Its empty log means that the mesh body is passed over without a message, unlike the
    // malformed lists.
    const Refusal refusals[] = {
        { "Rock", features.c_str(), "" },
        { "North", R"("features": {"name": "Crater"})",
            "Error Item 'Feature labels of North': Features list in FeatureLabels item is missing or invalid.\n" },
        // The item, the feature (by its name, else by its place from 1) and the fate of the list.
        { "North", R"("features": [{"name": "A", "latitude": 1, "longitude": 2, "diameter": 3}, {"name": "B",
              "latitude": 1, "longitude": 2}])",
            "Error Item 'Feature labels of North': Bad or missing diameter for feature 'B'; no label of the list is "
            "loaded\n" },
        { "North", R"("features": [{"name": "A", "latitude": 1, "longitude": "east", "diameter": 3}])",
            "Error Item 'Feature labels of North': Bad or missing longitude for feature 'A'; no label of the list is "
            "loaded\n" },
        { "North", R"("features": [{"name": "A", "longitude": 1, "diameter": 3}])",
            "Error Item 'Feature labels of North': Bad or missing latitude for feature 'A'; no label of the list is "
            "loaded\n" },
        { "North", R"("features": [{"name": "A", "latitude": 1, "longitude": 2, "diameter": 3},
              {"latitude": 1, "longitude": 2, "diameter": 3}])",
            "Error Item 'Feature labels of North': Bad or missing name for feature number 2; no label of the list is "
            "loaded\n" },
        { "North", R"("features": ["A"])",
            "Error Item 'Feature labels of North': Bad feature in FeatureLabels list: feature number 1 is not an "
            "object; no label of the list is loaded\n" },
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.keys);
        // North still carries the labels of the loop above, and they would fail the null check
        // below if they stayed.
        body(r.body)->removeVisualizer("surface features");
        EXPECT_EQ(
            load(std::string(R"({"type": "FeatureLabels", "body": ")") + r.body + R"(", )" + r.keys + "}"), r.log);
        EXPECT_EQ(body(r.body)->visualizer("surface features"), nullptr);
    }
}

} // namespace
