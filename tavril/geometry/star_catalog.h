#pragma once

#include "tavril/scene/object.h"

#include <string>

namespace tavril {

// The stars that the sky layers draw. Only the counted base is here so far;
// the records and their look-up come with the star field.
class StarCatalog : public Object {
public:
    StarCatalog();
    ~StarCatalog() override;

    virtual std::string className() const;
};

} // namespace tavril
