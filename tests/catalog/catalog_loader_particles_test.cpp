/*
 * Turns JSON for particle emitters, generators, particle systems and swarms into objects and
 * checks their values together with the exact text of the message log. Many tests pass a parsed
 * object straight to one loading method; others write a whole catalog file, because only then do
 * messages carry the item's name. The loader's log grows from call to call, so the loops clear it
 * before each case. In the budget test the catalog and the universe carry over from case to case,
 * so the order of its cases is part of what it checks.
 */
#include "app/catalog/catalog_loader.h"

#include "app/catalog/universe_catalog.h"
#include "app/observations/keplerian_swarm.h"
#include "app/textures/path_relative_texture_loader.h"
#include "tavril/geometry/arc_strip_particle_generator.h"
#include "tavril/geometry/particle_emitter.h"
#include "tavril/geometry/particle_random.h"
#include "tavril/geometry/particle_system_geometry.h"
#include "tavril/geometry/strip_particle_generator.h"
#include "tavril/render/texture_map.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/universe.h"
#include "tests/catalog/json_items.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tavril::CountedPtr;
using tavril::ParticleEmitter;
using testsupport::jsonItem;
using testsupport::jsonObject;

// Leaves every texture loading; names resolve as they are.
class IdleTextureLoader : public PathRelativeTextureLoader {
public:
    // No image is read, so textures such as flare.png need not exist on disk.
    void handleMakeResident(tavril::TextureMap* texture) override { texture->setStatus(tavril::TextureMap::Loading); }
    // Returning the name unchanged lets a test compare a texture's name with the one written in
    // the JSON.
    std::string resolveName(const std::string& name) override { return name; }
    std::string searchPath() const override { return m_path; }
    // The path is stored so that it can be read back, but it has no influence on resolveName().
    void setSearchPath(const std::string& path) override { m_path = path; }

private:
    std::string m_path;
};

// No texture loader is set here, so emitters and generators are loaded without one. The test that
// looks at textures sets its own.
class CatalogLoaderParticlesTest : public ::testing::Test {
protected:
    // The first emitter of a system, and the debug lines written on the way.
    CountedPtr<ParticleEmitter> emitter(const std::string& json, QStringList* debugLines = nullptr)
    {
        // The capture has to exist before the load starts, or debug lines written on the way would
        // be missed.
        testsupport::QtMessageCapture messages;
        // The 1 is the emitter's place in its list, which the messages repeat as "Emitter 1".
        const CountedPtr<ParticleEmitter> result
            = loader.loadParticleEmitter(jsonObject(CatalogFamily::Emitter, json), 1);
        if (debugLines) {
            *debugLines = messages.messages();
        }
        return result;
    }

    CountedPtr<tavril::Universe> universe { new tavril::Universe };
    CatalogLoader loader { universe };
    testsupport::ScratchDirectory files;
};

// The generator used where a case is about something else; it has a type and nothing more, and so
// gives no cause for a message.
const char* const PointGenerator = R"({"type": "Point"})";

// An emitter sending out particles over the day after J2000.0.
std::string emitterWith(const std::string& keys, const std::string& generator = PointGenerator)
{
    // The times keep the warning about an emitter that sends out nothing from appearing in
    // unrelated cases. The keys follow a comma, so they must not be empty, and they should not
    // give the times or the generator again.
    return R"({"startTime": 2451545.0, "endTime": 2451546.0, "generator": )" + generator + ", " + keys + "}";
}

} // namespace

