/*
 * Turns a point in body-fixed axes into display degrees in two steps: first a signed,
 * east-positive latitude and longitude in radians, then a rewrite that trades signs for hemisphere
 * letters, with the longitude's direction and range chosen by the body's name.
 */
#include "app/view/planetographic_coordinates.h"

#include "common/constants.h"
#include "tavril/scene/aligned_ellipsoid.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/geometry.h"

#include <cmath>

PlanetographicCoordinates planetographicCoordinates(const Eigen::Vector3d& point, const tavril::Entity& body)
{
    double latitude = 0.0;
    double longitude = 0.0;
    const tavril::Geometry* geometry = body.geometry();
    if (geometry && geometry->isEllipsoidal()) {
        const Eigen::Vector3d coordinates = geometry->ellipsoid().planetographicCoordinates(point);
        latitude = coordinates.x();
        longitude = coordinates.y();
    } else if (const double r = point.norm(); r > 0.0) {
        // z / r is the sine of the latitude; the r > 0 test above keeps the division defined.
        latitude = std::asin(point.z() / r);
        longitude = std::atan2(point.y() / r, point.x() / r);
    }

    PlanetographicCoordinates result;
    result.latitude = latitude * kDegreesPerRadian;
    result.longitude = longitude * kDegreesPerRadian;
    const std::string name = body.name();
    if (name == "Earth" || name == "Moon") {
        if (result.longitude < 0.0) {
            result.longitude = -result.longitude;
            result.eastWest = QLatin1Char('W');
        }
    } else if (name == "Mars") {
        if (result.longitude < 0.0) {
            result.longitude += 360.0;
        }
    } else {
        // Turns east-positive into west: -30 becomes 30° W, 30 becomes 330° W and 0 becomes 360°
        // W.
        result.longitude = result.longitude < 0.0 ? -result.longitude : 360.0 - result.longitude;
        result.eastWest = QLatin1Char('W');
    }
    if (result.latitude < 0.0) {
        result.latitude = -result.latitude;
        result.northSouth = QLatin1Char('S');
    }
    return result;
}
