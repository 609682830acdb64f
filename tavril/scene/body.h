#pragma once

#include "tavril/scene/entity.h"

namespace tavril {

// The entity kind with a drawable geometry (which may be null).
class Body : public Entity {
public:
    Body();
    ~Body() override;

    std::string className() const override;
    Geometry* geometry() const override;
    void setGeometry(const CountedPtr<Geometry>& geometry);

private:
    CountedPtr<Geometry> m_geometry;
};

} // namespace tavril
