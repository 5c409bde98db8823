#include "processor/StateDataCheck.h"

#include <juce_core/juce_core.h>

namespace
{
// The framework's markers for the types of a stored property value.
enum ValueMarker
{
    intMarker = 1,
    trueMarker = 2,
    falseMarker = 3,
    doubleMarker = 4,
    stringMarker = 5,
    int64Marker = 6,
    arrayMarker = 7,
    binaryMarker = 8,
};

// Mirrors the framework's tree and value readers step for step, using the same stream primitives so
// every position and every empty-string decision is the same, and refuses the counts those readers would
// act on blindly.
class Walker
{
public:
    Walker (const void* data, size_t size) : input (data, size, false) {}

    bool tree (int depth, bool& isValid)
    {
        if (depth > StateDataCheck::maxDepth)
            return false;

        isValid = input.readString().isNotEmpty();
        if (! isValid)
            return true;
        if (++numTrees > StateDataCheck::maxTrees)
            return false;

        const int numProperties = input.readCompressedInt();
        if (numProperties < 0)
            return true; // the reader stops here and keeps what it has
        if (! plausibleCount (numProperties))
            return false;

        for (int i = 0; i < numProperties; ++i)
            if (input.readString().isNotEmpty() && ! (countValue() && value (depth + 1)))
                return false;

        const int numChildren = input.readCompressedInt();
        if (! plausibleCount (numChildren)) // also sizes the reader's child array up front
            return false;

        for (int i = 0; i < numChildren; ++i)
        {
            bool childIsValid = false;
            if (! tree (depth + 1, childIsValid))
                return false;
            if (! childIsValid)
                break;
        }
        return true;
    }

private:
    bool value (int depth)
    {
        if (depth > StateDataCheck::maxDepth)
            return false;

        const int numBytes = input.readCompressedInt();
        if (numBytes <= 0)
            return true;

        switch (input.readByte())
        {
            case intMarker: input.readInt(); return true;
            case int64Marker: input.readInt64(); return true;
            case doubleMarker: input.readDouble(); return true;
            case trueMarker:
            case falseMarker: return true;
            case stringMarker: input.skipNextBytes (numBytes - 1); return true;
            case binaryMarker:
                // The reader allocates the stated size before it reads.
                if (! plausibleCount (numBytes - 1))
                    return false;
                input.skipNextBytes (numBytes - 1);
                return true;
            case arrayMarker:
            {
                const int numElements = input.readCompressedInt();
                if (! plausibleCount (numElements))
                    return false;
                for (int i = 0; i < numElements; ++i)
                    if (! (countValue() && value (depth + 1)))
                        return false;
                return true;
            }
            default: input.skipNextBytes (numBytes - 1); return true;
        }
    }

    // Each stored property costs the reader a search through those of its tree read before it, and each
    // new name a place in the framework's string pool: bounding the values bounds that quadratic time.
    bool countValue() { return ++numValues <= StateDataCheck::maxValues; }

    // A count the remaining bytes could hold, give or take the slack a truncated stream may leave.
    bool plausibleCount (int count)
    {
        return count < 0 || static_cast<size_t> (count) <= static_cast<size_t> (input.getNumBytesRemaining()) + StateDataCheck::slack;
    }

    juce::MemoryInputStream input;
    int numTrees = 0;
    int numValues = 0;
};
} // namespace

bool StateDataCheck::isSafeToRead (const void* data, size_t size)
{
    Walker walker (data, size);
    bool isValid = false;
    return walker.tree (0, isValid);
}
