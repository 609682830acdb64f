/*
 * Parses a short ssc object, runs translateSscObject on it and compares the rewritten map with the
 * catalog item expected. translate() does the first two steps and hands back the result code with
 * the map, which is changed in place: new keys are added, many of the old ones are removed, and
 * properties without a translation stay. The tests take orbits and centres first, then rotations
 * and frames, then geometry, and last the inputs that are refused or left as they are. Quaternions
 * are compared as lists in the order w, x, y, z.
 */
#include "app/catalog/ssc_translation.h"

#include "app/catalog/ssc_parser.h"

#include <QBuffer>
#include <QByteArray>
#include <QVariantList>
#include <QVariantMap>

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The cosine and sine of 45°, so the quaternion (kHalfRoot, ±kHalfRoot, 0, 0) is a turn of ±90°
// about x.
const double kHalfRoot = std::sqrt(0.5);
constexpr double kDegree = M_PI / 180.0;

// The object of an ssc text as the parser gives it.
QVariantMap sscObject(const char* text)
{
    QByteArray bytes(text);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    SscParser parser(&buffer);
    const QVariant object = parser.readObject();
    // EXPECT and not ASSERT, which would need a function returning void. On a failed parse the
    // caller gets an empty map and the test goes on.
    EXPECT_EQ(object.type(), QVariant::Map) << text << ": " << parser.errorMessage().toStdString();
    return object.toMap();
}

// The result code and the object after translation, with both its new keys and whatever was left
// in place.
struct Translated {
    int result = -1;
    QVariantMap item;
};

Translated translate(const char* text)
{
    Translated translated;
    translated.item = sscObject(text);
    // The argument is read and rewritten, so the parsed original is gone afterwards.
    translated.result = translateSscObject(translated.item);
    return translated;
}

QVariantMap map(const QVariant& value)
{
    return value.toMap();
}

void expectList(const QVariant& value, const std::vector<double>& expected, const std::string& what)
{
    const QVariantList list = value.toList();
    // Ends this helper and not the test that called it, but keeps the loop from reading past the
    // end of expected.
    ASSERT_EQ(list.size(), int(expected.size())) << what;
    for (int i = 0; i < list.size(); ++i) {
        // The tolerance is a few rounding errors of a double near 1, enough for products of
        // quaternions and no more.
        EXPECT_NEAR(list[i].toDouble(), expected[std::size_t(i)], 1e-15) << what << " [" << i << "]";
    }
}

