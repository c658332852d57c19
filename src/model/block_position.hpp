#pragma once
// Position of one block in a block-sparse pattern.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "solvers/block_system.hpp"

namespace zan {

// Position of block (row, column) in the block structure of `rows` rows given by its row starts and
// column indices, -1 when the row does not hold that column or lies outside the structure. Rows are
// sorted, so the search bisects the row's slice of column indices.
inline std::int32_t blockPosition(std::int32_t rows, const std::vector<std::int32_t>& rowPtr,
                                  const std::vector<std::int32_t>& colIdx, std::int32_t row,
                                  std::int32_t column) {
    if (row < 0 || row >= rows) return -1;
    const auto first = colIdx.begin() + rowPtr[static_cast<std::size_t>(row)];
    const auto last = colIdx.begin() + rowPtr[static_cast<std::size_t>(row) + 1];
    const auto it = std::lower_bound(first, last, column);
    if (it == last || *it != column) return -1;
    return static_cast<std::int32_t>(it - colIdx.begin());
}

// Position of block (row, column) in a pattern, -1 when the row does not hold that column or lies
// outside the pattern.
template <int N>
inline std::int32_t blockPosition(const BlockPattern<N>& pattern, std::int32_t row, std::int32_t column) {
    return blockPosition(pattern.rows, pattern.rowPtr, pattern.colIdx, row, column);
}

}  // namespace zan
