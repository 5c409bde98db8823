/*
 * Transposes a matrix held as row vectors, so element [r][l] moves to [l][r].
 */
#include "model/transpose.h"

#include <stdexcept>

std::vector<std::vector<float>> transpose (const std::vector<std::vector<float>>& x)
{
    const size_t rows = x.size();
    // Entries beyond the first row's length in longer rows are ignored, and no rows gives an empty
    // result.
    const size_t columns = rows == 0 ? 0 : x.front().size();

    for (const auto& row : x)
        if (row.size() < columns)
            throw std::invalid_argument ("transpose: rows shorter than the first row");

    std::vector<std::vector<float>> result (columns, std::vector<float> (rows, 0.0f));
    for (size_t r = 0; r < rows; ++r)
        for (size_t l = 0; l < columns; ++l)
            result[l][r] = x[r][l];
    return result;
}
