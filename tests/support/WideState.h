#pragma once

// A state in the stream form of the state tree with as many root properties and children as asked, each
// child a PARAM with one property. Written straight into the stream, since building so wide a tree takes
// the same quadratic time as reading it. The state tests and the restore benchmark share it.

#include <juce_core/juce_core.h>

namespace test_states
{
inline juce::MemoryBlock wideState (int rootProperties, int children)
{
    juce::MemoryOutputStream out;
    out.writeString ("HLD-720");
    out.writeCompressedInt (rootProperties);
    for (int i = 0; i < rootProperties; ++i)
    {
        out.writeString ("p" + juce::String (i));
        juce::var (i).writeToStream (out);
    }
    out.writeCompressedInt (children);
    for (int i = 0; i < children; ++i)
    {
        out.writeString ("PARAM");
        out.writeCompressedInt (1);
        out.writeString ("id");
        juce::var ("c" + juce::String (i)).writeToStream (out);
        out.writeCompressedInt (0);
    }
    return out.getMemoryBlock();
}
} // namespace test_states
