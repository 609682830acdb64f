#pragma once

#include <QChar>

#include <Eigen/Core>

namespace tavril {
class Entity;
}

// Latitude and longitude as the overlay shows them: degrees, never negative,
// with their hemisphere letters.
struct PlanetographicCoordinates {
    double latitude = 0.0;
    double longitude = 0.0;
    QChar northSouth = QLatin1Char('N');
    QChar eastWest = QLatin1Char('E');
};

// The place under a point given in the body's fixed axes (km): from the
// nearest point of the body's ellipsoid when it has one, else from the
// direction of the point (the centre itself gives 0° N, 0° E). Earth and
// the Moon count longitudes east and west up to 180°, Mars east from 0 to
// 360°, every other body west from 0 to 360°.
PlanetographicCoordinates planetographicCoordinates(const Eigen::Vector3d& point, const tavril::Entity& body);
