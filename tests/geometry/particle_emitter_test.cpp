#include "tavril/geometry/particle_emitter.h"
#include "tavril/geometry/particle_random.h"
#include "tavril/geometry/particle_system_geometry.h"
#include "tavril/geometry/point_generator.h"
#include "tavril/render/particle_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using Eigen::Vector3f;
using tavril::makeCounted;
using tavril::Particle;
using tavril::ParticleEmitter;

namespace {

// Keeps every batch it is handed.
class RecordingRenderer : public tavril::ParticleRenderer {
public:
    void renderParticles(const Particle* particles, std::size_t count) override
    {
        batches.emplace_back(particles, particles + count);
    }

    std::vector<Particle> all() const
    {
        std::vector<Particle> result;
        for (const auto& batch : batches) {
            result.insert(result.end(), batch.begin(), batch.end());
        }
        return result;
    }

    std::vector<std::vector<Particle>> batches;
};

// Starts every particle at rest at the origin and records the state it was given.
class SeedRecordingGenerator : public tavril::InitialStateGenerator {
public:
    void generateParticle(std::uint64_t& state, Vector3f& position, Vector3f& velocity) const override
    {
        seeds.push_back(state);
        position.setZero();
        velocity.setZero();
    }
    float maxPositionDeviation() const override { return 0.0f; }
    float maxSpeed() const override { return 0.0f; }

    mutable std::vector<std::uint64_t> seeds;
};

struct Frame {
    std::vector<std::uint64_t> seeds;
    std::vector<Particle> particles;
    std::vector<std::size_t> batchSizes;
};

std::vector<Particle> buffer()
{
    std::vector<Particle> particles;
    particles.reserve(4096);
    return particles;
}

// Rate 10, lifetime 2, spawning from 0 to 100, growing from 0 to 2.
tavril::CountedPtr<ParticleEmitter> referenceEmitter(const tavril::CountedPtr<SeedRecordingGenerator>& generator)
{
    auto emitter = makeCounted<ParticleEmitter>();
    emitter->setGenerator(generator);
    emitter->setSpawnRate(10.0);
    emitter->setLifetime(2.0);
    emitter->setStartTime(0.0);
    emitter->setEndTime(100.0);
    emitter->setStartSize(0.0f);
    emitter->setEndSize(2.0f);
    return emitter;
}

Frame generate(const ParticleEmitter& emitter, SeedRecordingGenerator& generator, double t, double share = 1.0)
{
    generator.seeds.clear();
    RecordingRenderer renderer;
    std::vector<Particle> particles = buffer();
    emitter.generateParticles(t, particles, renderer, share);
    Frame run { generator.seeds, renderer.all(), {} };
    for (const auto& batch : renderer.batches) {
        run.batchSizes.push_back(batch.size());
    }
    return run;
}

std::vector<std::uint64_t> seedsOf(int youngest, int oldest)
{
    std::vector<std::uint64_t> seeds;
    for (int k = youngest; k >= oldest; --k) {
        seeds.push_back(tavril::seedParticleState(k));
    }
    return seeds;
}

} // namespace

TEST(ParticleEmitter, RegeneratesTheParticlesAliveAtATime)
{
    auto generator = makeCounted<SeedRecordingGenerator>();
    auto emitter = referenceEmitter(generator);
    struct Case {
        double t;
        int youngest;
        int oldest;
        float firstSize; // size = age here: the sizes grow by 2 over a lifetime of 2
    };
    const Case cases[] = {
        { 5.05, 50, 31, 0.05f },
        // After the end time no particle is born: the youngest is the last one born before it.
        { 100.55, 1000, 986, 0.55f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const Frame run = generate(*emitter, *generator, c.t);
        EXPECT_EQ(run.seeds, seedsOf(c.youngest, c.oldest));
        ASSERT_EQ(run.particles.size(), std::size_t(c.youngest - c.oldest + 1));
        for (std::size_t i = 0; i < run.particles.size(); ++i) {
            EXPECT_NEAR(run.particles[i].size, c.firstSize + 0.1f * float(i), 1e-5f);
        }
        EXPECT_NEAR(run.particles.back().size, 1.95f, 1e-5f);
    }
    for (double t : { 102.0, 150.0, -1.0 }) {
        EXPECT_TRUE(generate(*emitter, *generator, t).particles.empty()) << t;
    }
}

// A share of the particles is drawn as a slower spawn: the particles left
// are spread evenly over the lifetime, and from one frame to the next the
// same particles stay, each a little older.
TEST(ParticleEmitter, ThinnedEmitterSpawnsEvenlyAndKeepsItsParticles)
{
    auto generator = makeCounted<SeedRecordingGenerator>();
    auto emitter = referenceEmitter(generator);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double share;
        int youngest; // -1: nothing drawn
        int oldest;
        float firstAge;
        float spacing; // seconds between births
    };
    const Case cases[] = {
        { 1.0, 50, 31, 0.05f, 0.1f },
        { 0.5, 25, 16, 0.05f, 0.2f },
        { 0.25, 12, 8, 0.25f, 0.4f },
        { 2.0, 50, 31, 0.05f, 0.1f },
        { 0.0, -1, 0, 0.0f, 0.0f },
        { -1.0, -1, 0, 0.0f, 0.0f },
        { nan, -1, 0, 0.0f, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.share);
        const Frame run = generate(*emitter, *generator, 5.05, c.share);
        if (c.youngest < 0) {
            EXPECT_TRUE(run.particles.empty());
            continue;
        }
        EXPECT_EQ(run.seeds, seedsOf(c.youngest, c.oldest));
        ASSERT_EQ(run.particles.size(), std::size_t(c.youngest - c.oldest + 1));
        for (std::size_t i = 0; i < run.particles.size(); ++i) {
            EXPECT_NEAR(run.particles[i].size, c.firstAge + c.spacing * float(i), 1e-5f) << i;
        }
        const Frame next = generate(*emitter, *generator, 5.06, c.share);
        EXPECT_EQ(next.seeds, run.seeds);
        for (std::size_t i = 0; i < next.particles.size(); ++i) {
            EXPECT_NEAR(next.particles[i].size, run.particles[i].size + 0.01f, 1e-5f) << i;
        }
    }
}

