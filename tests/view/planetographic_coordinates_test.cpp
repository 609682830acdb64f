/*
 * Turns known angles into points in space and checks that the latitude, longitude and hemisphere
 * letters computed for them match a table. Each point is built around a body at the origin, once
 * the table has said whether that body carries an ellipsoid. A last step covers the one point that
 * has no direction, the centre itself.
 */
#include "app/view/planetographic_coordinates.h"

#include "common/constants.h"
#include "tavril/scene/body.h"
#include "tests/support/ellipsoid_geometry.h"
#include "tests/support/scene_builders.h"

#include <gtest/gtest.h>

#include <cmath>

using tavril::CountedPtr;
using tavril::Entity;

namespace {

// The direction has unit length, so the result lies exactly the given distance from the origin.
// The z axis is the pole and longitude grows from +x toward +y: latitude 0, longitude 90 gives (0,
// distance, 0).
Eigen::Vector3d pointAt(double latitudeDegrees, double longitudeDegrees, double distance)
{
    const double lat = latitudeDegrees * kRadiansPerDegree;
    const double lon = longitudeDegrees * kRadiansPerDegree;
    return distance * Eigen::Vector3d(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
}

TEST(PlanetographicCoordinates, EachBodyCountsLongitudeItsOwnWay)
{
    struct Case {
        const char* body;
        bool ellipsoid;
        double latitude;
        double longitude;
        // A magnitude, with the sign moved into the letter: -10 becomes 10 S, and 0 counts as N.
        double expectedLatitude;
        char northSouth;
        // Mars counts east and Venus west through the full circle, so -90 becomes 270 E and 30
        // becomes 330 W. Earth takes the shorter way: -120 is 120 W.
        double expectedLongitude;
        char eastWest;
    };
    const Case cases[] = {
        { "Mars", true, 20.0, -90.0, 20.0, 'N', 270.0, 'E' },
        { "Mars", false, 0.0, 45.0, 0.0, 'N', 45.0, 'E' },
        { "Venus", true, 0.0, 30.0, 0.0, 'N', 330.0, 'W' },
        { "Venus", false, 5.0, -30.0, 5.0, 'N', 30.0, 'W' },
        { "Moon", false, 0.0, -30.0, 0.0, 'N', 30.0, 'W' },
        { "Earth", true, -10.0, 120.0, 10.0, 'S', 120.0, 'E' },
        { "Earth", false, -10.0, -120.0, 10.0, 'S', 120.0, 'W' },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // A sphere: its normal points along the direction of the point.
        const CountedPtr<Entity> body = c.ellipsoid
            ? CountedPtr<Entity>(testsupport::makeFixedBody(c.body, Eigen::Vector3d::Zero(),
                tavril::makeCounted<testsupport::EllipsoidGeometry>(Eigen::Vector3d::Constant(3000.0))))
            : testsupport::makeFixedEntity(c.body, Eigen::Vector3d::Zero());
        const PlanetographicCoordinates place = planetographicCoordinates(pointAt(c.latitude, c.longitude, 5000.0), *body);
        EXPECT_NEAR(place.latitude, c.expectedLatitude, 1e-9);
        EXPECT_NEAR(place.longitude, c.expectedLongitude, 1e-9);
        EXPECT_EQ(place.northSouth, QLatin1Char(c.northSouth));
        EXPECT_EQ(place.eastWest, QLatin1Char(c.eastWest));
    }

    // The centre of a body without an ellipsoid is 0° N, 0° E, not NaN.
    const CountedPtr<Entity> mars = testsupport::makeFixedEntity("Mars", Eigen::Vector3d::Zero());
    const PlanetographicCoordinates centre = planetographicCoordinates(Eigen::Vector3d::Zero(), *mars);
    EXPECT_EQ(centre.latitude, 0.0);
    EXPECT_EQ(centre.longitude, 0.0);
    EXPECT_EQ(centre.northSouth, QLatin1Char('N'));
    EXPECT_EQ(centre.eastWest, QLatin1Char('E'));
}

} // namespace
