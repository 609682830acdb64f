/*
 * Computes the particles alive at a given time from the emitter's settings and each particle's
 * number, without changing the emitter. generateParticles finds the number and age of the youngest
 * particle, then walks back through older ones. Each number seeds a random state, the generator
 * supplies the start position and velocity, and force, size and colour follow directly from the
 * age. Finished particles collect in the caller's buffer, which goes to the renderer whenever it
 * is full and once more at the end.
 */
#include "tavril/geometry/particle_emitter.h"

#include "tavril/geometry/particle_random.h"
#include "tavril/geometry/point_generator.h"
#include "tavril/render/particle_renderer.h"
#include "tavril/scene/saturating_cast.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavril {

namespace {

// Particle numbers wrap here, so that a large spawn rate × time still gives
// exact fractions.
constexpr double ParticleNumberPeriod = 2147483648.0;

} // namespace

// Starts with a generator, and setGenerator refuses null, so the other methods use m_generator
// without a test.
ParticleEmitter::ParticleEmitter()
    : m_generator(makeCounted<PointGenerator>(Eigen::Vector3f::Zero(), Eigen::Vector3f::Zero()))
{
    // Eigen leaves fixed-size vectors uninitialised, so the unused keys are zeroed here.
    m_colorKeys.fill(Eigen::Vector4f::Zero());
    m_colorKeys[0] = Eigen::Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
}

ParticleEmitter::~ParticleEmitter() = default;

std::string ParticleEmitter::className() const
{
    return "ParticleEmitter";
}

void ParticleEmitter::setGenerator(const CountedPtr<InitialStateGenerator>& generator)
{
    if (generator) {
        m_generator = generator;
    }
}

void ParticleEmitter::setColorKey(int index, const Eigen::Vector3f& color, float opacity)
{
    if (index >= 0 && index < MaxColorKeys) {
        m_colorKeys[std::size_t(index)] = Eigen::Vector4f(color.x(), color.y(), color.z(), opacity);
    }
}

float ParticleEmitter::boundingRadius() const
{
    // The terms are the farthest start, the fastest straight travel and the drift F × T² / 2. A
    // start at the origin, lifetime 2, speed 3, variation 1 and force 2 give 0 + 8 + 4 = 12.
    const float lifetime = float(m_lifetime);
    return m_generator->maxPositionDeviation() + lifetime * (m_generator->maxSpeed() + m_velocityVariation)
        + m_force.norm() * lifetime * lifetime * 0.5f;
}

bool ParticleEmitter::producesParticles(double rate) const
{
    // A rate of 0 or below would make the ages fall for ever; an infinite
    // lifetime would keep every particle ever born; an infinite count alive
    // would thin every other emitter of its system to nothing.
    return std::isfinite(m_startTime) && std::isfinite(m_endTime) && std::isfinite(rate) && std::isfinite(m_lifetime)
        && rate > 0.0 && m_lifetime > 0.0 && std::isfinite(rate * m_lifetime);
}

double ParticleEmitter::requestedParticles() const
{
    return producesParticles(m_spawnRate) ? m_spawnRate * m_lifetime : 0.0;
}

