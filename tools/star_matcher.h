#pragma once

#include "tools/tycho2_catalog.h"

#include <QHash>
#include <QString>

#include <utility>

// Finds the Tycho-2 star of a Hipparcos star: through the catalogue's
// Hipparcos column or, for the few Hipparcos stars that Tycho-2 lists without
// their number (some close doubles), as the brightest Tycho-2 star near the
// Hipparcos position. The positions come from d3-celestial's star list
// (GeoJSON points: longitude = right ascension in −180…180°, latitude = declination).
class StarMatcher {
public:
    // Reads the Tycho-2 files of a directory and the Hipparcos positions.
    bool read(const QString& tycho2Directory, const QString& hipparcosPositionsPath);

    const Tycho2Catalog& catalog() const { return m_catalog; }

    // The Tycho-2 star, or null when there is none.
    const Tycho2Star* match(int hipparcos) const;

    // The Hipparcos number of the star at exactly these GeoJSON coordinates, or 0.
    int hipparcosAt(double longitude, double latitude) const;

    const QString& error() const { return m_error; }

private:
    static qint64 positionKey(double longitude, double latitude);

    Tycho2Catalog m_catalog;
    QHash<int, std::pair<double, double>> m_positions;
    QHash<qint64, int> m_hipparcosAt;
    QString m_error;
};
