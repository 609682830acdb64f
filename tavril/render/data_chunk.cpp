/*
 * Holds a file's bytes in a vector the chunk owns, filled by copying or by moving.
 */
#include "tavril/render/data_chunk.h"

#include <utility>

namespace tavril {

DataChunk::DataChunk(const void* data, std::uint64_t size)
{
    // Null data or a zero size leaves the chunk empty, with size() 0.
    if (data && size > 0) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        m_data.assign(bytes, bytes + size);
    }
}

DataChunk::DataChunk(std::vector<unsigned char>&& bytes)
    : m_data(std::move(bytes))
{
}

DataChunk::~DataChunk() = default;

std::string DataChunk::className() const
{
    return "DataChunk";
}

} // namespace tavril
