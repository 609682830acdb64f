#pragma once

#include "tavril/scene/object.h"

#include <string>

namespace tavril {

// One texture, shared by reference count. Only the counted base is here so
// far; creation, upload and eviction come with the texture cache.
class TextureMap : public Object {
public:
    TextureMap() = default;
    ~TextureMap() override;

    virtual std::string className() const;
};

} // namespace tavril
