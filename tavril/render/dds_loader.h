#pragma once

#include "tavril/scene/object.h"

#include <string>

namespace tavril {

class DataChunk;
class TextureMap;

// Uploads DXT1, DXT3 and DXT5 compressed DDS images of power-of-two size
// without decompressing them.
class DDSLoader : public Object {
public:
    DDSLoader();
    ~DDSLoader() override;

    virtual std::string className() const;

    // Checks the header and generates the texture from the chunk. On failure
    // errorMessage says why; only missing image data marks the texture failed.
    bool load(TextureMap* texture, const DataChunk* chunk);

    std::string errorMessage() const { return m_errorMessage; }

private:
    bool fail(const char* message);

    std::string m_errorMessage;
};

} // namespace tavril
