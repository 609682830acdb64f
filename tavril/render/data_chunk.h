#pragma once

#include "tavril/scene/object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavril {

// The raw bytes of a file, copied from whoever read it or adopted whole.
class DataChunk : public Object {
public:
    DataChunk(const void* data, std::uint64_t size);
    // Takes over the bytes without copying them: a file of hundreds of
    // megabytes is then held once, not twice, while it changes hands.
    explicit DataChunk(std::vector<unsigned char>&& bytes);
    ~DataChunk() override;

    virtual std::string className() const;

    const unsigned char* data() const { return m_data.data(); }
    std::uint64_t size() const { return m_data.size(); }

private:
    std::vector<unsigned char> m_data;
};

} // namespace tavril