TEST(SscTranslation, BodiesBecomeCatalogItems)
{
    // A body whose parent is itself below Sol: its orbit is read in kilometres and days. The same
    // numbers are used for a child of Sol further down, so the units alone differ.
    const Translated moon = translate("\"Moon\" \"Sol/Earth\" { EllipticalOrbit { SemiMajorAxis 384000 Period 27.5 "
                                      "Eccentricity 0.05 } Radius 1737 Class \"moon\" Visible false Texture "
                                      "\"moon.jpg\" OrbitColor [ 1 0 0 ] TrajectoryPlotFade 0.5 }");
    ASSERT_EQ(moon.result, SscTranslated);
    const QVariantMap& item = moon.item;
    EXPECT_EQ(item.value("name"), QVariant("Moon"));
    EXPECT_FALSE(item.contains("_name"));
    // The path is cut to its last name for a body the translation knows.
    EXPECT_EQ(item.value("center"), QVariant("Earth"));
    EXPECT_EQ(item.value("class"), QVariant("moon"));
    EXPECT_EQ(item.value("visible"), QVariant(false));
    EXPECT_FALSE(item.contains("Class") || item.contains("Visible") || item.contains("Radius"));
    EXPECT_EQ(item.value("Texture"), QVariant("moon.jpg")) << "untranslated properties stay";
    EXPECT_EQ(item.value("_parent"), QVariant("Sol/Earth"));
    EXPECT_FALSE(item.contains("type"));
    const QVariantMap trajectory = map(item.value("trajectory"));
    EXPECT_EQ(trajectory.value("type"), QVariant("Keplerian"));
    // The number is not converted; it becomes text with its unit attached.
    EXPECT_EQ(trajectory.value("semiMajorAxis"), QVariant("384000km"));
    EXPECT_EQ(trajectory.value("period"), QVariant("27.5d"));
    EXPECT_EQ(trajectory.value("eccentricity").toDouble(), 0.05);
    EXPECT_FALSE(item.contains("EllipticalOrbit"));
    const QVariantMap geometry = map(item.value("geometry"));
    EXPECT_EQ(geometry.value("type"), QVariant("Globe"));
    EXPECT_EQ(geometry.value("radius").toInt(), 1737);
    const QVariantMap plot = map(item.value("trajectoryPlot"));
    // Color and fade come from two separate properties, OrbitColor and TrajectoryPlotFade, and are
    // gathered in one map.
    EXPECT_EQ(plot.value("color").toList().size(), 3);
    EXPECT_EQ(plot.value("fade").toDouble(), 0.5);
    // OrbitColor stays after it was copied, unlike Class, Visible and Radius, which are removed.
    EXPECT_TRUE(item.contains("OrbitColor"));

    const Translated planet = translate("\"Zephyr\" \"Sol\" { EllipticalOrbit { SemiMajorAxis 384000 Period 27.5 } }");
    ASSERT_EQ(planet.result, SscTranslated);
    EXPECT_EQ(planet.item.value("center"), QVariant("Sun"));
    // A direct child of Sol: the same 384000 and 27.5 now mean astronomical units and years.
    EXPECT_EQ(map(planet.item.value("trajectory")).value("semiMajorAxis"), QVariant("384000au"));
    EXPECT_EQ(map(planet.item.value("trajectory")).value("period"), QVariant("27.5y"));
    // Without a Radius no value is made up; the key is missing or holds an invalid variant.
    EXPECT_FALSE(map(planet.item.value("geometry")).value("radius").isValid());

    const Translated zephyrMoon = translate("\"Z1\" \"Sol/Zephyr\" { FixedPosition [ 1 2 3 ] }");
    // Zephyr is not among the known names, so the full path is kept as the centre, where Sol/Earth
    // became Earth.
    EXPECT_EQ(zephyrMoon.item.value("center"), QVariant("Sol/Zephyr"));
    EXPECT_EQ(map(zephyrMoon.item.value("trajectory")).value("type"), QVariant("FixedPoint"));

    const Translated custom = translate(
        "\"X\" \"Sol\" { EllipticalOrbit { SemiMajorAxis 1 Period 1 } CustomOrbit \"vsop87-earth\" }");
    // With both orbits present CustomOrbit wins, and the elliptical one is removed with it.
    EXPECT_EQ(map(custom.item.value("trajectory")),
        QVariantMap({ { "type", "Builtin" }, { "name", "vsop87-earth" } }));
    EXPECT_FALSE(custom.item.contains("CustomOrbit") || custom.item.contains("EllipticalOrbit"));
}

