#pragma once

#include <cstddef>

// Walks a state chunk in the framework's tree-stream form, exactly as the framework's reader would,
// without building anything, and says whether reading it is safe. The reader trusts the counts and sizes
// inside the data, so damaged or hostile data could make it allocate gigabytes, loop billions of times
// or recurse until the stack runs out; such data is refused here. Valid data, truncated data and trees
// of other types all pass, so the framework reads them as it always does.
class StateDataCheck
{
public:
    static bool isSafeToRead (const void* data, size_t size);

    // Deepest nesting of trees and arrays accepted.
    static constexpr int maxDepth = 64;
    // How many loop turns or bytes past the end of the data a count may ask for.
    static constexpr size_t slack = 1024;
};
