#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Makes the parameter values of a state about to be restored safe to take. A value that is not a finite
// number (NaN, an infinity, a text that reads as one) would reach its parameter as NaN or as an end of
// its range, and a host shows and stores NaN: such a value is dropped, so the parameter takes its
// default, as for a child without a value. A finite value outside the range is limited to the range, as
// the parameter itself would limit it (and before it is narrowed to single precision).
class RestoredValueCheck
{
public:
    // Checks the "value" of every child of state whose "id" names one of the parameters.
    static void repair (juce::ValueTree& state, const juce::Array<juce::AudioProcessorParameter*>& parameters);
};
