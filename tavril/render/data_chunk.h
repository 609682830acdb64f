#pragma once

#include "tavril/scene/object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavril {

// The raw bytes of a file, copied from whoever read it.
class DataChunk : public Object {
public:
    DataChunk(const void* data, std::uint64_t size);
    ~DataChunk() override;

    virtual std::string className() const;

    const unsigned char* data() const { return m_data.data(); }
    std::uint64_t size() const { return m_data.size(); }

private:
    std::vector<unsigned char> m_data;
};

} // namespace tavril
