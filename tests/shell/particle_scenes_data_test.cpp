// The particle scenes of the data directory's add-on catalogs, loaded into the
// program as the Add-ons tab loads them and unloaded again. Where each scene's
// particles lie on its body is worked out here from published orientations of
// the bodies (ERFA's Earth, the IAU's models of Io and Enceladus), not from the
// program's rotation models, at two instants 20 years apart.

#include "app/catalog/catalog_loader.h"
#include "app/catalog/universe_catalog.h"
#include "app/shell/loaded_catalog.h"
#include "app/shell/orrelis.h"
#include "common/constants.h"
#include "tavril/geometry/particle_emitter.h"
#include "tavril/geometry/particle_system_geometry.h"
#include "tavril/render/particle_renderer.h"
#include "tavril/render/texture_map.h"
#include "tavril/scene/aligned_ellipsoid.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/universe.h"
#include "tests/shell/program_run.h"
#include "tests/support/scratch_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <Eigen/Geometry>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

namespace {

using Eigen::Matrix3d;
using Eigen::Vector3d;

// ICRF axes to ITRS axes from ERFA's c2t06a (python3-erfa 2.0) at the TT
// instant, UT1 taken as UTC and no polar motion.
struct Instant {
    // In 2007 TT was 65.184 s ahead of UTC, so 04:46:55 UTC is 04:48:00 TT, which is 0.7 day after
    // the preceding noon and gives the fraction .7.
    double julianDateTt;
    // Multiplies a column vector in ICRF axes from the left to give ITRS coordinates; the values
    // below are filled in row by row.
    Matrix3d earth;
};

const std::vector<Instant>& instants()
{
    static const std::vector<Instant> list = [] {
        std::vector<Instant> result(2);
        result[0].julianDateTt = 2454159.7; // 2007-02-28 04:46:55 UTC, New Horizons at Io
        result[0].earth << -0.652511959659, -0.757778264804, 0.000493853944, //
            0.757778097246, -0.652512145052, -0.000505859168, //
            0.000705574779, 0.000044152545, 0.999999750107;
        result[1].julianDateTt = 2461389.875; // 2026-12-15 08:58:51 UTC
        result[1].earth << -0.783676196619, -0.621166064922, 0.002082940800, //
            0.621163956858, -0.783678964335, -0.001618505532, //
            0.002637717601, 0.000025463490, 0.999996520893;
        return result;
    }();
    return list;
}

double radians(double degrees)
{
    return degrees * kRadiansPerDegree;
}

// Body-fixed axes to ICRF axes from the IAU's pole and prime meridian (degrees).
Matrix3d iauOrientation(double rightAscension, double declination, double meridian)
{
    // The rightmost rotation acts first. The tilt about X takes the pole to (0, -cos dec, sin
    // dec), and the turn by right ascension + 90 then brings it to the longitude of the right
    // ascension. The meridian angle spins the body about its own pole and leaves the pole's
    // direction alone.
    return (Eigen::AngleAxisd(radians(rightAscension + 90.0), Vector3d::UnitZ())
        * Eigen::AngleAxisd(radians(90.0 - declination), Vector3d::UnitX())
        * Eigen::AngleAxisd(radians(meridian), Vector3d::UnitZ()))
        .toRotationMatrix();
}

// ICRF axes to the parent's body-fixed axes at the instant. Io and Enceladus
// by the IAU Working Group's 2009 report (Archinal et al. 2011, Table 2),
// with Io's periodic terms in Jupiter's satellite angles J3 and J4.
Matrix3d icrfToBodyFixed(const char* parent, const Instant& instant)
{
    // The IAU formulas take days from J2000 for the spin and Julian centuries for the slow terms.
    // The first instant gives d = 2614.7 and T = 0.0716.
    const double d = instant.julianDateTt - kJ2000JulianDate;
    const double T = d / 36525.0;
    // The parent is a plain char pointer; without the std::string the comparison would be of
    // addresses, not text.
    if (std::string(parent) == "Earth") {
        return instant.earth;
    }
    if (std::string(parent) == "Io") {
        const double j3 = radians(283.90 + 4850.7 * T);
        const double j4 = radians(355.80 + 1191.3 * T);
        // iauOrientation() goes from body to ICRF axes. The transpose of a rotation is its
        // inverse, which gives the direction this function promises.
        return iauOrientation(268.05 - 0.009 * T + 0.094 * std::sin(j3) + 0.024 * std::sin(j4),
            64.50 + 0.003 * T + 0.040 * std::cos(j3) + 0.011 * std::cos(j4),
            200.39 + 203.4889538 * d - 0.085 * std::sin(j3) - 0.022 * std::sin(j4))
            .transpose();
    }
    // Any parent other than Earth and Io ends up here with the elements of Enceladus, so a scene
    // on another body needs a branch of its own above.
    return iauOrientation(40.66 - 0.036 * T, 83.52 - 0.004 * T, 6.32 + 262.7318996 * d).transpose();
}

// A point of the scene on its parent: body-fixed position (km), planetocentric
// latitude and east longitude (degrees), height above the parent's globe
// along the radius (km), and the particle's speed (km/s) and colour.
struct Place {
    Vector3d fixed;
    double latitude;
    double eastLongitude;
    // Measured from the ellipsoid's surface in the same direction from the centre, not along the
    // surface normal. Small negative values mean a point just below the surface.
    double height;
    // Length of the velocity as the emitter gives it, without the motion that the parent's
    // rotation adds.
    double speed;
    // Red, green, blue, alpha; all zero for sources, which are drawn without a colour.
    Eigen::Vector4f color;
};

// Particles of one emitter, youngest first, and sources drawn from its generator.
struct EmitterSample {
    std::vector<Place> sources;
    // The order matters: checkTvashtar() takes the last three as the oldest and checkEnceladus()
    // the first ten as the youngest.
    std::vector<Place> live;
};

// Takes the place of a drawing renderer, so the test sees exactly the particles an emitter would
// hand over for display.
class CollectingRenderer : public tavril::ParticleRenderer {
public:
    void renderParticles(const tavril::Particle* particles, std::size_t count) override
    {
        // Appends copies, so repeated calls add up in order and the result does not depend on the
        // caller's buffer.
        collected.insert(collected.end(), particles, particles + count);
    }
    std::vector<tavril::Particle> collected;
};

// Result in degrees from 0 to 180. The vectors need not be unit length, since both arguments scale
// alike, and atan2 stays accurate for tiny angles, where an arc cosine would lose digits.
double angleBetween(const Vector3d& a, const Vector3d& b)
{
    return std::atan2(a.cross(b).norm(), a.dot(b)) * kDegreesPerRadian;
}

struct Scene {
    const char* file; // under data/addons
    const char* body;
    const char* parent;
    std::size_t emitters;
    // Called once per instant with one sample per emitter, in the order the geometry lists them.
    std::function<void(const std::vector<EmitterSample>&)> check;
};

// Aurora: the published north geomagnetic pole (IGRF-13, 2020), the oval at
// 65-72 degrees geomagnetic latitude, green oxygen light from 100 to 250 km
// and red above it.
void checkAurora(const std::vector<EmitterSample>& emitters)
{
    const Vector3d pole(std::cos(radians(80.7)) * std::cos(radians(-72.7)),
        std::cos(radians(80.7)) * std::sin(radians(-72.7)), std::sin(radians(80.7)));
    // Together with the pole this makes a right-angled frame for geomagnetic longitude. The second
    // axis works out as pole * (z . pole) - z, so it points away from the geographic north pole.
    const Vector3d east = Vector3d::UnitZ().cross(pole).normalized();
    const Vector3d towardSouthPole = east.cross(pole);
    double lowest = 90.0, highest = 0.0, top = 0.0;
    int green = 0, red = 0;
    std::vector<bool> sectors(12, false);
    for (std::size_t e = 0; e < emitters.size(); ++e) {
        for (const Place& source : emitters[e].sources) {
            const Vector3d u = source.fixed.normalized();
            const double magneticLatitude = std::asin(u.dot(pole)) * kDegreesPerRadian;
            // The limits widen the 65-72 degree band by 0.2 degrees at each side.
            EXPECT_GE(magneticLatitude, 64.8);
            EXPECT_LE(magneticLatitude, 72.2);
            lowest = std::min(lowest, magneticLatitude);
            highest = std::max(highest, magneticLatitude);
            EXPECT_NEAR(source.height, 100.0, 4.0);
            if (e == 0) {
                const double longitude = std::atan2(u.dot(east), u.dot(towardSouthPole));
                // Sorts longitudes from -pi to pi into twelve 30 degree sectors: 0 falls in sector
                // 6, and exactly pi would give 12, which the clamp brings back to 11. Only the
                // first emitter has to go all around the oval.
                sectors[std::size_t(std::clamp(int((longitude + kPi) / (2.0 * kPi) * 12.0), 0, 11))] = true;
            }
        }
        for (const Place& particle : emitters[e].live) {
            EXPECT_GE(particle.height, 95.0);
            EXPECT_LE(particle.height, 412.0);
            top = std::max(top, particle.height);
            // Between 190 and 310 km the colours may blend, so no colour is required there; the
            // height limits still apply.
            if (particle.height < 190.0) {
                EXPECT_GT(particle.color[1], particle.color[0]) << "green below 190 km, at " << particle.height;
                ++green;
            } else if (particle.height > 310.0) {
                EXPECT_GT(particle.color[0], particle.color[1]) << "red above 310 km, at " << particle.height;
                ++red;
            }
        }
    }
    // The curtain folds across the whole band and runs all around the oval.
    EXPECT_LT(lowest, 66.0);
    EXPECT_GT(highest, 71.0);
    EXPECT_EQ(std::count(sectors.begin(), sectors.end(), true), 12);
    EXPECT_GT(top, 385.0);
    // Both counts run over all emitters of one instant and make sure the colour checks above
    // really met particles.
    EXPECT_GT(green, 1000);
    EXPECT_GT(red, 1000);
}

// Tvashtar: the vent near 63 N, 124 W; the plume rises about 330 km and
// falls back around the vent.
void checkTvashtar(const std::vector<EmitterSample>& emitters)
{
    const Vector3d vent(std::cos(radians(63.0)) * std::cos(radians(-124.0)),
        std::cos(radians(63.0)) * std::sin(radians(-124.0)), std::sin(radians(63.0)));
    // Turns an angle at Io's centre into distance along the ground: the limit of 680 km is 680 /
    // 1821.49 = 0.373 radians, about 21.4 degrees.
    constexpr double ioRadius = 1821.49;
    double top = 0.0;
    for (const EmitterSample& emitter : emitters) {
        for (const Place& source : emitter.sources) {
            EXPECT_NEAR(source.latitude, 63.0, 0.25);
            // East longitudes come from atan2 as -180 to 180, so 124 W is -124 and the sign is
            // turned for the comparison.
            EXPECT_NEAR(-source.eastLongitude, 124.0, 0.25) << "west longitude";
            EXPECT_GE(source.height, 0.0);
            EXPECT_LE(source.height, 1.5);
        }
        for (const Place& particle : emitter.live) {
            EXPECT_GE(particle.height, -0.5);
            EXPECT_LE(particle.height, 336.0);
            EXPECT_LE(radians(angleBetween(particle.fixed, vent)) * ioRadius, 680.0);
            top = std::max(top, particle.height);
        }
        // The oldest particles are back on the ground, away from the vent.
        ASSERT_GE(emitter.live.size(), 3u);
        // The size check above also keeps the unsigned subtraction from wrapping around when fewer
        // than three particles are alive.
        for (std::size_t i = emitter.live.size() - 3; i < emitter.live.size(); ++i) {
            EXPECT_LT(emitter.live[i].height, 20.0);
            EXPECT_GT(radians(angleBetween(emitter.live[i].fixed, vent)) * ioRadius, 100.0);
        }
    }
    // The maximum is taken over all emitters, so one tall plume is enough; the others only have to
    // keep within the limits above.
    EXPECT_GT(top, 315.0);
}

// Enceladus: jets along four parallel fractures 35 km apart, poleward of
// 75 S, leaving at a few hundred metres per second and rising hundreds of
// kilometres.
void checkEnceladus(const std::vector<EmitterSample>& emitters)
{
    double top = 0.0;
    std::vector<Eigen::Vector2d> directions;
    std::vector<Eigen::Vector2d> centres;
    for (const EmitterSample& emitter : emitters) {
        // Works in the x-y plane of the body-fixed axes, looking along the pole. Poleward of 75
        // degrees this view shortens distances only slightly. The sample must have at least one
        // source for front().
        Eigen::Vector2d a = emitter.sources.front().fixed.head<2>(), b = a;
        for (const Place& source : emitter.sources) {
            EXPECT_LE(source.latitude, -75.0);
            EXPECT_GE(source.height, 0.0);
            EXPECT_LE(source.height, 1.0);
            // The source's two ends: the points farthest from the first and from each other.
            if ((source.fixed.head<2>() - a).norm() > (b - a).norm()) {
                b = source.fixed.head<2>();
            }
        }
        // For points along a line, the one farthest from any starting point is an end, and the one
        // farthest from that end is the other end. Hence two passes, with b settled before a is
        // moved.
        for (const Place& source : emitter.sources) {
            if ((source.fixed.head<2>() - b).norm() > (a - b).norm()) {
                a = source.fixed.head<2>();
            }
        }
        EXPECT_GT((b - a).norm(), 70.0) << "a fracture, not a point";
        directions.push_back((b - a).normalized());
        centres.push_back((a + b) / 2.0);
        // The youngest particles still move at nearly their launch speed, so they are the ones to
        // compare with 200 to 400 metres per second. The minimum keeps the index valid when fewer
        // than ten are alive.
        for (std::size_t i = 0; i < std::min<std::size_t>(10, emitter.live.size()); ++i) {
            EXPECT_GE(emitter.live[i].speed, 0.2);
            EXPECT_LE(emitter.live[i].speed, 0.4);
        }
        for (const Place& particle : emitter.live) {
            EXPECT_GE(particle.height, -0.5);
            EXPECT_LE(particle.height, 520.0);
            top = std::max(top, particle.height);
        }
    }
    EXPECT_GT(top, 300.0);
    ASSERT_EQ(directions.size(), 4u);
    // The first fracture's direction turned by 90 degrees in the plane; distances between the
    // fractures are measured along it.
    const Eigen::Vector2d across(-directions[0].y(), directions[0].x());
    std::vector<double> offsets;
    for (std::size_t i = 0; i < directions.size(); ++i) {
        // The two ends are found in no fixed order, so a direction may come out reversed; the
        // absolute value accepts both. Within 1 degree means a cosine above 0.99985.
        EXPECT_GT(std::abs(directions[i].dot(directions[0])), std::cos(radians(1.0))) << "parallel";
        offsets.push_back(centres[i].dot(across));
    }
    // Emitters need not be listed in the order the fractures lie on the ground. Once sorted,
    // neighbours differ by one spacing: -52.5, -17.5, 17.5, 52.5 would give 35 three times.
    std::sort(offsets.begin(), offsets.end());
    for (std::size_t i = 1; i < offsets.size(); ++i) {
        EXPECT_NEAR(offsets[i] - offsets[i - 1], 35.0, 1.0);
    }
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Scene.
// Failure output then shows the file name instead of the raw bytes of the struct.
void PrintTo(const Scene& scene, std::ostream* out)
{
    *out << scene.file;
}

const Scene kScenes[] = {
    { "aurora.json", "Aurora Borealis", "Earth", 2, checkAurora },
    { "tvashtar.json", "Tvashtar Paterae", "Io", 6, checkTvashtar },
    { "enceladus-jets.json", "Enceladus' Geysers", "Enceladus", 4, checkEnceladus },
};

QJsonObject fixedPoint(const Vector3d& position)
{
    return QJsonObject { { "type", "FixedPoint" },
        { "position", QJsonArray { position.x(), position.y(), position.z() } } };
}

// The default SPICE-driven solar system's Sun, Earth, Jupiter, Io, Saturn and
// Enceladus with their own rotation models and globes, held at fixed
// places, so that no ephemeris file is needed.
QByteArray parentsCatalog()
{
    QFile file(QStringLiteral(ORRELIS_DATA_DIR "/solarsys.json"));
    // The EXPECT form is used because ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray items = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("items")).toArray();
    // The chosen items follow the order of this table, not that of the source file, so Jupiter
    // comes before Io and Saturn before Enceladus.
    const struct {
        const char* name;
        Vector3d position;
    } kept[] = {
        { "Sun", Vector3d::Zero() },
        { "Earth", Vector3d(0.0, 1.496e8, 0.0) },
        { "Jupiter", Vector3d(7.78e8, 0.0, 0.0) },
        { "Io", Vector3d(421700.0, 0.0, 0.0) },
        { "Saturn", Vector3d(0.0, -1.43e9, 0.0) },
        { "Enceladus", Vector3d(0.0, 238000.0, 0.0) },
    };
    QJsonArray chosen;
    for (const auto& body : kept) {
        for (const QJsonValue& value : items) {
            QJsonObject item = value.toObject();
            if (item.value(QStringLiteral("name")).toString() != QLatin1String(body.name)) {
                continue;
            }
            // Replaces the trajectory already in the item and leaves keys not touched here, the
            // rotation model among them, as they are.
            item.insert(QStringLiteral("trajectory"), fixedPoint(body.position));
            // The frame belonged to the trajectory just replaced and must not be applied to the
            // fixed position.
            item.remove(QStringLiteral("trajectoryFrame"));
            const QJsonObject geometry = item.value(QStringLiteral("geometry")).toObject();
            // Only the size is carried over from the old geometry, so files it may name, such as
            // textures, need not be present in the scratch directory.
            QJsonObject globe { { "type", "Globe" } };
            for (const char* key : { "radius", "radii" }) {
                if (geometry.contains(QLatin1String(key))) {
                    globe.insert(QLatin1String(key), geometry.value(QLatin1String(key)));
                }
            }
            item.insert(QStringLiteral("geometry"), globe);
            chosen.append(item);
        }
    }
    // Catches a body that is no longer in the solar system file under the expected name.
    EXPECT_EQ(chosen.size(), 6);
    return QJsonDocument(QJsonObject { { "name", "Parents" }, { "version", "1.0" },
                             { "spiceKernels", QJsonArray { "kernels/iau_rotation_2009.tpc" } }, { "items", chosen } })
        .toJson();
}

class ParticleScenes : public ::testing::TestWithParam<Scene> {
};

} // namespace

// Builds a scratch data directory, loads one add-on into the running program, compares its sources
// and live particles with the independently computed body axes at both instants, then unloads it
// and looks for leftovers.
TEST_P(ParticleScenes, LoadOnTheirBodyWhereTheCatalogSaysAndUnloadCleanly)
{
    const Scene& scene = GetParam();
    testsupport::ScratchDirectory scratch;
    const QString program = programrun::makeSunEarthProgram(scratch);
    programrun::RecordingPrompts prompts;
    const QDir data(scratch.path(QStringLiteral("root/data")));
    data.mkpath(QStringLiteral("addons"));
    data.mkpath(QStringLiteral("kernels"));
    data.mkpath(QStringLiteral("textures"));
    // Written after makeSunEarthProgram() has set up the directory and before the program runs, so
    // that the start-up finds these parents.
    scratch.write(QStringLiteral("root/data/solarsys.json"), parentsCatalog());
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORRELIS_DATA_DIR "/kernels/iau_rotation_2009.tpc"),
        data.filePath(QStringLiteral("kernels/iau_rotation_2009.tpc"))));
    const QString catalogPath = data.filePath(QStringLiteral("addons/") + QLatin1String(scene.file));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORRELIS_DATA_DIR "/addons/") + QLatin1String(scene.file), catalogPath));
    const QString sprite = data.filePath(QStringLiteral("textures/particle.png"));
    // The pixels do not matter to the checks, which compare only the file a texture comes from.
    QImage white(4, 4, QImage::Format_ARGB32);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(sprite));

    // A failed ASSERT in here leaves just this function; the failure is recorded, and the status
    // and the prompts are still checked afterwards.
    const int status = programrun::runProgram(program, {}, [&](Orrelis& window) {
        tavril::Entity* parent = window.catalog()->find(QLatin1String(scene.parent), UniverseCatalog::ExactMatch);
        ASSERT_TRUE(parent);
        window.loadAddOn(catalogPath);
        // Converted to std::string so that a failure prints the logged messages in readable form.
        EXPECT_EQ(window.loader()->messageLog().toStdString(), "");
        // The counted pointer keeps the body alive past unloadAddOn(), which the reference count
        // at the end depends on.
        const tavril::CountedPtr<tavril::Entity> body(
            window.catalog()->find(QLatin1String(scene.body), UniverseCatalog::ExactMatch));
        ASSERT_TRUE(body);
        EXPECT_EQ(window.universe()->findEntity(scene.body), body.get());
        const auto* system = dynamic_cast<const tavril::ParticleSystemGeometry*>(body->geometry());
        ASSERT_TRUE(system);
        ASSERT_EQ(system->emitters().size(), scene.emitters);
        for (const auto& texture : system->textures()) {
            ASSERT_TRUE(texture);
            // Canonical paths resolve links and relative parts, so two spellings of the same file
            // compare equal.
            EXPECT_EQ(QFileInfo(QString::fromStdString(texture->name())).canonicalFilePath(),
                QFileInfo(sprite).canonicalFilePath());
        }

        const tavril::AlignedEllipsoid globe = parent->geometry()->ellipsoid();
        for (const Instant& instant : instants()) {
            SCOPED_TRACE(testing::Message() << "JD " << instant.julianDateTt << " TT");
            // The program's time is in seconds from J2000, while the reference orientation uses
            // the Julian date directly; both must mean the same instant.
            const double t = (instant.julianDateTt - kJ2000JulianDate) * kSecondsPerDay;
            const Matrix3d toFixed = icrfToBodyFixed(scene.parent, instant);
            const Vector3d offset = body->position(t) - parent->position(t);
            const Eigen::Quaterniond orientation = body->orientation(t);
            const auto place = [&](const Eigen::Vector3f& position, const Eigen::Vector3f& velocity,
                                   const float* color) {
                Place p;
                // The body's orientation turns the particle's position out of the scene's own
                // axes, the offset moves the origin to the parent's centre, and toFixed then
                // applies the reference axes. An error in the program's rotation of the scene
                // therefore shows up as a wrong latitude or longitude.
                p.fixed = toFixed * (offset + orientation * position.cast<double>());
                p.latitude = std::asin(p.fixed.normalized().z()) * kDegreesPerRadian;
                p.eastLongitude = std::atan2(p.fixed.y(), p.fixed.x()) * kDegreesPerRadian;
                const Vector3d u = p.fixed.normalized();
                // Distance from the centre to the ellipsoid along u. For a sphere of radius 100
                // the quotient has length 1/100, which gives 100 back.
                const double surface = 1.0 / u.cwiseQuotient(globe.semiAxes()).norm();
                p.height = p.fixed.norm() - surface;
                // A rotation does not change a length, so the velocity can be measured without
                // turning it first.
                p.speed = velocity.norm();
                p.color = color ? Eigen::Vector4f(color[0], color[1], color[2], color[3]) : Eigen::Vector4f::Zero();
                return p;
            };
            std::vector<EmitterSample> samples;
            for (const auto& emitter : system->emitters()) {
                EmitterSample sample;
                for (std::uint64_t k = 0; k < 400; ++k) {
                    // Gives 400 different starting states that are the same in each run, so a
                    // failure can be repeated. For k = 0 the state is the constant itself, not
                    // zero.
                    std::uint64_t state = (k * 1103515245u) ^ 0xAAAAAAAAAAAAAAAAull;
                    Eigen::Vector3f position, velocity;
                    emitter->generator()->generateParticle(state, position, velocity);
                    sample.sources.push_back(place(position, velocity, nullptr));
                }
                CollectingRenderer renderer;
                std::vector<tavril::Particle> buffer;
                buffer.reserve(4096);
                // Produces the particles alive at time t and passes them to the collecting
                // renderer, in the order the samples keep.
                emitter->generateParticles(t, buffer, renderer);
                EXPECT_GT(renderer.collected.size(), 1000u);
                for (const tavril::Particle& particle : renderer.collected) {
                    sample.live.push_back(place(Eigen::Map<const Eigen::Vector3f>(particle.position),
                        Eigen::Map<const Eigen::Vector3f>(particle.velocity), particle.color));
                }
                samples.push_back(std::move(sample));
            }
            scene.check(samples);
        }

        window.unloadAddOn(catalogPath);
        EXPECT_FALSE(window.catalog()->find(QLatin1String(scene.body), UniverseCatalog::ExactMatch));
        EXPECT_FALSE(window.universe()->findEntity(scene.body));
        for (const LoadedCatalog* record : window.loadedCatalogs()) {
            EXPECT_NE(record->path(), QFileInfo(catalogPath).absoluteFilePath());
        }
        // Nothing but this test holds the scene now; its parent stays.
        EXPECT_EQ(body->refCount(), 1);
        // Compares with the pointer taken before loading: the parent must be the same object, not
        // an equal one created again.
        EXPECT_EQ(window.catalog()->find(QLatin1String(scene.parent), UniverseCatalog::ExactMatch), parent);
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(prompts.warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(AddOnCatalogs, ParticleScenes, ::testing::ValuesIn(kScenes),
    [](const testing::TestParamInfo<Scene>& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so
        // "enceladus-jets.json" becomes "enceladusjets". The results must also differ from one
        // another.
        std::string name = info.param.file;
        name = name.substr(0, name.find('.'));
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });
