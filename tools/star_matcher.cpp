/*
 * Resolves Hipparcos numbers to Tycho-2 stars and list coordinates to Hipparcos numbers. read()
 * has to succeed first: it loads the catalogue and fills two hashes from the position list, one
 * keyed by number and one by rounded coordinates. match() asks the catalogue and falls back on the
 * first hash with a scan over the stars, while hipparcosAt() uses only the second.
 */
#include "tools/star_matcher.h"
#include "common/constants.h"
#include "tools/tool_support.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// Tycho-2 and Hipparcos positions of one star agree to well under this.
constexpr double matchRadiusDegrees = 0.02;

double separationDegrees(double ra1, double dec1, double ra2, double dec2)
{
    const double toRadians = kRadiansPerDegree;
    const double cosine = std::sin(dec1 * toRadians) * std::sin(dec2 * toRadians)
        + std::cos(dec1 * toRadians) * std::cos(dec2 * toRadians) * std::cos((ra1 - ra2) * toRadians);
    // Rounding can push the cosine of nearly coincident points just past 1, where acos gives NaN
    // and the radius test in match() would fail.
    return std::acos(std::max(-1.0, std::min(1.0, cosine))) / toRadians;
}

} // namespace

qint64 StarMatcher::positionKey(double longitude, double latitude)
{
    // The list writes coordinates with four decimals.
    return qint64(std::llround(longitude * 1e4)) * 10000000 + qint64(std::llround(latitude * 1e4));
}

bool StarMatcher::read(const QString& tycho2Directory, const QString& hipparcosPositionsPath)
{
    if (!m_catalog.readDirectory(tycho2Directory)) {
        m_error = m_catalog.error();
        return false;
    }
    QJsonObject list;
    if (!readJsonObject(hipparcosPositionsPath, list, m_error))
        return false;
    for (const QJsonValue& feature : list.value(QStringLiteral("features")).toArray()) {
        const QJsonObject object = feature.toObject();
        const QJsonArray point
            = object.value(QStringLiteral("geometry")).toObject().value(QStringLiteral("coordinates")).toArray();
        const int hipparcos = object.value(QStringLiteral("id")).toInt();
        // A missing or non-numeric id reads as 0, so such features are dropped here along with
        // those lacking two numeric coordinates.
        if (hipparcos <= 0 || point.size() < 2 || !point[0].isDouble() || !point[1].isDouble())
            continue;
        const double longitude = point[0].toDouble();
        const double latitude = point[1].toDouble();
        if (std::abs(longitude) > 360.0 || std::abs(latitude) > 90.0)
            continue;
        // The position is stored with a right ascension from 0 up, -78.7 becoming 281.3, but the
        // key below keeps the list's own longitude. Callers of hipparcosAt() must therefore pass
        // -78.7.
        m_positions.insert(hipparcos, { longitude < 0.0 ? longitude + 360.0 : longitude, latitude });
        m_hipparcosAt.insert(positionKey(longitude, latitude), hipparcos);
    }
    return true;
}

const Tycho2Star* StarMatcher::match(int hipparcos) const
{
    if (const Tycho2Star* star = m_catalog.findHipparcos(hipparcos))
        return star;
    const auto position = m_positions.constFind(hipparcos);
    if (position == m_positions.constEnd())
        return nullptr;
    const double ra = position->first, dec = position->second;
    const Tycho2Star* brightest = nullptr;
    for (const Tycho2Star& star : m_catalog.stars()) {
        // The separation is at least the difference in declination, so this cheap test loses no
        // match and spares the trigonometry for most stars.
        if (std::abs(star.declination - dec) > matchRadiusDegrees)
            continue;
        // Of equally bright stars, the first in catalogue order is kept.
        if (separationDegrees(ra, dec, star.rightAscension, star.declination) <= matchRadiusDegrees
            && (!brightest || star.magnitude < brightest->magnitude))
            brightest = &star;
    }
    return brightest;
}

int StarMatcher::hipparcosAt(double longitude, double latitude) const
{
    // value() yields 0 for an unknown key, which cannot be confused with a star because read()
    // stores only positive numbers.
    return m_hipparcosAt.value(positionKey(longitude, latitude));
}
