#pragma once

#include <functional>

namespace tavril {

class Entity;

// A test of entities: frames, directions, geometry and visualizers answer
// whether they refer to an entity that passes it (an entity that has left the
// scene, say), so that whatever follows such an entity can be found.
using EntityPredicate = std::function<bool(const Entity&)>;

// Called with each entity of a walk over what something refers to.
using EntityVisitor = std::function<void(Entity&)>;

// The entity that takes an entity's place in what is rebuilt to follow
// others (the body of the same name once catalogs are read again); null
// where none does.
using EntityReplacement = std::function<Entity*(const Entity&)>;

// Whether the entity is there and passes the test.
inline bool passes(const Entity* entity, const EntityPredicate& test)
{
    return entity && test(*entity);
}

// Visits the entity when it is there.
inline void visitEntity(Entity* entity, const EntityVisitor& visit)
{
    if (entity) {
        visit(*entity);
    }
}

// Whether an entity that the walk visits passes the test.
inline bool anyVisitedPasses(const std::function<void(const EntityVisitor&)>& walk, const EntityPredicate& test)
{
    bool found = false;
    walk([&found, &test](Entity& entity) { found = found || test(entity); });
    return found;
}

} // namespace tavril
