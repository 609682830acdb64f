#pragma once

namespace tavril {

class Entity;

// Live particles a view draws at most in one frame over all the scene's
// particle systems: two systems at their budget, and the three add-on scenes
// together (64,299) with room to spare. Every frame regenerates and draws
// each system, so many systems at their caps would stall the frames and fill
// the driver's memory with their quads.
constexpr double MaxSceneParticles = 100000.0;

// The share of its particles each of several drawings draws when together
// they ask for demand live particles against budget: 1 within the budget,
// budget / demand beyond it, so that all are thinned alike.
double particleShare(double demand, double budget);

// What an entity asks of the scene's particle budget: its geometry's demand
// while the entity is visible, else 0.
double particleDemand(const Entity& entity);

} // namespace tavril
