/*
 * Blends an outgoing signal into the current one, sample by sample. The gain comes from
 * FadeRamp::shape applied to the crossfade's progress; setLength sets the length and leaves no
 * crossfade running.
 */
#include "processor/PathCrossfade.h"

#include "processor/FadeRamp.h"

void PathCrossfade::setLength (int samples)
{
    length = juce::jmax (1, samples);
    position = length;
}

void PathCrossfade::mixInto (juce::dsp::AudioBlock<float> current, const juce::dsp::AudioBlock<float>& outgoing,
                             int factor) const
{
    const auto numSamples = current.getNumSamples();
    const double stepsPerSample = 1.0 / (static_cast<double> (length) * factor);
    const double first = static_cast<double> (position) * factor;
    for (size_t channel = 0; channel < current.getNumChannels(); ++channel)
    {
        float* into = current.getChannelPointer (channel);
        const float* from = outgoing.getChannelPointer (channel);
        for (size_t i = 0; i < numSamples; ++i)
        {
            // Progress is (position * factor + i + 1) / (length * factor). With length 4, factor 2
            // and position 0, the first sample gets 1/8 and the eighth gets exactly 1.
            const float g = FadeRamp::shape ((first + static_cast<double> (i) + 1.0) * stepsPerSample);
            into[i] = g * into[i] + (1.0f - g) * from[i];
        }
    }
}
