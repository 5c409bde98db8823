#pragma once

// Checks a VST3 component state before the framework's VST3 wrapper reads it. The wrapper appends its own
// private data to our state: the state, eight zero bytes, a small tree (the bypass), the tree's size as an
// eight-byte number and the text "JUCEPrivateData". On restore it trusts that size: a damaged one sends it
// reading far outside the chunk, and a damaged tree makes its tree reader act on hostile counts. Both
// happen before our own state check runs, so the wrapper is built to ask here first (see
// Vst3ClientPatch.cmake) and ignores a chunk that is refused.
class Vst3ChunkCheck
{
public:
    // True when the wrapper may read the chunk: no private data at its end, or private data that fits
    // inside the chunk and that the tree reader can survive. What lies in front of it is the state, which
    // the processor checks itself.
    static bool isSafeToRead (const void* data, int size);
};
