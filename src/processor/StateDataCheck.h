#pragma once

#include <cstddef>

// Walks a state chunk in the framework's tree-stream form, exactly as the framework's reader would,
// without building anything, and says whether reading it is safe. The reader trusts the counts and sizes
// inside the data, so damaged or hostile data could make it allocate gigabytes, loop billions of times
// or recurse until the stack runs out, and its time grows with the square of the number of properties;
// such data is refused here. Valid data, truncated data and trees of other types all pass, so the
// framework reads them as it always does.
class StateDataCheck
{
public:
    static bool isSafeToRead (const void* data, size_t size);

    // Deepest nesting of trees and arrays accepted.
    static constexpr int maxDepth = 64;
    // Most trees and stored values (properties and array elements, over the whole state) accepted. Our
    // state holds 13 trees and 26 values; a product with hundreds of parameters stays far below too,
    // and the largest state accepted restores in some 30 ms (processor_benchmark).
    static constexpr int maxTrees = 4096;
    static constexpr int maxValues = 8192;
    // How many loop turns or bytes past the end of the data a count may ask for.
    static constexpr size_t slack = 1024;
};
