#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Level measures over a whole buffer, in dB relative to full scale.
class SignalLevels
{
public:
    static float peakDb (const juce::AudioBuffer<float>& audio);
    static float rmsDb (const juce::AudioBuffer<float>& audio);
    static bool allFinite (const juce::AudioBuffer<float>& audio);
    // Largest absolute sample difference; infinite when the shapes differ.
    static float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
};