void ParticleEmitter::generateParticles(
    double t, std::vector<Particle>& buffer, ParticleRenderer& renderer, double share) const
{
    const double t0 = m_startTime;
    const double t1 = m_endTime;
    const double lifetime = m_lifetime;
    // Thinning lowers the rate before it is checked, so a share of 0 ends at the test below.
    const double rate = m_spawnRate * std::min(share, 1.0);
    if (!std::isfinite(t) || !producesParticles(rate)) {
        return;
    }
    // Particles born before the end time live on for up to one lifetime after it.
    if (t > t1 + lifetime || t < t0) {
        return;
    }

    // From 2^83 on every double is a whole number of periods: a count of
    // particles born that overflows is taken as one too.
    const double born = rate * (t - t0);
    // The whole part numbers the youngest particle and the fraction gives its age. At rate 2 and
    // 3.25 s after the start, 6.5 are born: number 6, aged 0.5 / 2 = 0.25 s.
    const double f = std::isfinite(born) ? std::fmod(born, ParticleNumberPeriod) : 0.0;
    const double whole = std::trunc(f);
    double youngest = whole;
    double age = (f - whole) / rate;
    if (t > t1) {
        // After the end, steps back by the whole spawn intervals since then. If the example's end
        // was 1 s ago, 2 are missed: number 4, aged 1.25 s.
        const double missed = std::trunc((t - t1) * rate);
        youngest = whole - missed;
        age += missed / rate;
    }
    std::int64_t particleNumber = saturatingCast<std::int64_t>(youngest);

    const std::int32_t keyCount = std::min<std::int32_t>(m_colorKeyCount, MaxColorKeys);
    // At least 1, so that a buffer without reserved space still works, one particle per batch.
    const std::size_t capacity = std::max<std::size_t>(buffer.capacity(), 1);
    // No particle is older than the emitter: 0.5 s after the start, only ages below 0.5 s count
    // even if the lifetime is 10 s.
    const double ageLimit = std::min(t - t0, lifetime);
    buffer.clear();

    for (std::int64_t produced = 0; age < ageLimit && produced < MaxEmitterParticles; ++produced) {
        std::uint64_t state = seedParticleState(particleNumber);
        Eigen::Vector3f position;
        Eigen::Vector3f velocity;
        m_generator->generateParticle(state, position, velocity);

        if (m_velocityVariation > 0.0f) {
            float x1;
            float x2;
            float x3;
            // Draws points in a cube until one falls inside the unit sphere, which spreads the
            // added velocity evenly over a ball: (0.9, 0.9, 0) is drawn again, (0.5, 0.5, 0.5) is
            // kept. How many draws this takes depends on the state alone, so it repeats in every
            // frame.
            do {
                x1 = symmetricDraw(state);
                x2 = symmetricDraw(state);
                x3 = symmetricDraw(state);
            } while (x1 * x1 + x2 * x2 + x3 * x3 > 1.0f);
            velocity += m_velocityVariation * Eigen::Vector3f(x3, x2, x1);
        }

        const float a = float(age);
        // Divided in double: a lifetime below the smallest float would give 0 / 0.
        const float q = float(age / lifetime);
        Particle particle;
        particle.size = (1.0f - q) * m_startSize + q * m_endSize;

        Eigen::Vector4f color = m_colorKeys[0];
        if (keyCount > 1) {
            // The factor is just under keyCount - 1, which keeps key i + 1 in range near the end
            // of life. Three keys at q = 0.75 give w of about 1.5, halfway between keys 1 and 2.
            const float w = q * (float(keyCount) - 1.00001f);
            const int i = std::clamp(int(w), 0, keyCount - 2);
            const float fraction = w - float(i);
            color = (1.0f - fraction) * m_colorKeys[std::size_t(i)] + fraction * m_colorKeys[std::size_t(i) + 1];
        }
        std::copy_n(color.data(), 4, particle.color);

        // Position under constant acceleration, p + a × v + a² × F / 2, factored; v already holds
        // the random variation.
        const Eigen::Vector3f p = position + a * (velocity + 0.5f * a * m_force);
        const Eigen::Vector3f v = velocity + a * m_force;
        std::copy_n(p.data(), 3, particle.position);
        std::copy_n(v.data(), 3, particle.velocity);

        // Flushed before the push, so the buffer does not grow past its capacity; clear keeps the
        // storage for the next batch.
        if (buffer.size() >= capacity) {
            renderer.renderParticles(buffer.data(), buffer.size());
            buffer.clear();
        }
        buffer.push_back(particle);

        // Decrementing the smallest value would be signed overflow, which is undefined.
        if (particleNumber > std::numeric_limits<std::int64_t>::min()) {
            --particleNumber;
        }
        // The next particle was born one spawn interval earlier. Ages only rise, so the first one
        // past the limit ends the loop.
        age += 1.0 / rate;
    }
    if (!buffer.empty()) {
        renderer.renderParticles(buffer.data(), buffer.size());
        buffer.clear();
    }
}

} // namespace tavril
