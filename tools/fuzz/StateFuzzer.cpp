// libFuzzer target for restoring state: whatever the bytes of a state chunk or preset file,
// setStateInformation returns without crashing, hanging or exhausting memory, and the processor still
// has its twelve parameters, each at a finite value within its range, and a state it can save. The same
// bytes as a VST3 component chunk go through the check that the VST3 wrapper makes of its private data,
// which must read only inside them. The wrapper itself is fuzzed by vst3_state_fuzzer.
//
// An input whose first byte is odd is taken as edits to a real saved state rather than as the state
// itself: each three bytes name a position (two bytes) and the byte to put there. Such states stay
// readable, so their stored values (doubles, texts, types) are what gets mutated.
#include "processor/GuipluginAudioProcessor.h"
#include "ThrowawayHome.h"
#include "processor/Vst3ChunkCheck.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// Both live until the process ends: destroying JUCE's singletons from static destructors after
// libFuzzer's exit would tear them down twice.
juce::ScopedJuceInitialiser_GUI* juceLibrary = nullptr;
GuipluginAudioProcessor* processor = nullptr;

juce::MemoryBlock* savedState = nullptr;

// A saved state with every parameter away from its default, so every value is stored as a number.
juce::MemoryBlock makeSavedState (GuipluginAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (0.37f);
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return state;
}

juce::MemoryBlock editedSavedState (const uint8_t* edits, size_t size)
{
    auto state = *savedState;
    auto* bytes = static_cast<uint8_t*> (state.getData());
    for (size_t i = 0; i + 2 < size; i += 3)
        bytes[(edits[i] | edits[i + 1] << 8) % state.getSize()] = edits[i + 2];
    return state;
}

void restore (const void* data, size_t size)
{
    processor->setStateInformation (data, static_cast<int> (size));
}

// What a host reads back must be a usable value: finite, normalised, and a plain value in the range.
void checkParameters()
{
    if (processor->getParameters().size() != 12)
        std::abort();
    for (auto* parameter : processor->getParameters())
    {
        const float normalised = parameter->getValue();
        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            std::abort();
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const float plain = processor->apvts->getRawParameterValue (ranged->paramID)->load();
        const auto& range = ranged->getNormalisableRange();
        if (! std::isfinite (plain) || plain < range.start || plain > range.end)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The processor stages files in ~/Documents: keep them in a throw-away home, removed at exit (the
    // processor's own clean-up never runs).
    throwaway::pointHomeAt (throwaway::folderRemovedAtExit ("hld720-fuzz"));

    juceLibrary = new juce::ScopedJuceInitialiser_GUI();
    processor = new GuipluginAudioProcessor();
    savedState = new juce::MemoryBlock (makeSavedState (*processor));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t> (std::numeric_limits<int>::max()))
        return 0;
    Vst3ChunkCheck::isSafeToRead (data, static_cast<int> (size));

    if (size > 0 && (data[0] & 1) != 0)
    {
        const auto state = editedSavedState (data + 1, size - 1);
        restore (state.getData(), state.getSize());
    }
    else
    {
        restore (data, size);
    }

    checkParameters();
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    return 0;
}