TEST(SscTranslation, RotationsAndFrames)
{
    const Translated fixed = translate("\"X\" \"Sol\" { FixedPosition [ 0 0 0 ] FixedRotation { Inclination 5 } "
                                       "OrbitFrame { EquatorJ2000 { } } }");
    // Whole maps are compared, so a key too many fails as well. FixedRotation had no meridian
    // angle, and the translation fills in 180; the one given to the uniform rotation below passes
    // through as 3.5.
    EXPECT_EQ(map(fixed.item.value("rotationModel")),
        QVariantMap({ { "type", "Fixed" }, { "inclination", 5 }, { "meridianAngle", 180.0 } }));
    EXPECT_FALSE(fixed.item.contains("FixedRotation"));
    EXPECT_EQ(fixed.item.value("trajectoryFrame"), QVariant("EquatorJ2000"));
    EXPECT_FALSE(fixed.item.contains("OrbitFrame"));

    const Translated uniform = translate("\"X\" \"Sol\" { FixedPosition [ 0 0 0 ] UniformRotation { Period 10 "
                                         "MeridianAngle 3.5 Epoch \"2000-01-01\" } }");
    EXPECT_EQ(map(uniform.item.value("rotationModel")),
        QVariantMap({ { "type", "Uniform" }, { "period", 10 }, { "meridianAngle", 3.5 }, { "epoch", "2000-01-01" } }));

    const Translated empty = translate("\"X\" \"Sol\" { FixedPosition [ 0 0 0 ] FixedQuaternion [ ] }");
    // An empty list still makes a fixed rotation, but without a quaternion key.
    EXPECT_EQ(map(empty.item.value("rotationModel")), QVariantMap({ { "type", "Fixed" } }));

    // 30° about z, turned as the mesh axes are: xRotation(+90°) · q* · xRotation(−90°).
    const Translated turned
        = translate("\"X\" \"Sol\" { FixedPosition [ 0 0 0 ] FixedQuaternion [ 0.9659258262890683 0 0 "
                    "0.25881904510252074 ] }");
    const Eigen::Quaterniond q(Eigen::AngleAxisd(30.0 * kDegree, Eigen::Vector3d::UnitZ()));
    // The conjugate is −30° about z, and the quarter turn about x carries that axis from −z to +y,
    // so the result is +30° about y: roughly (0.966, 0, 0.259, 0).
    const Eigen::Quaterniond expected = Eigen::Quaterniond(Eigen::AngleAxisd(90.0 * kDegree, Eigen::Vector3d::UnitX()))
        * q.conjugate() * Eigen::Quaterniond(Eigen::AngleAxisd(-90.0 * kDegree, Eigen::Vector3d::UnitX()));
    // Spelled out component by component because Eigen's coeffs() has the order x, y, z, w, while
    // the catalog list starts with w.
    expectList(map(turned.item.value("rotationModel")).value("quaternion"),
        { expected.w(), expected.x(), expected.y(), expected.z() }, "30° about z");

    // A zero quaternion is no rotation: the identity, not NaN.
    const Translated zero = translate("\"X\" \"Sol\" { FixedPosition [ 0 0 0 ] FixedQuaternion [ 0 0 0 0 ] }");
    expectList(map(zero.item.value("rotationModel")).value("quaternion"), { 1, 0, 0, 0 }, "zero quaternion");
    // The components are finite but their squares overflow, so the length is infinite and dividing
    // by it would not give a unit quaternion. This falls back to the identity too.
    EXPECT_EQ(parseQuaternion(QVariantList({ 1e308, 1e308, 0, 0 })).coeffs(), Eigen::Quaterniond::Identity().coeffs());

    const Translated twoVector = translate(
        "\"X\" \"Sol\" { FixedPosition [ 0 0 0 ] BodyFrame { TwoVector { Center \"Sol/Earth\" "
        "Primary { Axis \"x\" RelativePosition { Target \"Sol\" } } "
        "Secondary { Axis \"y\" RelativeVelocity { Target \"Sol/Earth/Moon\" Observer \"Sol/Mars\" } } } } }");
    ASSERT_EQ(twoVector.result, SscTranslated);
    const QVariantMap frame = map(twoVector.item.value("bodyFrame"));
    EXPECT_EQ(frame.value("type"), QVariant("TwoVector"));
    EXPECT_EQ(frame.value("primaryAxis"), QVariant("x"));
    EXPECT_EQ(frame.value("secondaryAxis"), QVariant("y"));
    // Primary names no observer, so the frame's Center, Earth, takes that place. Secondary names
    // Mars, which goes before the Center.
    EXPECT_EQ(map(frame.value("primary")),
        QVariantMap({ { "type", "RelativePosition" }, { "target", "Sun" }, { "observer", "Earth" } }));
    EXPECT_EQ(map(frame.value("secondary")),
        QVariantMap({ { "type", "RelativeVelocity" }, { "target", "Moon" }, { "observer", "Mars" } }));
    EXPECT_FALSE(twoVector.item.contains("BodyFrame"));

    const Translated bodyFixed
        = translate("\"X\" \"Sol\" { FixedPosition [ 0 0 0 ] BodyFrame { BodyFixed { Center \"Sol/Earth\" } } }");
    // Here the body keeps its full path, unlike the targets and observers of the two-vector frame.
    EXPECT_EQ(map(bodyFixed.item.value("bodyFrame")),
        QVariantMap({ { "type", "BodyFixed" }, { "compatibility", "dunmerra" }, { "body", "Sol/Earth" } }));
}

