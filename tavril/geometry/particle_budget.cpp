/*
 * Works out how far a particle demand must be thinned to fit a budget, and what one entity adds to
 * that demand.
 */
#include "tavril/geometry/particle_budget.h"

#include "tavril/scene/entity.h"
#include "tavril/scene/geometry.h"

namespace tavril {

double particleShare(double demand, double budget)
{
    // 200000 against 100000 gives 0.5.
    return demand > budget ? budget / demand : 1.0;
}

double particleDemand(const Entity& entity)
{
    const Geometry* geometry = entity.geometry();
    return entity.isVisible() && geometry ? geometry->particleDemand() : 0.0;
}

} // namespace tavril
