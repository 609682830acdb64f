#pragma once

#include <cstdint>

namespace tavril {

class Entity;

// Live particles drawn at most in one frame, by one emitter, by one particle
// system and by a view over all its systems. Every frame regenerates and draws
// each system, so unbounded particles would stall the frames and fill the
// driver's memory with their quads.
//
// One emitter: the catalog's limit on spawn rate × lifetime, so that an
// emitter built in code cannot stall a frame either.
constexpr std::int64_t MaxEmitterParticles = 200000;
// One system, whose emitters are thinned alike beyond it: twice the largest
// add-on scene (24,000), and few enough that software GL draws a view holding
// them at over half the rate of the same view without them.
constexpr std::int64_t MaxSystemParticles = 50000;
// A view, whose systems are thinned alike beyond it: two systems at their
// budget, and the three add-on scenes together (64,299) with room to spare.
constexpr std::int64_t MaxSceneParticles = 100000;

// The share of its particles each of several drawings draws when together
// they ask for demand live particles against budget: 1 within the budget,
// budget / demand beyond it, so that all are thinned alike.
double particleShare(double demand, double budget);

// What an entity asks of the scene's particle budget: its geometry's demand
// while the entity is visible, else 0.
double particleDemand(const Entity& entity);

} // namespace tavril
