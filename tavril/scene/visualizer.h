#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/geometry.h"

#include <string>

namespace tavril {

// A decoration an entity holds by tag, drawing its geometry (which may be
// null). Only the counted base is here so far; the kinds add the rest.
class Visualizer : public Object {
public:
    ~Visualizer() override;

    virtual std::string className() const;

    Geometry* geometry() const { return m_geometry.get(); }

protected:
    explicit Visualizer(const CountedPtr<Geometry>& geometry);

private:
    CountedPtr<Geometry> m_geometry;
};

} // namespace tavril