TEST(ParticleEmitter, SameTimeGivesIdenticalParticlesWhateverCameBefore)
{
    auto generator = makeCounted<SeedRecordingGenerator>();
    auto emitter = referenceEmitter(generator);
    emitter->setGenerator(makeCounted<tavril::PointGenerator>(Vector3f(1, 2, 3), Vector3f(0.5f, 0, 0)));
    emitter->setVelocityVariation(0.25f);
    emitter->setForce(Vector3f(0, 0, -0.1f));
    const Frame first = generate(*emitter, *generator, 5.05);
    for (double t : { 90.0, 3.0, 100.5, -7.0 }) {
        generate(*emitter, *generator, t);
    }
    const Frame again = generate(*emitter, *generator, 5.05);
    ASSERT_EQ(first.particles.size(), again.particles.size());
    EXPECT_EQ(std::memcmp(first.particles.data(), again.particles.data(), first.particles.size() * sizeof(Particle)), 0);
    // Motion under the constant force: p = p0 + a (v + ½ a F), v = v0 + a F, with |v0 − (0.5, 0, 0)| ≤ 0.25.
    const Particle& oldest = first.particles.back();
    const float age = 1.95f;
    const Vector3f startVelocity(oldest.velocity[0], oldest.velocity[1], oldest.velocity[2] + 0.1f * age);
    EXPECT_LE((startVelocity - Vector3f(0.5f, 0, 0)).norm(), 0.25f + 1e-6f);
    const Vector3f expected = Vector3f(1, 2, 3) + age * (startVelocity + 0.5f * age * Vector3f(0, 0, -0.1f));
    EXPECT_NEAR(oldest.position[0], expected.x(), 1e-5f);
    EXPECT_NEAR(oldest.position[1], expected.y(), 1e-5f);
    EXPECT_NEAR(oldest.position[2], expected.z(), 1e-5f);
}

TEST(ParticleEmitter, FullBuffersAreHandedOverAsTheyFill)
{
    auto generator = makeCounted<SeedRecordingGenerator>();
    auto emitter = referenceEmitter(generator);
    // 4097 particles alive: rate 4097 per second for one second, the
    // youngest 10 µs old so that no age lands on the lifetime.
    emitter->setSpawnRate(4097.0);
    emitter->setLifetime(1.0);
    const Frame run = generate(*emitter, *generator, 50.00001);
    EXPECT_EQ(run.batchSizes, (std::vector<std::size_t> { 4096, 1 }));
}

TEST(ParticleEmitter, ColourKeysRunOverTheLifetime)
{
    auto generator = makeCounted<SeedRecordingGenerator>();
    auto emitter = referenceEmitter(generator);
    emitter->setColorKey(0, Vector3f(1, 0, 0), 1.0f);
    emitter->setColorKey(1, Vector3f(0, 0, 1), 0.0f);
    emitter->setColorKey(7, Vector3f(0, 1, 0), 1.0f); // ignored
    struct Case {
        std::int32_t count;
        const char* what;
    };
    for (const Case& c : { Case { 1, "one key" }, Case { 2, "two keys" } }) {
        SCOPED_TRACE(c.what);
        emitter->setColorKeyCount(c.count);
        for (const Particle& p : generate(*emitter, *generator, 5.05).particles) {
            const float q = p.size / 2.0f; // the age over the lifetime
            const float w = c.count == 1 ? 0.0f : q * 0.99999f;
            EXPECT_NEAR(p.color[0], 1.0f - w, 1e-5f);
            EXPECT_NEAR(p.color[1], 0.0f, 1e-6f);
            EXPECT_NEAR(p.color[2], w, 1e-5f);
            EXPECT_NEAR(p.color[3], 1.0f - w, 1e-5f);
        }
    }
}

