#pragma once

#include <vector>

// Returns the transpose of a matrix held as row vectors. The row length is taken from the first row;
// a later row shorter than that throws std::invalid_argument rather than being read past its end.
std::vector<std::vector<float>> transpose (const std::vector<std::vector<float>>& x);
