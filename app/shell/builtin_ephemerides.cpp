/*
 * Fills a catalog loader with trajectories under fixed names and adds one rotation model.
 * Positions from the planetary ephemeris are recombined as weighted sums before they are
 * registered, while the orbits of the satellite theories go in as they are created. The planetary
 * part depends on the file loading; the rest does not. The tables pair each name with the index
 * its source uses, so a name and its index have to change together.
 */
#include "app/shell/builtin_ephemerides.h"

#include "app/catalog/catalog_loader.h"
#include "app/ephemeris/gust86_orbit.h"
#include "app/ephemeris/iau_lunar_rotation_model.h"
#include "app/ephemeris/l1_orbit.h"
#include "app/ephemeris/linear_combination_trajectory.h"
#include "app/ephemeris/mars_sat_orbit.h"
#include "app/ephemeris/planetary_ephemeris.h"
#include "app/ephemeris/tass17_orbit.h"

using tavril::CountedPtr;
using tavril::makeCounted;
using tavril::Trajectory;

namespace {

// Indices of the planetary ephemeris.
constexpr int kEarthMoonBarycenter = 2;
constexpr int kMoon = 9;
constexpr int kSun = 10;

// Subtracts the Sun's trajectory from the body's with weights 1 and -1, so the origin both share
// in the ephemeris cancels out.
CountedPtr<Trajectory> heliocentric(const PlanetaryEphemeris& ephemeris, int index)
{
    const CountedPtr<Trajectory> body(ephemeris.trajectory(index));
    auto trajectory = makeCounted<LinearCombinationTrajectory>(
        body, 1.0, CountedPtr<Trajectory>(ephemeris.trajectory(kSun)), -1.0);
    // The period is copied from the body's own trajectory; the Sun's term has no part in it.
    trajectory->setPeriod(body->period());
    return trajectory;
}

void registerPlanets(CatalogLoader* loader, const PlanetaryEphemeris& ephemeris)
{
    loader->addBuiltinTrajectory(QStringLiteral("Sun"), ephemeris.trajectory(kSun));
    loader->addBuiltinTrajectory(QStringLiteral("Moon"), ephemeris.trajectory(kMoon));
    const CountedPtr<Trajectory> earthMoonBarycenter = heliocentric(ephemeris, kEarthMoonBarycenter);
    loader->addBuiltinTrajectory(QStringLiteral("EMB"), earthMoonBarycenter.get());
    const struct {
        const char* name;
        int index;
    } planets[] = { { "Mercury", 0 }, { "Venus", 1 }, { "Mars", 3 }, { "Jupiter", 4 }, { "Saturn", 5 },
        { "Uranus", 6 }, { "Neptune", 7 }, { "Pluto", 8 } };
    for (const auto& planet : planets) {
        // The temporary pointer keeps the new trajectory alive only until the call returns.
        loader->addBuiltinTrajectory(QLatin1String(planet.name), heliocentric(ephemeris, planet.index).get());
    }
    // The barycentre lies 1 / (1 + ratio) of the way from the Earth to the Moon, so taking that
    // share of the geocentric Moon vector away leaves the Earth. With a mass ratio of about 81.3
    // the weight is -1/82.3, or -0.01215: some 4,670 km for a Moon 384,400 km away.
    auto earth = makeCounted<LinearCombinationTrajectory>(earthMoonBarycenter, 1.0,
        CountedPtr<Trajectory>(ephemeris.trajectory(kMoon)), -1.0 / (1.0 + ephemeris.earthMoonMassRatio));
    earth->setPeriod(earthMoonBarycenter->period());
    loader->addBuiltinTrajectory(QStringLiteral("Earth"), earth.get());
}

} // namespace

void registerBuiltinEphemerides(CatalogLoader* loader, const QString& planetaryEphemerisFile)
{
    if (const std::unique_ptr<PlanetaryEphemeris> ephemeris = PlanetaryEphemeris::loadDe406(planetaryEphemerisFile)) {
        registerPlanets(loader, *ephemeris);
    }

    // The position in the array is the satellite index given to create, so reordering the names
    // would give a moon another one's orbit.
    const char* const marsMoons[] = { "Phobos", "Deimos" };
    for (int i = 0; i < 2; ++i) {
        loader->addBuiltinTrajectory(QLatin1String(marsMoons[i]), MarsSatOrbit::create(i).get());
    }
    const char* const jupiterMoons[] = { "Io", "Europa", "Ganymede", "Callisto" };
    for (int i = 0; i < 4; ++i) {
        loader->addBuiltinTrajectory(QLatin1String(jupiterMoons[i]), L1Orbit::create(i).get());
    }
    // TASS numbers Iapetus 6 and Hyperion 7.
    const struct {
        const char* name;
        int satellite;
    } saturnMoons[] = { { "Mimas", 0 }, { "Enceladus", 1 }, { "Tethys", 2 }, { "Dione", 3 }, { "Rhea", 4 },
        { "Titan", 5 }, { "Hyperion", 7 }, { "Iapetus", 6 } };
    for (const auto& moon : saturnMoons) {
        loader->addBuiltinTrajectory(QLatin1String(moon.name), TASS17Orbit::create(moon.satellite).get());
    }
    const char* const uranusMoons[] = { "Miranda", "Ariel", "Umbriel", "Titania", "Oberon" };
    for (int i = 0; i < 5; ++i) {
        loader->addBuiltinTrajectory(QLatin1String(uranusMoons[i]), Gust86Orbit::create(i).get());
    }

    const auto moonRotation = makeCounted<IAULunarRotationModel>();
    loader->addBuiltinRotationModel(QStringLiteral("IAU Moon"), moonRotation.get());
}
