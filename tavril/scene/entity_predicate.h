#pragma once

#include <functional>

namespace tavril {

class Entity;

// A test of entities: frames, directions, geometry and visualizers answer
// whether they refer to an entity that passes it (an entity that has left the
// scene, say), so that whatever follows such an entity can be found.
using EntityPredicate = std::function<bool(const Entity&)>;

// Whether the entity is there and passes the test.
inline bool passes(const Entity* entity, const EntityPredicate& test)
{
    return entity && test(*entity);
}

} // namespace tavril
