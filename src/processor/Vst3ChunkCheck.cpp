/*
 * Decides whether a VST3 chunk's tail can be read: when the chunk ends in the private-data marker,
 * it reads the little-endian size stored just before the marker, checks that the private bytes,
 * the size field, the marker and the zero separator all fit inside the chunk, and hands the
 * private bytes to StateDataCheck. A chunk without the marker is accepted here and left to the
 * processor's own state check.
 */
#include "processor/Vst3ChunkCheck.h"

#include "processor/StateDataCheck.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>

namespace
{
const char* const privateDataMarker = "JUCEPrivateData";
constexpr size_t sizeFieldBytes = sizeof (std::uint64_t);
constexpr size_t separatorBytes = sizeof (std::int64_t); // the zeros between the state and the private data

// The marker test as the wrapper makes it, so both agree on which chunks carry private data.
bool endsWithMarker (const char* data, size_t size)
{
    const size_t markerBytes = std::strlen (privateDataMarker);
    // Too short to hold the marker and a size field, so the chunk counts as carrying no private
    // data.
    if (size < markerBytes + sizeFieldBytes)
        return false;
    const juce::String tail (juce::CharPointer_UTF8 (data + size - markerBytes), juce::CharPointer_UTF8 (data + size));
    return tail == privateDataMarker;
}
} // namespace

bool Vst3ChunkCheck::isSafeToRead (const void* data, int size)
{
    // A null pointer with size zero gets past this test and is then accepted, since it is too
    // short to end in the marker.
    if (size < 0 || (data == nullptr && size > 0))
        return false;

    const auto* bytes = static_cast<const char*> (data);
    const auto total = static_cast<size_t> (size);
    if (! endsWithMarker (bytes, total))
        return true;

    const size_t markerBytes = std::strlen (privateDataMarker);
    std::uint64_t privateBytes = 0;
    // memcpy, because the size field sits at an arbitrary and possibly unaligned offset.
    std::memcpy (&privateBytes, bytes + total - markerBytes - sizeFieldBytes, sizeFieldBytes);
    privateBytes = juce::ByteOrder::swapIfBigEndian (privateBytes);

    const size_t framing = markerBytes + sizeFieldBytes + separatorBytes;
    // Testing total against framing first keeps the subtraction from wrapping: with a 15-byte
    // marker, framing is 31, so a 100-byte chunk allows at most 69 private bytes.
    if (total < framing || privateBytes > total - framing)
        return false;

    const char* privateData = bytes + total - markerBytes - sizeFieldBytes - privateBytes;
    return privateBytes == 0 || StateDataCheck::isSafeToRead (privateData, static_cast<size_t> (privateBytes));
}
