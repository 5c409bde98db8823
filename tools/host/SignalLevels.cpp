/*
 * Whole-buffer measures for comparing renders: peak and RMS in dB over all channels together, a
 * finiteness check, and the largest sample difference between two buffers. Silence and empty
 * buffers read as -200 dB instead of minus infinity.
 */
#include "SignalLevels.h"

#include <cmath>
#include <limits>

namespace
{
// gainToDecibels returns this floor for zero gain and for any gain whose dB value would fall below
// it.
constexpr float silenceDb = -200.0f;
}

float SignalLevels::peakDb (const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        peak = juce::jmax (peak, audio.getMagnitude (channel, 0, audio.getNumSamples()));
    return juce::Decibels::gainToDecibels (peak, silenceDb);
}

float SignalLevels::rmsDb (const juce::AudioBuffer<float>& audio)
{
    double sum = 0.0;
    // All channels are summed in double as one population rather than averaged per channel. For
    // example, a channel of constant 1.0 beside a silent one gives a mean square of 0.5, about -3
    // dB.
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += static_cast<double> (audio.getSample (channel, i)) * static_cast<double> (audio.getSample (channel, i));
    // The jmax keeps an empty buffer from dividing by zero; its sum is 0, so it reads as the
    // floor.
    const auto count = static_cast<double> (juce::jmax (1, audio.getNumChannels() * audio.getNumSamples()));
    return juce::Decibels::gainToDecibels (static_cast<float> (std::sqrt (sum / count)), silenceDb);
}

bool SignalLevels::allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (channel, i)))
                return false;
    return true;
}

float SignalLevels::maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Mismatched shapes return infinity, so any tolerance check fails rather than comparing only
    // part of a buffer.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();
    float largest = 0.0f;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return largest;
}
