/*
 * Provides the base generator's destructor and the class name that subclasses may override.
 */
#include "tavril/geometry/initial_state_generator.h"

namespace tavril {

InitialStateGenerator::~InitialStateGenerator() = default;

std::string InitialStateGenerator::className() const
{
    return "InitialStateGenerator";
}

} // namespace tavril