// An emitter can be built in silence, built with a warning and a default in place of the bad
// value, or refused. Refusals are logged with "Emitter 1 is left out", plain warnings without it.
TEST_F(CatalogLoaderParticlesTest, EmitterRefusalsAndUnreadValuesAreWarnedOf)
{
    struct Case {
        std::string json;
        QString log; // message log; empty when the emitter is built without a word
        // False by default, so the refused cases leave it out and the built ones state it.
        bool built = false;
    };
    const QString leftOut = "Emitter 1 is left out: ";
    // The limits are tried on both sides. A rate of 1000 and a lifetime of 200 make exactly 200000
    // particles and pass, while 200.5 makes 200500 and is refused. A phaseAsymmetry of 0.99 is
    // kept, but 1 itself is outside the range. Sizes of 0 are accepted, negative ones are not.
    const Case cases[] = {
        { emitterWith(R"("lifetime": 1)"), leftOut + "Spawn rate not specified for particle emitter.\n" },
        { emitterWith(R"("spawnRate": 1)"), leftOut + "Lifetime not specified for particle emitter.\n" },
        { R"({"spawnRate": 1, "lifetime": 1, "generator": "Point"})",
            leftOut + "Invalid or missing generator for particle emitter. generator 'Point' is no object.\n" },
        { R"({"spawnRate": 1, "lifetime": 1})", leftOut + "Invalid or missing generator for particle emitter.\n" },
        { R"({"spawnRate": 1, "lifetime": 1, "generator": {}})", leftOut + "Missing type for particle generator.\n" },
        { R"({"spawnRate": 1, "lifetime": 1, "generator": {"type": "Cone"}})",
            leftOut + "Unknown particle generator type 'Cone'; the types are Point, Box, Disc, Strip and ArcStrip.\n" },
        { R"({"spawnRate": 1, "lifetime": 1, "generator": {"type": "point"}})",
            leftOut
                + "Unknown particle generator type 'point'; the types are Point, Box, Disc, Strip and ArcStrip.\n" },
        { emitterWith(R"("spawnRate": 1, "lifetime": 0)"),
            leftOut + "Particle lifetime must be a positive value. lifetime '0' is not.\n" },
        { emitterWith(R"("spawnRate": 1, "lifetime": "forever")"),
            leftOut + "Particle lifetime must be a positive value. Cannot read lifetime 'forever' as a number.\n" },
        { emitterWith(R"("spawnRate": 1, "lifetime": "20 s")"),
            leftOut + "Particle lifetime must be a positive value. Cannot read lifetime '20 s' as a number.\n" },
        { emitterWith(R"("spawnRate": true, "lifetime": 1)"),
            leftOut + "Particle spawn rate must be a positive value. Cannot read spawnRate 'true' as a number.\n" },
        { emitterWith(R"("spawnRate": "fifty", "lifetime": 1)"),
            leftOut + "Particle spawn rate must be a positive value. Cannot read spawnRate 'fifty' as a number.\n" },
        { emitterWith(R"("spawnRate": -1, "lifetime": 1)"),
            leftOut + "Particle spawn rate must be a positive value. spawnRate '-1' is not.\n" },
        { emitterWith(R"("spawnRate": 1000, "lifetime": 200)"), "", true },
        { emitterWith(R"("spawnRate": 1000, "lifetime": 200.5)"),
            leftOut
                + "200K particle per emitter rate exceeded. Reduce particle spawn rate. spawnRate '1000' times "
                  "lifetime '200.5' is 200500 particles alive at once, more than 200000.\n" },
        { emitterWith(R"("spawnRate": 1, "lifetime": 1, "phaseAsymmetry": 1)"),
            "Value for phaseAsymmetry must be between -1 and 1, not 1; using the default.\n", true },
        { emitterWith(R"("spawnRate": 1, "lifetime": 1, "phaseAsymmetry": 0.99)"), "", true },
        // Generator values that do not read count as 0 and are warned of.
        { emitterWith(R"("spawnRate": 1, "lifetime": 1)", R"({"type": "Disc", "radius": "wide"})"),
            "Cannot read generator.radius 'wide' as a number; using the default.\n", true },
        { emitterWith(R"("spawnRate": 1, "lifetime": 1)", R"({"type": "Point", "position": ["1", "two", 3]})"),
            "Cannot read generator.position '[\"1\",\"two\",3]' as a vector (a list of three numbers); using the "
            "default.\n",
            true },
        { emitterWith(R"("spawnRate": 1, "lifetime": 1, "force": [0, 0])"),
            "Cannot read force '[0,0]' as a vector (a list of three numbers); using the default.\n", true },
        // A negative size would cover the view.
        { emitterWith(R"("spawnRate": 1, "lifetime": 1, "startSize": -300, "endSize": -1e6)"),
            leftOut + "startSize '-300' is negative; a particle's size must not be.\n" },
        { emitterWith(R"("spawnRate": 1, "lifetime": 1, "startSize": 2, "endSize": "-1 m")"),
            leftOut + "endSize '-1 m' is negative; a particle's size must not be.\n" },
        { emitterWith(R"("spawnRate": 1, "lifetime": 1, "startSize": 0, "endSize": 0)"), "", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        loader.clearMessageLog();
        QStringList lines;
        const CountedPtr<ParticleEmitter> e = emitter(c.json, &lines);
        // The pointer is compared as a bool because a refused emitter comes back as null.
        EXPECT_EQ(bool(e), c.built);
        // Nothing goes to the debug output alone any more.
        EXPECT_EQ(lines, QStringList());
        EXPECT_EQ(loader.messageLog(), c.log);
    }
    // The log alone does not show which value was used: 0.99 must be stored as given, and the
    // rejected 1 must leave the default of 0.
    EXPECT_FLOAT_EQ(emitter(emitterWith(R"("spawnRate": 1, "lifetime": 1, "phaseAsymmetry": 0.99)"))->phaseAsymmetry(), 0.99f);
    EXPECT_EQ(emitter(emitterWith(R"("spawnRate": 1, "lifetime": 1, "phaseAsymmetry": 1)"))->phaseAsymmetry(), 0.0f);
}

// An emitter that can never send out a particle, and a disc generator
// without a radius, load as written and are told, naming the emitter by its
// place and the keys by their values.
TEST_F(CatalogLoaderParticlesTest, EmittersThatSendNothingAndDiscsWithoutRadiusAreTold)
{
    struct Case {
        std::string json;
        QString log;
    };
    // The closing brace is left off so that each case can add its own times and then close the
    // object.
    const std::string rate = R"({"spawnRate": 1, "lifetime": 1, "generator": {"type": "Point"})";
    const QString nothing = "Emitter 1 sends out no particle: ";
    // A missing time counts as J2000.0, day 2451545.0. An endTime of 2451544.5 alone therefore
    // lies half a day before the start, while 2451546.0 alone leaves a day of emission and no
    // message. Equal times are told too, since they leave no time to emit in.
    const Case cases[] = {
        { rate + "}", nothing + "it has neither startTime nor endTime; give both.\n" },
        { rate + R"(, "startTime": "2027-01-01 00:00"})",
            nothing + "without an endTime it stops at J2000.0, not after its startTime '2027-01-01 00:00'.\n" },
        { rate + R"(, "endTime": 2451544.5})",
            nothing + "without a startTime it starts at J2000.0, not before its endTime '2451544.5'.\n" },
        { rate + R"(, "startTime": "2027-01-02 00:00", "endTime": "2027-01-01 00:00"})",
            nothing + "endTime '2027-01-01 00:00' is not after startTime '2027-01-02 00:00'.\n" },
        { rate + R"(, "startTime": 2451546.0, "endTime": 2451546.0})",
            nothing + "endTime '2451546' is not after startTime '2451546'.\n" },
        { rate + R"(, "endTime": 2451546.0})", "" },
        { emitterWith(R"("spawnRate": 1, "lifetime": 1)", R"({"type": "Disc", "velocity": [0, 0, 1]})"),
            "Disc generator of emitter 1 has no radius: its particles all start at its centre.\n" },
        { emitterWith(R"("spawnRate": 1, "lifetime": 1)", R"({"type": "Disc", "radius": 0.5})"), "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        loader.clearMessageLog();
        // The message is only a notice here: the emitter must be built in every one of these
        // cases.
        EXPECT_TRUE(emitter(c.json));
        EXPECT_EQ(loader.messageLog(), c.log);
    }
}

// An emitter left out says so under its item, with its place in the list
// and the value that refused it; the body loads with its other emitters.
TEST_F(CatalogLoaderParticlesTest, EmittersLeftOutAreNamedByItemPlaceAndValue)
{
    // Only the first of the five can be built. The third misspells its key, so it draws two
    // messages, one for the unknown key and one for the missing spawn rate. The fourth asks for
    // 20000 × 20 = 400000 particles, twice the limit.
    const std::string emitters = emitterWith(R"("spawnRate": 10, "lifetime": 20)") + ", "
        + emitterWith(R"("spawnRate": "fifty", "lifetime": 20)") + ", "
        + emitterWith(R"("spawnrate": 10, "lifetime": 20)") + ", "
        + emitterWith(R"("spawnRate": 20000, "lifetime": 20)") + ", "
        + emitterWith(R"("spawnRate": 10, "lifetime": "20 s")");
    files.write("plume.json",
        QByteArray::fromStdString(R"({"version": "1.0", "items": [{"name": "Plume", "center": "SSB", "geometry": )"
                                  R"({"type": "ParticleSystem", "emitters": [)"
            + emitters + "]}}]}"));
    UniverseCatalog catalog;
    loader.clearMessageLog();
    testsupport::QtMessageCapture quiet;
    loader.loadCatalogFile(files.path("plume.json"), &catalog);
    const QString item = "Warning Item 'Plume': ";
    // The unknown key of emitter 3 is expected ahead of the refusal of emitter 2, so keys are
    // checked for the whole geometry before the emitters are built. The refusals then follow in
    // list order.
    EXPECT_EQ(loader.messageLog(),
        item
            + "Unknown key \"spawnrate\" in emitter 3 of the ParticleSystem geometry; it is ignored (did you mean "
              "\"spawnRate\"?).\n"
            + item
            + "Emitter 2 is left out: Particle spawn rate must be a positive value. Cannot read spawnRate "
              "'fifty' as a number.\n"
            + item + "Emitter 3 is left out: Spawn rate not specified for particle emitter.\n" + item
            + "Emitter 4 is left out: 200K particle per emitter rate exceeded. Reduce particle spawn rate. spawnRate "
              "'20000' times lifetime '20' is 400000 particles alive at once, more than 200000.\n"
            + item
            + "Emitter 5 is left out: Particle lifetime must be a positive value. Cannot read lifetime '20 s' "
              "as a number.\n");
    tavril::Entity* plume = catalog.find("Plume", UniverseCatalog::ExactMatch);
    ASSERT_TRUE(plume);
    auto* system = dynamic_cast<tavril::ParticleSystemGeometry*>(plume->geometry());
    ASSERT_TRUE(system);
    // The four refused emitters leave no empty places behind; the system holds just the one that
    // was built.
    EXPECT_EQ(system->emitters().size(), 1u);
}

// Reads every setting back from one emitter that gives them all, then checks the defaults on one
// that gives almost none.
TEST_F(CatalogLoaderParticlesTest, EmitterSettings)
{
    // Sizes are stored in kilometres, so "2 m" becomes 0.002 while the plain 4 stays 4. Times are
    // stored as seconds from J2000.0, which is noon on 2000-01-01: day 2451546.0 is 86400 and the
    // date two days after it is 172800.
    const CountedPtr<ParticleEmitter> e = emitter(R"({"generator": {"type": "Point"}, "spawnRate": 50, "lifetime": 3,
        "startSize": "2 m", "endSize": 4, "startTime": 2451546.0, "endTime": "2000-01-03 12:00",
        "velocityVariation": 0.5, "trace": 0.25, "force": [0, 0, -0.001], "emissive": false})");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->spawnRate(), 50.0);
    EXPECT_EQ(e->lifetime(), 3.0);
    EXPECT_FLOAT_EQ(e->startSize(), 0.002f);
    EXPECT_FLOAT_EQ(e->endSize(), 4.0f);
    EXPECT_DOUBLE_EQ(e->startTime(), 86400.0);
    EXPECT_DOUBLE_EQ(e->endTime(), 2 * 86400.0);
    EXPECT_FLOAT_EQ(e->velocityVariation(), 0.5f);
    EXPECT_FLOAT_EQ(e->traceLength(), 0.25f);
    EXPECT_EQ(e->force(), Eigen::Vector3f(0, 0, -0.001f));
    EXPECT_FALSE(e->isEmissive());

    // Without times both ends stand at 0, that is J2000.0. The force has two numbers where three
    // are needed, which costs the emitter its force but does not refuse it.
    const CountedPtr<ParticleEmitter> plain
        = emitter(R"({"generator": {"type": "Point"}, "spawnRate": 1, "lifetime": 1, "force": [1, 2]})");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->startTime(), 0.0);
    EXPECT_EQ(plain->endTime(), 0.0);
    EXPECT_EQ(plain->startSize(), 0.0f);
    EXPECT_EQ(plain->force(), Eigen::Vector3f::Zero()) << "a bad vector leaves the force at 0";
    EXPECT_TRUE(plain->isEmissive());
}