TEST(SscTranslation, MeshAndSensorGeometry)
{
    const Translated mesh = translate("\"X\" \"Sol\" { FixedPosition [ 0 0 0 ] Mesh \"probe.obj\" MeshScale 2 }");
    const QVariantMap geometry = map(mesh.item.value("geometry"));
    EXPECT_EQ(geometry.value("type"), QVariant("Mesh"));
    EXPECT_EQ(geometry.value("source"), QVariant("probe.obj"));
    EXPECT_EQ(geometry.value("scale").toDouble(), 2.0);
    // A mesh without a rotation of its own still gets +90° about x, the turn from the ssc mesh
    // axes to those of the catalog.
    expectList(geometry.value("meshRotation"), { kHalfRoot, kHalfRoot, 0, 0 }, "meshRotation");
    expectList(geometry.value("meshOffset"), { 0, 0, 0 }, "meshOffset");
    EXPECT_FALSE(mesh.item.contains("Mesh") || mesh.item.contains("MeshScale"));

    const Translated centered
        = translate("\"X\" \"Sol\" { FixedPosition [ 0 0 0 ] Mesh \"probe.obj\" MeshCenter [ 1 2 3 ] }");
    // The same +90° about x takes (x, y, z) to (x, −z, y), so the centre (1, 2, 3) becomes the
    // offset (1, −3, 2).
    expectList(map(centered.item.value("geometry")).value("meshOffset"), { 1, -3, 2 }, "MeshCenter");

    const Translated sensor = translate("\"X\" \"Sol\" { FixedPosition [ 0 0 0 ] Sensor { HorizontalFOV 5 "
                                        "VerticalFOV 2.5 Target \"Sol/Earth\" Range 1000 } }");
    const QVariantMap frustum = map(sensor.item.value("geometry"));
    EXPECT_EQ(frustum.value("type"), QVariant("Sensor"));
    // The ssc values count as half angles and are doubled: 5 becomes 10, and 2.5 becomes 5.
    EXPECT_EQ(frustum.value("horizontalFov").toDouble(), 10.0);
    EXPECT_EQ(frustum.value("verticalFov").toDouble(), 5.0);
    EXPECT_EQ(frustum.value("target"), QVariant("Earth"));
    EXPECT_EQ(frustum.value("range").toInt(), 1000);
    // A quarter turn about x again, but by −90°, opposite to the one for meshes.
    expectList(frustum.value("orientation"), { kHalfRoot, -kHalfRoot, 0, 0 }, "sensor orientation");

    const Translated semiAxes = translate("\"X\" \"Sol\" { FixedPosition [ 0 0 0 ] SemiAxes [ 3 2 1 ] Radius 3 }");
    // SemiAxes goes before Radius when both are given, and no radius is left beside the radii.
    EXPECT_EQ(map(semiAxes.item.value("geometry")).value("radii").toList().size(), 3);
    EXPECT_FALSE(map(semiAxes.item.value("geometry")).contains("radius"));
}

// Result codes for objects that lack something or are of another kind. An orbit needs numbers for
// both its axis and its period, and a frame needs a table: the bare string EquatorJ2000 fails
// where the form with braces was accepted above.
TEST(SscTranslation, ResultsOfObjectsThatAreNotTranslated)
{
    struct Case {
        const char* input;
        int result;
    };
    // The order matters: the case at index 4 is used again at the end of the test, so new cases
    // belong after it.
    const Case cases[] = {
        { "\"X\" \"Sol\" { Radius 1 }", SscNoOrbit },
        { "\"X\" \"Sol\" { EllipticalOrbit { Period 1 } }", SscBadEllipticalOrbit },
        { "\"X\" \"Sol\" { EllipticalOrbit { SemiMajorAxis \"far\" Period 1 } }", SscBadEllipticalOrbit },
        { "\"X\" \"Sol\" { EllipticalOrbit { SemiMajorAxis 1 } }", SscBadEllipticalOrbit },
        { "\"X\" \"Sol\" { FixedPosition [ 0 0 0 ] OrbitFrame \"EquatorJ2000\" }", SscBadFrame },
        { "\"X\" \"Sol\" { FixedPosition [ 0 0 0 ] BodyFrame { BodyFixed 3 } }", SscBadFrame },
        { "Location \"Crater\" \"Sol/Earth/Moon\" { Size 10 }", SscTranslated },
        { "AltSurface \"Limit\" \"Sol/Earth\" { }", SscTranslated },
    };
    for (const Case& c : cases) {
        const Translated translated = translate(c.input);
        EXPECT_EQ(translated.result, c.result) << c.input;
        // A refused orbit must not leave a half-made trajectory behind in the item.
        EXPECT_FALSE(translated.item.contains("trajectory") && c.result == SscBadEllipticalOrbit) << c.input;
    }
    // Not translated at all: untouched.
    QVariantMap location = sscObject("Location \"Crater\" \"Sol/Earth/Moon\" { Size 10 }");
    const QVariantMap before = location;
    translateSscObject(location);
    // SscTranslated is also the result for a Location, so the code alone does not show that the
    // map was rewritten.
    EXPECT_EQ(location, before);
    QVariantMap unknown = before;
    // Set by hand because the parser reports an unknown object type as an error, and such an
    // object would not get this far.
    unknown.insert("_type", "Galaxy");
    EXPECT_EQ(translateSscObject(unknown), SscUnknownKind);
    // A bad frame stops the translation before the name is moved.
    const Translated badFrame = translate(cases[4].input);
    EXPECT_FALSE(badFrame.item.contains("name"));
}

} // namespace
