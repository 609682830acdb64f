#pragma once

#include "tavril/scene/object.h"

#include <string>

namespace tavril {

// The drawable shape a body holds and a visualizer draws. Only the counted
// base is here so far; drawing and picking come with the geometry kinds.
class Geometry : public Object {
public:
    ~Geometry() override;

    virtual std::string className() const;

protected:
    Geometry() = default;
};

} // namespace tavril
