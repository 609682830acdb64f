#pragma once

#include "tavril/geometry/initial_state_generator.h"
#include "tavril/geometry/particle.h"
#include "tavril/geometry/particle_budget.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavril {

class ParticleRenderer;

// Spawns particles at a fixed rate from the start time to the end time; each
// lives for the lifetime. Nothing is stored: every frame regenerates the
// particles alive at the frame's time from their numbers, so the picture is
// the same whatever the frame rate, direction of time or jumps.
class ParticleEmitter : public Object {
public:
    static constexpr int MaxColorKeys = 5;

    // Start and end 0, lifetime 1 s, rate 1 per s, no force, one white key,
    // no velocity variation or trace, emissive, a point generator at rest at the origin.
    ParticleEmitter();
    ~ParticleEmitter() override;

    virtual std::string className() const;

    InitialStateGenerator* generator() const { return m_generator.get(); }
    // Null keeps the current generator.
    void setGenerator(const CountedPtr<InitialStateGenerator>& generator);

    // TDB seconds.
    double startTime() const { return m_startTime; }
    void setStartTime(double t) { m_startTime = t; }
    double endTime() const { return m_endTime; }
    void setEndTime(double t) { m_endTime = t; }
    // Seconds.
    double lifetime() const { return m_lifetime; }
    void setLifetime(double seconds) { m_lifetime = seconds; }
    // Particles per second.
    double spawnRate() const { return m_spawnRate; }
    void setSpawnRate(double rate) { m_spawnRate = rate; }
    // Constant acceleration, km/s².
    const Eigen::Vector3f& force() const { return m_force; }
    void setForce(const Eigen::Vector3f& force) { m_force = force; }
    // Sizes at birth and at the end of the lifetime, km.
    float startSize() const { return m_startSize; }
    void setStartSize(float size) { m_startSize = size; }
    float endSize() const { return m_endSize; }
    void setEndSize(float size) { m_endSize = size; }

    // Key index 0..4 as (red, green, blue, opacity); other indices are ignored.
    void setColorKey(int index, const Eigen::Vector3f& color, float opacity);
    const Eigen::Vector4f& colorKey(int index) const { return m_colorKeys[std::size_t(index)]; }
    // Keys the particles run through over their lifetime; values above 5 use
    // five, values below 2 key 0 only.
    std::int32_t colorKeyCount() const { return m_colorKeyCount; }
    void setColorKeyCount(std::int32_t count) { m_colorKeyCount = count; }

    // Radius of a random velocity added to each start velocity, km/s.
    float velocityVariation() const { return m_velocityVariation; }
    void setVelocityVariation(float variation) { m_velocityVariation = variation; }
    // Seconds of velocity drawn as a trace behind each particle; 0 draws squares.
    float traceLength() const { return m_traceLength; }
    void setTraceLength(float length) { m_traceLength = length; }
    // Kept for the catalog; drawing uses neither.
    bool isEmissive() const { return m_emissive; }
    void setEmissive(bool emissive) { m_emissive = emissive; }
    float phaseAsymmetry() const { return m_phaseAsymmetry; }
    void setPhaseAsymmetry(float asymmetry) { m_phaseAsymmetry = asymmetry; }

    // Radius (km) that holds every particle: the generator's bounds, the
    // lifetime's travel and the force's drift, in single precision.
    float boundingRadius() const;

    // Particles it asks to keep alive at once while it spawns: spawn rate ×
    // lifetime, whole, though a frame produces at most MaxEmitterParticles;
    // 0 when generateParticles would produce nothing.
    double requestedParticles() const;

    // Produces the particles alive at t, youngest first, into the buffer
    // (emptied first, filled up to its capacity) and hands each full buffer
    // and the rest to the renderer. share (at most 1; above counts as 1) is
    // the part of the particles drawn: the emitter spawns at share × its rate,
    // so a thinned cloud keeps its shape and every particle it draws lives its
    // whole life, the same at every frame. Nothing happens unless the times,
    // rate, lifetime and rate × lifetime are finite, rate, lifetime and share
    // above 0; at most MaxEmitterParticles are produced.
    void generateParticles(
        double t, std::vector<Particle>& buffer, ParticleRenderer& renderer, double share = 1.0) const;

private:
    // Whether the settings, at this spawn rate, produce particles at some time.
    bool producesParticles(double rate) const;

    CountedPtr<InitialStateGenerator> m_generator;
    double m_startTime = 0.0;
    double m_endTime = 0.0;
    double m_lifetime = 1.0;
    double m_spawnRate = 1.0;
    Eigen::Vector3f m_force = Eigen::Vector3f::Zero();
    float m_startSize = 0.0f;
    float m_endSize = 0.0f;
    std::array<Eigen::Vector4f, MaxColorKeys> m_colorKeys;
    std::int32_t m_colorKeyCount = 1;
    float m_velocityVariation = 0.0f;
    float m_traceLength = 0.0f;
    bool m_emissive = true;
    float m_phaseAsymmetry = 0.0f;
};

} // namespace tavril