// Colour keys that do not read, or that the emitter has no use for, are told.
TEST_F(CatalogLoaderParticlesTest, ColourKeys)
{
    // The count is what the emitter reports as its number of colour keys, while the keys listed
    // are those expected in storage. The two differ when too many colours are given, so they are
    // stated separately.
    struct Case {
        const char* colors;
        std::int32_t count;
        std::vector<Eigen::Vector4f> keys;
        std::string log;
    };
    const Eigen::Vector4f white(1, 1, 1, 1);
    const Eigen::Vector4f clearRed(1, 0, 0, 0);
    // The list alternates colours and opacities. An unreadable opacity becomes 1, and an
    // unreadable colour becomes white but keeps the opacity that follows it. The named green is
    // 128 of 255, hence 0.50196081, unlike the full green of #00ff00. Eleven entries make five
    // pairs and a colour left over, which is reported in a line of its own.
    const Case cases[] = {
        { R"(["white", 1, "red", 0])", 2, { white, clearRed }, "" },
        { R"(["#00ff00", "dim"])", 1, { Eigen::Vector4f(0, 1, 0, 1) },
            "Cannot read colors entry 2 'dim' as an opacity; using 1.\n" },
        { R"(["rosso", 0.5, "red", 1])", 2, { Eigen::Vector4f(1, 1, 1, 0.5f), Eigen::Vector4f(1, 0, 0, 1) },
            "Cannot read colors entry 1 'rosso' as a colour; using white.\n" },
        { R"([])", 1, { white }, "" },
        { R"("red")", 1, { white }, "Cannot read colors 'red' as a list of colours and opacities; using white.\n" },
        // Five keys and more are stored (up to five) but leave the count at one.
        { R"(["white", 1, "red", 0, "blue", 1, "green", 1, [0.5, 0.5, 0.5], 0.5, "black"])", 1,
            { white, clearRed, Eigen::Vector4f(0, 0, 1, 1), Eigen::Vector4f(0, 0.50196081f, 0, 1),
                Eigen::Vector4f(0.5f, 0.5f, 0.5f, 0.5f) },
            "colors gives 5 colour keys; an emitter fades through at most 4, so only the first is used.\n"
            "colors ends in 'black' without an opacity; it is left out.\n" },
        { R"(["white", 1, "red", 0, "blue", 1, "green", 1, "white", 1, "red", 1, "blue", 1])", 1,
            { white, clearRed, Eigen::Vector4f(0, 0, 1, 1), Eigen::Vector4f(0, 0.50196081f, 0, 1), white },
            "colors gives 7 colour keys; an emitter fades through at most 4, so only the first is used.\n" },
        { R"(["white", 1, "red", 0, "blue", 1, "white", 0.5])", 4,
            { white, clearRed, Eigen::Vector4f(0, 0, 1, 1), Eigen::Vector4f(1, 1, 1, 0.5f) }, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colors);
        loader.clearMessageLog();
        const CountedPtr<ParticleEmitter> e
            = emitter(emitterWith(std::string(R"("spawnRate": 1, "lifetime": 1, "colors": )") + c.colors));
        ASSERT_TRUE(e);
        EXPECT_EQ(loader.messageLog().toStdString(), c.log);
        EXPECT_EQ(e->colorKeyCount(), c.count);
        // Runs over the expected keys and not over the emitter's count, so that keys stored beyond
        // a count of one are checked as well.
        for (std::size_t k = 0; k < c.keys.size(); ++k) {
            // The comparison is approximate because colour channels such as 128 / 255 have no
            // exact float value.
            EXPECT_TRUE(e->colorKey(int(k)).isApprox(c.keys[k], 1e-6f)) << k << ": " << e->colorKey(int(k)).transpose();
        }
    }
}

