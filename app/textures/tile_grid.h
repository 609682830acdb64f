#pragma once

#include <cstdint>
#include <limits>

// The tile grid of a tile pyramid: level L has 2^(L+1) columns and 2^L rows.
// Catalogs may give any number of levels, so powers of two are never
// formed by shifting past the integer's width.

// Whether column and row lie inside the grid of the level.
inline bool tileInsideGrid(std::uint32_t level, std::uint32_t column, std::uint32_t row)
{
    const bool columnInside = level >= 31 || column < (2u << level);
    const bool rowInside = level >= 32 || row < (1u << level);
    return columnInside && rowInside;
}

// The row counted from the north: 2^level - 1 - row. Past level 63 the
// count saturates at 2^64 - 1 - row.
inline std::uint64_t tileRowFromNorth(std::uint32_t level, std::uint32_t row)
{
    const std::uint64_t last
        = level >= 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t(1) << level) - 1;
    return last - row;
}