TEST(ParticleEmitter, BoundingRadiusCoversGeneratorTravelAndDrift)
{
    auto emitter = makeCounted<ParticleEmitter>();
    emitter->setGenerator(makeCounted<tavril::PointGenerator>(Vector3f::Zero(), Vector3f(1, 0, 0)));
    emitter->setLifetime(10.0);
    EXPECT_FLOAT_EQ(emitter->boundingRadius(), 10.0f);
    emitter->setVelocityVariation(0.5f);
    emitter->setForce(Vector3f(0, 0.2f, 0));
    EXPECT_FLOAT_EQ(emitter->boundingRadius(), 10.0f + 5.0f + 10.0f);

    tavril::ParticleSystemGeometry system;
    EXPECT_EQ(system.boundingSphereRadius(), 0.0f);
    system.addEmitter(emitter.get(), nullptr);
    system.addEmitter(makeCounted<ParticleEmitter>().get(), nullptr);
    EXPECT_FLOAT_EQ(system.boundingSphereRadius(), 25.0f);
    EXPECT_EQ(system.className(), "ParticleSystemGeometry");
    EXPECT_FALSE(system.isOpaque());
}

// Settings that the catalog refuses but code can still set: nothing or a
// bounded number of finite particles, never an endless loop.
TEST(ParticleEmitter, UnsoundSettingsEndWithFiniteBoundedParticles)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double rate;
        double lifetime;
        double t;
        std::int32_t keyCount;
        std::size_t expected; // particles
        double requested; // what the emitter asks of a particle budget
    };
    const Case cases[] = {
        { "negative rate", -1.0, 2.0, 5.0, 1, 0, 0.0 },
        { "rate 0", 0.0, 2.0, 5.0, 1, 0, 0.0 },
        { "NaN rate", nan, 2.0, 5.0, 1, 0, 0.0 },
        { "infinite lifetime", 10.0, inf, 5.0, 1, 0, 0.0 },
        { "NaN time", 10.0, 2.0, nan, 1, 0, 20.0 },
        { "six colour keys", 10.0, 2.0, 5.05, 6, 20, 20.0 },
        // Asked for whole, so that its system's share thins it enough.
        { "a billion alive", 1e7, 100.0, 50.0, 1, std::size_t(tavril::MaxEmitterParticles), 1e9 },
        // Its count alive would take every other emitter's share.
        { "rate × lifetime past the largest double", 1e308, 2.0, 1.0, 1, 0, 0.0 },
        // Rate × time since the start overflows, and the lifetime is below the
        // smallest float: every particle is still drawn, sized and coloured.
        { "2^1020 per second, 50 s after the start", 0x1p1020, 1000 * 0x1p-1020, 50.0, 2, 1000, 1000.0 },
    };
    auto generator = makeCounted<SeedRecordingGenerator>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto emitter = referenceEmitter(generator);
        emitter->setSpawnRate(c.rate);
        emitter->setLifetime(c.lifetime);
        emitter->setColorKeyCount(c.keyCount);
        emitter->setColorKey(4, Vector3f(0, 1, 0), 1.0f);
        EXPECT_EQ(emitter->requestedParticles(), c.requested);
        const Frame run = generate(*emitter, *generator, c.t);
        EXPECT_EQ(run.particles.size(), c.expected);
        const auto finite = [](const Particle& p) {
            return std::isfinite(p.size)
                && std::all_of(p.color, p.color + 4, [](float value) { return std::isfinite(value); });
        };
        EXPECT_TRUE(std::all_of(run.particles.begin(), run.particles.end(), finite));
    }
}

// A system shares its budget by the whole of its emitters' demands, and an
// emitter that can never draw takes no part of it.
TEST(ParticleSystemGeometry, AsksForTheWholeOfItsEmittersDemands)
{
    struct Emitter {
        double rate;
        double lifetime;
    };
    struct Case {
        const char* name;
        std::vector<Emitter> emitters;
        double requested;
        double demand; // of the scene's budget
    };
    const Case cases[] = {
        { "one asking for a million", { { 1e5, 10.0 } }, 1e6, 50000.0 },
        { "a million and a small one", { { 1e5, 10.0 }, { 2500.0, 10.0 } }, 1.025e6, 50000.0 },
        { "rate × lifetime past the largest double", { { 1e308, 2.0 }, { 3000.0, 10.0 } }, 30000.0, 30000.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tavril::ParticleSystemGeometry system;
        for (const Emitter& e : c.emitters) {
            auto emitter = makeCounted<ParticleEmitter>();
            emitter->setSpawnRate(e.rate);
            emitter->setLifetime(e.lifetime);
            system.addEmitter(emitter.get(), nullptr);
        }
        EXPECT_EQ(system.requestedParticles(), c.requested);
        EXPECT_EQ(system.particleDemand(), c.demand);
    }
}
