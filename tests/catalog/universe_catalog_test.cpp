/*
 * Exercises name lookup, pattern matching, attached information and generated descriptions on a
 * catalog filled with small hand-made bodies. The helpers build the inputs a description draws on:
 * a sphere radius, the centre of an arc and an optional explicit class. The tests keep their own
 * counted pointers and hand the catalog raw ones, so a reference count of 1 afterwards shows that
 * the catalog has given up its share. Catalogs are local to a test, or to one table row, so no
 * registration carries over.
 */
#include "app/catalog/universe_catalog.h"

#include "tests/support/sphere_geometry.h"

#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/chronology.h"

#include <gtest/gtest.h>

namespace {

using tavril::Body;
using tavril::CountedPtr;

// A body with a sphere of that radius (none when negative), on one arc
// centred on `center` when given.
CountedPtr<Body> makeBody(const char* name, double radius, Body* center = nullptr)
{
    CountedPtr<Body> body(new Body);
    body->setName(name);
    // A radius of zero still gets a sphere. A body without geometry is a different case, described
    // as "Reference Point".
    if (radius >= 0.0) {
        body->setGeometry(CountedPtr<tavril::Geometry>(new testsupport::SphereGeometry(radius)));
    }
    if (center) {
        CountedPtr<tavril::Arc> arc(new tavril::Arc);
        // The count lives in the object itself, so wrapping the raw pointer again joins the
        // caller's ownership instead of starting a second count.
        arc->setCenter(CountedPtr<tavril::Entity>(center));
        arc->setDuration(86400.0);
        body->chronology()->addArc(arc);
    }
    return body;
}

CountedPtr<BodyInfo> infoOfClass(BodyClass bodyClass, const QString& description = QString())
{
    CountedPtr<BodyInfo> info(new BodyInfo);
    info->bodyClass = bodyClass;
    info->description = description;
    return info;
}

TEST(UniverseCatalog, FindsExactlyOrIgnoringCase)
{
    UniverseCatalog catalog;
    const CountedPtr<Body> earth = makeBody("Earth", 6378.0);
    const CountedPtr<Body> moonUpper = makeBody("MOON", 1737.0);
    const CountedPtr<Body> moon = makeBody("Moon", 1737.0);
    // Added in an order that is not the sorted one, so the names() check below can tell sorting
    // from insertion order.
    catalog.addBody("Earth", earth.get(), nullptr);
    catalog.addBody("Moon", moon.get(), nullptr);
    catalog.addBody("MOON", moonUpper.get(), nullptr);

    EXPECT_EQ(catalog.find("earth", UniverseCatalog::ExactMatch), nullptr);
    EXPECT_EQ(catalog.find("earth", UniverseCatalog::IgnoreCase), earth.get());
    // The mode is a plain number here, and 7 behaves like IgnoreCase.
    EXPECT_EQ(catalog.find("earth", 7), earth.get());
    EXPECT_EQ(catalog.find("Moon", UniverseCatalog::ExactMatch), moon.get());
    // The first name in map order wins, not the exact one: "MOON" sorts before "Moon".
    EXPECT_EQ(catalog.find("Moon", UniverseCatalog::IgnoreCase), moonUpper.get());
    EXPECT_EQ(catalog.names(), QStringList({ "Earth", "MOON", "Moon" }));

    // Removal goes by exact name: "Moon" stays and becomes the match that ignores case. Removing
    // an unknown name does nothing.
    catalog.removeBody("MOON");
    catalog.removeBody("Nothing");
    EXPECT_EQ(catalog.find("Moon", UniverseCatalog::IgnoreCase), moon.get());
    EXPECT_EQ(moonUpper->refCount(), 1);
}

TEST(UniverseCatalog, MatchingNamesCoverTheWholeName)
{
    UniverseCatalog catalog;
    std::vector<CountedPtr<Body>> bodies;
    for (const char* name : { "Mars", "MarsExpress", "Deimos", "marsh", "Phobos" }) {
        // The vector keeps the bodies alive while the catalog is queried.
        bodies.push_back(makeBody(name, 10.0));
        catalog.addBody(name, bodies.back().get(), nullptr);
    }
    // Matching ignores case, but the result is in case-sensitive order, with "marsh" after the
    // capitalised names.
    EXPECT_EQ(catalog.matchingNames("mars.*"), QStringList({ "Mars", "MarsExpress", "marsh" }));
    EXPECT_TRUE(catalog.matchingNames("ars").isEmpty());
    // The order comes from the names, not from the alternatives in the pattern.
    EXPECT_EQ(catalog.matchingNames("(phobos|deimos)"), QStringList({ "Deimos", "Phobos" }));
}

TEST(UniverseCatalog, InformationBelongsToRegisteredBodies)
{
    UniverseCatalog catalog;
    const CountedPtr<Body> earth = makeBody("Earth", 6378.0);
    const CountedPtr<BodyInfo> first = infoOfClass(BodyClass::Planet);
    const CountedPtr<BodyInfo> second = infoOfClass(BodyClass::Planet);
    catalog.addBody("Earth", earth.get(), nullptr);
    EXPECT_EQ(catalog.findInfo("Earth"), nullptr);
    catalog.setBodyInfo("Earth", first.get());
    EXPECT_EQ(catalog.findInfoForBody(earth.get()), first.get());
    // Information for a name that is not registered is dropped, not kept for a later addBody, so
    // its count stays at 1.
    catalog.setBodyInfo("Venus", second.get());
    EXPECT_EQ(catalog.findInfo("Venus"), nullptr);
    EXPECT_EQ(second->refCount(), 1);
    // Replacing the information releases the previous object; removing the body releases the
    // current one.
    catalog.setBodyInfo("Earth", second.get());
    EXPECT_EQ(first->refCount(), 1);
    catalog.removeBody("Earth");
    EXPECT_EQ(catalog.findInfo("Earth"), nullptr);
    EXPECT_EQ(second->refCount(), 1);
}

TEST(UniverseCatalog, DescriptionsByClassGivenOrGuessed)
{
    const CountedPtr<Body> sun = makeBody("Sun", 696000.0);
    const CountedPtr<Body> earth = makeBody("Earth", 6378.0, sun.get());
    // Class Other is guessed just like missing information. Size and centre steer the guess:
    // radius 0.01 around Earth is a spacecraft, radius 1 a moon.
    struct Case {
        CountedPtr<Body> body;
        CountedPtr<BodyInfo> info; // null: no information
        const char* description;
    } cases[] = {
        { makeBody("Point", -1.0), nullptr, "Reference Point" },
        { makeBody("Probe", 0.01, earth.get()), nullptr, "Spacecraft" },
        { sun, nullptr, "Star" },
        { makeBody("Moon", 1737.0, earth.get()), infoOfClass(BodyClass::Satellite), "Moon of Earth" },
        { makeBody("Moon", 1737.0, earth.get()), infoOfClass(BodyClass::Other), "Moon of Earth" },
        { makeBody("Pebble", 1.0, earth.get()), nullptr, "Moon of Earth" },
        { makeBody("Moon", 1737.0), infoOfClass(BodyClass::Satellite), "Moon" },
        { makeBody("Jupiter", 71492.0, sun.get()), nullptr, "Planet (gas giant)" },
        { makeBody("Mars", 3396.0), nullptr, "Planet (terrestrial)" },
        { makeBody("Tiny", 1000.0), infoOfClass(BodyClass::Planet), "" },
        { makeBody("Ceres", 470.0, sun.get()), nullptr, "Dwarf Planet" },
        { makeBody("Vesta", 262.0), nullptr, "Asteroid" },
        { makeBody("Vesta", 262.0), infoOfClass(BodyClass::Asteroid, "Second largest"), "Second largest" },
        { makeBody("Camera", 0.001, earth.get()), infoOfClass(BodyClass::Sensor), "Sensor of Earth" },
        { makeBody("Camera", 0.001), infoOfClass(BodyClass::Sensor), "Sensor" },
        { makeBody("Swath", 10.0, earth.get()), infoOfClass(BodyClass::Observation), "Observation of Earth" },
        { makeBody("Swath", 10.0), infoOfClass(BodyClass::Observation), "Observation" },
        { makeBody("Pluto", 1188.0), infoOfClass(BodyClass::DwarfPlanet), "Dwarf Planet" },
        { makeBody("Odd", 5.0), infoOfClass(static_cast<BodyClass>(12)), "Unknown object type" },
    };
    for (const Case& c : cases) {
        UniverseCatalog catalog;
        // Only the described body is registered, so the "Earth" in "Moon of Earth" has to come
        // from the arc's centre, not from a catalog lookup.
        catalog.addBody(QString::fromStdString(c.body->name()), c.body.get(), c.info.get());
        EXPECT_EQ(catalog.describe(c.body.get()).toStdString(), c.description) << c.body->name();
    }
    // Small size outweighs both a centre at the Sun and the name "Sun", and missing geometry
    // outweighs the name too. The temporary body lives until the full expression ends, so get()
    // stays valid during the call.
    EXPECT_EQ(guessBodyClass(makeBody("Dot", 0.5, sun.get()).get()), BodyClass::Spacecraft);
    EXPECT_EQ(guessBodyClass(makeBody("Sun", 0.5).get()), BodyClass::Spacecraft);
    EXPECT_EQ(guessBodyClass(makeBody("Sun", -1.0).get()), BodyClass::ReferencePoint);
}

} // namespace