// Strip and arc generators take one flat list of numbers. Its length has to fit whole records and
// hold at least two of them, since a segment joins two neighbours.
TEST_F(CatalogLoaderParticlesTest, StripAndArcStripGenerators)
{
    struct Case {
        std::string generator;
        QString message; // empty when built
        std::uint32_t segments;
    };
    // Writes a list of the given length, so 3 gives "[1, 2, 3]". The values are all readable,
    // which leaves the length as the only thing that can be refused.
    auto numbers = [](int count) {
        std::string list = "[";
        for (int i = 0; i < count; ++i) {
            list += (i ? ", " : "") + std::to_string(i + 1);
        }
        return list + "]";
    };
    const QString leftOut = "Emitter 1 is left out: ";
    // A strip state takes 6 numbers and an arc 4, and n records make n - 1 segments. So 12 numbers
    // give 1 segment and 18 give 2, while 13 do not divide and 6 are a single state. For arcs, 8
    // numbers give 1 segment and 10 do not divide.
    const Case cases[] = {
        { R"({"type": "Strip", "states": )" + numbers(12) + "}", "", 1 },
        { R"({"type": "Strip", "states": )" + numbers(18) + "}", "", 2 },
        { R"({"type": "Strip", "states": )" + numbers(13) + "}",
            leftOut
                + "Bad number of values in states list for strip particle generator. It holds 13; it takes a "
                  "multiple of 6, at least 12.",
            0 },
        { R"({"type": "Strip", "states": )" + numbers(6) + "}",
            leftOut
                + "Bad number of values in states list for strip particle generator. It holds 6; it takes a "
                  "multiple of 6, at least 12.",
            0 },
        { R"({"type": "Strip"})", leftOut + "Missing states for strip particle generator", 0 },
        { R"({"type": "Strip", "states": 3})", leftOut + "Strip particles states must be a list of numbers", 0 },
        { R"({"type": "ArcStrip", "arcs": )" + numbers(8) + "}", "", 1 },
        { R"({"type": "ArcStrip", "arcs": )" + numbers(10) + "}",
            leftOut
                + "Bad number of values in arcs list for arc strip particle generator. It holds 10; it takes a "
                  "multiple of 4, at least 8.",
            0 },
        { R"({"type": "ArcStrip"})", leftOut + "Missing arcs for arc strip particle generator", 0 },
        { R"({"type": "ArcStrip", "arcs": {}})", leftOut + "Arc strip particles arcs must be a list of numbers", 0 },
        { R"({"type": "ArcStrip", "arcs": [0, 90, 10, 2, 0, "east", 10, 2]})",
            leftOut
                + "Arc strip particles arcs must be a list of numbers. Cannot read arcs element 6 'east' as a number.",
            0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generator);
        loader.clearMessageLog();
        const auto generator = loader.loadParticleGenerator(jsonObject(CatalogFamily::Generator, c.generator), 1);
        EXPECT_EQ(bool(generator), c.message.isEmpty());
        // The cases leave out the line end of their message, so it is added here, but not for an
        // empty one, where the log must be empty too.
        EXPECT_EQ(loader.messageLog(), c.message.isEmpty() ? QString() : c.message + "\n");
        // For a refused generator the pointer is null, both casts give null, and the segment count
        // is not looked at.
        if (auto* strip = dynamic_cast<tavril::StripParticleGenerator*>(generator.get())) {
            EXPECT_EQ(strip->segmentCount(), c.segments);
        } else if (auto* arcs = dynamic_cast<tavril::ArcStripParticleGenerator*>(generator.get())) {
            EXPECT_EQ(arcs->segmentCount(), c.segments);
        }
    }

    // Latitude 0, longitude 90, distance 10, speed 2: at (0, 10, 0) flying out at 2.
    const auto arc = loader.loadArcStripGenerator(
        jsonObject(CatalogFamily::Generator, R"({"arcs": [0, 90, 10, 2, 0, 90, 10, 2]})"), 1);
    ASSERT_TRUE(arc);
    // Both ends of the only segment are the same, so the particle starts at the same point
    // wherever along the segment the random state places it. The seed could be another number.
    std::uint64_t state = tavril::seedParticleState(3);
    Eigen::Vector3f position, velocity;
    arc->generateParticle(state, position, velocity);
    // The cosine of 90 degrees does not come out as exactly 0 in floating point, and 10 times that
    // remainder is left in x. A comparison relative to 0 would fail, so an absolute tolerance is
    // used.
    EXPECT_NEAR(position.x(), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(position.y(), 10.0f);
    EXPECT_FLOAT_EQ(position.z(), 0.0f);
    EXPECT_FLOAT_EQ(velocity.norm(), 2.0f);
    EXPECT_FLOAT_EQ(arc->maxSpeed(), 2.0f);
}

// A system is refused only when its list of emitters is missing or is not an array. Bad entries
// within the list cost just themselves, even when none is left.
TEST_F(CatalogLoaderParticlesTest, ParticleSystems)
{
    // The loader needs a texture loader before a named texture can come back as a texture object
    // to look at.
    loader.setTextureLoader(tavril::makeCounted<IdleTextureLoader>());
    struct Case {
        std::string json;
        bool built;
        std::size_t emitters;
        QString log;
        // One entry for each emitter that was built, in order; an empty name means that the
        // emitter must have no texture.
        std::vector<std::string> textures;
    };
    const std::string good = emitterWith(R"("spawnRate": 1, "lifetime": 1, "texture": "flare.png")");
    const std::string untextured = emitterWith(R"("spawnRate": 1, "lifetime": 1)");
    // The 7 keeps its place in the numbering, so the message speaks of emitter 2. The built
    // emitters close up around it, and the untextured one, third in the list, is second in the
    // system.
    const Case cases[] = {
        { R"({"type": "ParticleSystem"})", false, 0, "Emitters are missing from particle system\n", {} },
        { R"({"emitters": {}})", false, 0, "Emitters in particle system must be an array\n", {} },
        { R"({"emitters": [)" + good + ", 7, " + untextured + "]}", true, 2,
            // An emitter that names no texture gets none (an empty name would be the catalog's folder).
            "Emitter 2 is left out: Bad emitter in particle system. '7' is no object.\n", { "flare.png", "" } },
        // Every emitter failing still gives a system, without emitters.
        { R"({"emitters": [{"spawnRate": 1}, {"lifetime": 2}]})", true, 0,
            "Emitter 1 is left out: Lifetime not specified for particle emitter.\n"
            "Emitter 2 is left out: Spawn rate not specified for particle emitter.\n",
            {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        loader.clearMessageLog();
        testsupport::QtMessageCapture quiet;
        const auto system = loader.loadParticleSystemGeometry(jsonObject(CatalogFamily::Geometry, c.json));
        ASSERT_EQ(bool(system), c.built);
        EXPECT_EQ(loader.messageLog(), c.log);
        // A refused system is null, so there is nothing further to check in this case.
        if (!system) {
            continue;
        }
        ASSERT_EQ(system->emitters().size(), c.emitters);
        for (std::size_t i = 0; i < c.textures.size(); ++i) {
            tavril::TextureMap* texture = system->textures()[i].get();
            if (c.textures[i].empty()) {
                EXPECT_FALSE(texture);
                continue;
            }
            ASSERT_TRUE(texture);
            EXPECT_EQ(texture->name(), c.textures[i]);
            // Both directions must clamp; with a repeating texture, filtering at a particle's edge
            // would pick up texels from the opposite side.
            EXPECT_EQ(texture->properties().addressS, tavril::TextureProperties::Clamp);
            EXPECT_EQ(texture->properties().addressT, tavril::TextureProperties::Clamp);
        }
    }
}

namespace {

// A ParticleSystem of emitters with these numbers of live particles (spawn
// rate × lifetime), and a body at the barycentre holding it.
std::string particleSystem(const std::vector<int>& live)
{
    std::string emitters;
    for (int count : live) {
        // The lifetime is fixed at 10 and the rate is the count divided by 10, so 25100 becomes
        // 2510 × 10. The division is between integers, so counts have to be multiples of 10 or the
        // product falls short.
        emitters += (emitters.empty() ? "" : ", ")
            + emitterWith(
                R"("lifetime": 10, "startSize": 1, "endSize": 2, "spawnRate": )" + std::to_string(count / 10));
    }
    return R"({"type": "ParticleSystem", "emitters": [)" + emitters + "]}";
}

// The extra text goes in just before the geometry key, so it has to end with a comma, as in the
// "visible" key of Hidden D.
std::string particleBody(const std::string& name, const std::string& geometry, const std::string& extra = "")
{
    return R"({"name": ")" + name + R"(", "center": "SSB", )" + extra + R"("geometry": )" + geometry + "}";
}

} // namespace

// Catalogs loaded one after the other into the view's universe: what asks
// for more particles than a system or the scene draws is named in a warning,
// counted once when a body is read again, and not at all while hidden.
TEST_F(CatalogLoaderParticlesTest, ParticleBudgetWarningsNameTheItem)
{
    // Its two steps follow each other in time and are not drawn together, so the body counts with
    // the larger, 40000, and not with their sum of 50000.
    const std::string ventC = particleBody("Vent C",
        R"({"type": "TimeSwitched", "sequence": [{"startTime": 2451545.0, "geometry": )" + particleSystem({ 40000 })
            + R"(}, {"startTime": 2451546.0, "geometry": )" + particleSystem({ 10000 }) + "}]}");
    const std::string second = particleBody("Vent B", particleSystem({ 30000 })) + ", " + ventC + ", "
        + particleBody("Hidden D", particleSystem({ 50000 }), R"("visible": false, )");
    // After Vent A's 50000 and Vent B's 30000 the scene stands at 80000, and Vent C's 40000 take
    // it over the limit, to 120000. The share drawn is 100000 / 120000 = 83.3%, written as 83%.
    const QString sceneOver = "Warning Item 'Vent C': Particle systems ask for 120000 live particles in all, more "
                              "than the 100000 a scene draws: each system draws 83% of its particles.\n";
    const QString replaced = "Item already existed. Replacing with new item.\n";
    struct Case {
        const char* name;
        std::string items;
        QString log;
    };
    // The cases build on each other and must keep this order. Vent A asks for 60000 and draws
    // 50000 / 60000, or 83%. Reading the second set again leaves the total at 120000. The Rock
    // load adds no particles, so it brings no warning even though the scene is still over its
    // budget. Vent E's share is 99.6% and is written as 99%, since 100% would say that nothing is
    // left out.
    const Case cases[] = {
        { "two emitters over a system's budget", particleBody("Vent A", particleSystem({ 30000, 30000 })),
            "Warning Item 'Vent A': Particle system asks for 60000 live particles, more than the 50000 a system "
            "draws: each emitter draws 83% of its particles.\n" },
        // 50,000 of Vent A (its system's budget), 30,000 and 40,000 (the larger of its steps) here;
        // Hidden D, the largest, draws nothing.
        { "a scene over its budget", second, sceneOver },
        { "the same bodies read again", second,
            "Warning Item 'Vent B': " + replaced + "Warning Item 'Vent C': " + replaced
                + "Warning Item 'Hidden D': " + replaced + sceneOver },
        { "a load without particles", particleBody("Rock", R"({"type": "Axes"})"), "" },
        { "a negative size",
            particleBody("Bad Vent",
                R"({"type": "ParticleSystem", "emitters": [)"
                    + emitterWith(R"("spawnRate": 1, "lifetime": 1, "startSize": -300, "endSize": -1e6)") + "]}"),
            "Warning Item 'Bad Vent': Emitter 1 is left out: startSize '-300' is negative; a particle's size must not "
            "be.\n" },
        // Shares just short of the whole are rounded down: 50,000 / 50,200 and
        // 100,000 / 170,000 (Vent E at its system's budget joins the 120,000).
        { "a system just over its budget", particleBody("Vent E", particleSystem({ 25100, 25100 })),
            "Warning Item 'Vent E': Particle system asks for 50200 live particles, more than the 50000 a system "
            "draws: each emitter draws 99% of its particles.\n"
            "Warning Item 'Vent E': Particle systems ask for 170000 live particles in all, more than the 100000 a "
            "scene draws: each system draws 58% of its particles.\n" },
    };
    // Declared outside the loop so that bodies of earlier cases are still there: the third case
    // needs them for its replacement warnings.
    UniverseCatalog catalog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files.write("catalog.json", QByteArray::fromStdString(R"({"version": "1.0", "items": [)" + c.items + "]}"));
        loader.clearMessageLog();
        testsupport::QtMessageCapture quiet;
        // The returned contents name the bodies of this load, which are the ones to be placed in
        // the universe below.
        const auto contents = loader.loadCatalogFile(files.path("catalog.json"), &catalog);
        EXPECT_EQ(loader.messageLog(), c.log);
        // As the view places a load's bodies.
        for (const QString& name : contents->bodyNames) {
            tavril::Entity* body = catalog.find(name, UniverseCatalog::ExactMatch);
            // Bodies read a second time keep their names and are already in the universe, so they
            // are not added twice. Without adding the new ones, later cases would not count the
            // particles of earlier loads.
            if (!universe->findEntity(body->name())) {
                universe->addEntity(CountedPtr<tavril::Entity>(body));
            }
        }
    }
}

TEST_F(CatalogLoaderParticlesTest, SwarmItems)
{
    // The astorb format is read by column, so the record starts as 267 blanks and the texts are
    // laid in at fixed positions. Each replaced span is as long as its text, so the columns after
    // it do not shift.
    std::string line(267, ' ');
    line.replace(7, 5, "Ceres");
    line.replace(106, 8, "20200531");
    line.replace(158, 10, "0.07850000");
    line.replace(169, 10, "2.76630000");
    files.write("belt.dat", QByteArray::fromStdString(line + "\n"));
    loader.setDataSearchPath(files.path("."));
    // The messages give the search path and the file name joined as they are, so the "." stays in
    // the expected path.
    const QString missing = files.path(".") + "/none.dat";
    // A case that states no point size expects no swarm, which is why the refused cases give only
    // their JSON and the message.
    struct Case {
        std::string json;
        QString log;
        // Zero point size: no swarm.
        float pointSize = 0.0f;
        float fadeSize = 0.0f;
        float opacity = 0.0f;
        Eigen::Vector3f color = Eigen::Vector3f::Zero();
    };
    // The first case shows the defaults: point size 1, fade size 50, opacity 1 and white. The
    // format is matched with its case, so "Astorb" is refused.
    const Case cases[] = {
        { R"({"source": "belt.dat", "format": "astorb"})", "", 1.0f, 50.0f, 1.0f, Eigen::Vector3f(1, 1, 1) },
        { R"({"source": "belt.dat", "format": "astorb", "particleSize": 3, "fadeSize": 0, "opacity": 0.5,
            "color": [0.2, 0.4, 0.6]})",
            "", 3.0f, 0.0f, 0.5f, Eigen::Vector3f(0.2f, 0.4f, 0.6f) },
        { R"({"format": "astorb"})", "Missing source for swarm geometry\n" },
        { R"({"source": "belt.dat"})", "Missing format for swarm geometry\n" },
        { R"({"source": "belt.dat", "format": "Astorb"})",
            "Unknown format for Keplerian swarm geometry. format 'Astorb' is none of astorb, binary and kepbin.\n" },
        // The file reader's line says why, named as the format is.
        { R"({"source": "none.dat", "format": "astorb"})", "Unable to open astorb data file " + missing + "\n" },
        { R"({"source": "none.dat", "format": "kepbin"})",
            "Unable to open binary Keplerian orbit file " + missing + "\n" },
        { R"({"source": "none.dat", "format": "binary"})", "Unable to open binary orbit list " + missing + "\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        loader.clearMessageLog();
        testsupport::QtMessageCapture quiet;
        const auto swarm = loader.loadKeplerianSwarmGeometry(jsonObject(CatalogFamily::Geometry, c.json));
        EXPECT_EQ(loader.messageLog(), c.log);
        // The expected point size doubles as the mark for success, so a case that builds a swarm
        // has to state one above 0.
        EXPECT_EQ(bool(swarm), c.pointSize > 0.0f);
        if (!swarm) {
            continue;
        }
        // The data file holds a single record, so a swarm built from it has one orbit.
        EXPECT_EQ(swarm->orbits().size(), 1u);
        EXPECT_EQ(swarm->pointSize(), c.pointSize);
        EXPECT_EQ(swarm->fadeSize(), c.fadeSize);
        EXPECT_EQ(swarm->opacity(), c.opacity);
        EXPECT_EQ(swarm->color().toVector3(), c.color);
    }
}
