/*
 * Checks which built-in trajectories and rotation model a catalog loader can hand out once the
 * built-in ephemerides are registered, and whether their positions are right. Two tests first
 * write a four-day planetary file into a scratch directory, then register it with a fresh loader
 * and look bodies up by name. One compares positions with those printed by the external swetest
 * program, the other asks for times beyond both ends of the file. The last test registers a path
 * where no file was written and expects the moons and the lunar rotation alone.
 */
#include "app/shell/builtin_ephemerides.h"

#include "app/catalog/catalog_loader.h"
#include "app/ephemeris/chebyshev_poly_trajectory.h"
#include "app/ephemeris/gust86_orbit.h"
#include "app/ephemeris/l1_orbit.h"
#include "app/ephemeris/mars_sat_orbit.h"
#include "app/ephemeris/tass17_orbit.h"
#include "common/constants.h"
#include "tavril/scene/rotation_model.h"
#include "tavril/scene/trajectory.h"
#include "tavril/scene/universe.h"
#include "tests/shell/startup_data.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/scratch_directory.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

using tavril::CountedPtr;
using tavril::Trajectory;

namespace {

constexpr double kAu = 149597870.7; // km

// Geometric position in ICRS axes from swetest, km; the centre is "-hel" or "-bary", or none for geocentric.
Eigen::Vector3d swetestPosition(const char* body, const char* centre, double jd)
{
    // The true-position, no-aberration and no-deflection switches leave out light time and
    // apparent shifts, so the result is comparable with a plain trajectory state. The x format
    // prints rectangular coordinates in au, and the header is suppressed so that three numbers are
    // the whole output.
    QStringList arguments { QStringLiteral("-bj%1").arg(jd, 0, 'f', 6), QStringLiteral("-p") + QLatin1String(body),
        QStringLiteral("-fx"), QStringLiteral("-eswe"), QStringLiteral("-j2000"), QStringLiteral("-icrs"),
        QStringLiteral("-true"), QStringLiteral("-noaberr"), QStringLiteral("-nodefl"), QStringLiteral("-ep"),
        QStringLiteral("-head") };
    if (centre) {
        arguments << QLatin1String(centre);
    }
    QProcess process;
    process.start(QStringLiteral("swetest"), arguments);
    // A failed run does not stop here: the position stays at zero, and the loop below is bounded
    // by the fields that did arrive.
    EXPECT_TRUE(process.waitForFinished()) << "swetest must be installed (scripts/setup.sh)";
    // Runs of spaces and the final newline are collapsed first; otherwise the split would yield
    // empty fields between the numbers.
    const QList<QByteArray> fields = process.readAllStandardOutput().simplified().split(' ');
    EXPECT_EQ(fields.size(), 3);
    Eigen::Vector3d p = Eigen::Vector3d::Zero();
    for (int i = 0; i < 3 && i < fields.size(); ++i) {
        p[i] = fields[i].toDouble() * kAu;
    }
    return p;
}

CountedPtr<Trajectory> builtinTrajectory(CatalogLoader& loader, const char* name)
{
    return loader.loadBuiltinTrajectory(CatalogObject(CatalogFamily::Trajectory,
        { { QStringLiteral("type"), QStringLiteral("Builtin") }, { QStringLiteral("name"), QLatin1String(name) } }));
}

// Gives -1 both when the loader returns no trajectory and when it returns one of another theory,
// so a match proves the theory as well as the index.
template <typename Theory>
int satelliteOf(CatalogLoader& loader, const char* name)
{
    const auto* theory = dynamic_cast<const Theory*>(builtinTrajectory(loader, name).get());
    return theory ? theory->satellite() : -1;
}

void expectMoonsAndLunarRotation(CatalogLoader& loader)
{
    EXPECT_EQ(satelliteOf<MarsSatOrbit>(loader, "Phobos"), 0);
    EXPECT_EQ(satelliteOf<MarsSatOrbit>(loader, "Deimos"), 1);
    EXPECT_EQ(satelliteOf<L1Orbit>(loader, "Io"), 0);
    EXPECT_EQ(satelliteOf<L1Orbit>(loader, "Callisto"), 3);
    EXPECT_EQ(satelliteOf<TASS17Orbit>(loader, "Mimas"), 0);
    EXPECT_EQ(satelliteOf<TASS17Orbit>(loader, "Titan"), 5);
    // Indices follow the theory's own numbering, not distance from Saturn: Hyperion is 7 although
    // it orbits inside Iapetus, which is 6.
    EXPECT_EQ(satelliteOf<TASS17Orbit>(loader, "Hyperion"), 7);
    EXPECT_EQ(satelliteOf<TASS17Orbit>(loader, "Iapetus"), 6);
    EXPECT_EQ(satelliteOf<Gust86Orbit>(loader, "Miranda"), 0);
    EXPECT_EQ(satelliteOf<Gust86Orbit>(loader, "Oberon"), 4);
    EXPECT_TRUE(loader.loadBuiltinRotationModel(CatalogObject(CatalogFamily::RotationModel,
        { { QStringLiteral("type"), QStringLiteral("Builtin") },
            { QStringLiteral("name"), QStringLiteral("IAU Moon") } })));
}

TEST(BuiltinEphemerides, PlanetsMatchSwetestWithinTheFitOfThePlanetaryFile)
{
    testsupport::ScratchDirectory scratch;
    const QString file = scratch.path(QStringLiteral("de406_1800-2100.dat"));
    const double startJd = 2460000.5; // 2023-02-24
    ASSERT_TRUE(startupdata::writePlanetaryEphemeris(file, startJd, startJd + 4.0));

    CatalogLoader loader(tavril::makeCounted<tavril::Universe>());
    registerBuiltinEphemerides(&loader, file);
    for (const char* name : { "Sun", "Moon", "EMB", "Mercury", "Venus", "Mars", "Jupiter", "Saturn", "Uranus",
             "Neptune", "Pluto", "Earth" }) {
        EXPECT_TRUE(builtinTrajectory(loader, name)) << name;
    }
    expectMoonsAndLunarRotation(loader);

    // The file's fit follows swetest to well under a kilometre for each body;
    // heliocentric positions take the difference of two fits.
    const struct {
        const char* name;
        const char* swetestBody;
        // Must be the centre that the built-in trajectory is relative to: the Sun for planets, the
        // barycentre for the Sun, the Earth (null) for the Moon.
        const char* centre;
        double tolerance; // km
    } bodies[] = {
        { "Earth", "C", "-hel", 2.0 },
        { "Mars", "4", "-hel", 2.0 },
        { "Jupiter", "5", "-hel", 2.0 },
        { "Sun", "0", "-bary", 1.0 },
        { "Moon", "1", nullptr, 0.05 },
    };
    // Both dates must lie inside the four days written above, since beyond them positions are
    // held.
    for (double jd : { startJd + 0.75, startJd + 2.3 }) {
        // Seconds from J2000: for JD 2460001.25 this is 8456.25 days, or 730620000 s.
        const double t = (jd - kJ2000JulianDate) * kSecondsPerDay;
        for (const auto& body : bodies) {
            const Eigen::Vector3d expected = swetestPosition(body.swetestBody, body.centre, jd);
            EXPECT_TRUE(testsupport::vectorsNear(
                builtinTrajectory(loader, body.name)->state(t).position, expected, body.tolerance))
                << body.name << " at JD " << jd;
        }
    }
}

// Past the planetary file every body from it stands at the file's end, the
// heliocentric planets and the Earth (sums of its bodies) too, and before it
// at its start; the moons' analytic theories go on.
TEST(BuiltinEphemerides, BodiesOfThePlanetaryFileAreHeldAtItsEnds)
{
    testsupport::ScratchDirectory scratch;
    const QString file = scratch.path(QStringLiteral("de406_1800-2100.dat"));
    const double startJd = 2460000.5;
    ASSERT_TRUE(startupdata::writePlanetaryEphemeris(file, startJd, startJd + 4.0));
    CatalogLoader loader(tavril::makeCounted<tavril::Universe>());
    registerBuiltinEphemerides(&loader, file);
    const auto* sun = dynamic_cast<const ChebyshevPolyTrajectory*>(builtinTrajectory(loader, "Sun").get());
    ASSERT_TRUE(sun);
    // The Sun's segment bounds serve as the file's bounds: every body in the loop below must be
    // held at exactly these two times.
    const double start = sun->segmentStart();
    const double end = sun->segmentEnd();
    EXPECT_EQ(start, (startJd - kJ2000JulianDate) * kSecondsPerDay);
    // The file may run past the four days asked for, so the end is read from the data instead of
    // computed.
    EXPECT_GE(end, start + 4.0 * kSecondsPerDay);

    for (const char* name : { "Sun", "Moon", "EMB", "Mercury", "Venus", "Earth", "Mars", "Jupiter", "Saturn",
             "Uranus", "Neptune", "Pluto" }) {
        SCOPED_TRACE(name);
        const CountedPtr<Trajectory> trajectory = builtinTrajectory(loader, name);
        ASSERT_TRUE(trajectory);
        // NaN means that the position is not held, as one day after the start lies inside the
        // data.
        EXPECT_TRUE(std::isnan(trajectory->heldTime(start + kSecondsPerDay)));
        EXPECT_EQ(trajectory->heldTime(end + 60.0 * kSecondsPerDay), end);
        EXPECT_EQ(trajectory->heldTime(start - 60.0 * kSecondsPerDay), start);
    }
    // One moon from each of the four theories, at a time when the planets are already held.
    for (const char* name : { "Phobos", "Io", "Titan", "Miranda" }) {
        EXPECT_TRUE(std::isnan(builtinTrajectory(loader, name)->heldTime(end + 60.0 * kSecondsPerDay))) << name;
    }
}

TEST(BuiltinEphemerides, WithoutThePlanetaryFileOnlyTheMoonsAndTheLunarRotation)
{
    testsupport::ScratchDirectory scratch;
    CatalogLoader loader(tavril::makeCounted<tavril::Universe>());
    // Nothing has been written to the scratch directory, so registration must cope with an absent
    // file and leave its bodies without a trajectory.
    registerBuiltinEphemerides(&loader, scratch.path(QStringLiteral("de406_1800-2100.dat")));
    for (const char* name : { "Sun", "Moon", "EMB", "Mercury", "Mars", "Pluto", "Earth" }) {
        EXPECT_FALSE(builtinTrajectory(loader, name)) << name;
    }
    expectMoonsAndLunarRotation(loader);
}

} // namespace
