#include "processor/CountedFade.h"

#include <cmath>

void CountedFade::setRampDownSamples (int samples)
{
    rampDownSamples = juce::jmax (1, samples);
}

void CountedFade::restartFromSilence (int steps)
{
    remaining = steps;
    samplesIntoStep = 0;
    gain = 0.0f;
}

void CountedFade::process (juce::AudioBuffer<float>& buffer, int numChannels)
{
    const int count = remaining.load();
    if (count != countLeft)
        samplesIntoStep = 0; // a count was stored since the last block: its fade starts here
    if (count <= 0)
    {
        countLeft = count;
        gain = 1.0f;
        decrement = 0.0f;
        return;
    }

    const int n = buffer.getNumSamples();
    if (count >= 3 && decrement == 0.0f)
    {
        // The clearing starts: down from where the gain stands within the steps it has, never a cut.
        const int step = n <= longestStep ? n : longestStep;
        const int clearing = juce::jmax (1, (count - 2) * step - samplesIntoStep);
        decrement = gain / static_cast<float> (juce::jmin (rampDownSamples, clearing));
        if (decrement == 0.0f)
            decrement = 1.0f; // silent already
    }
    else if (count < 3)
    {
        decrement = 0.0f;
    }
    int steps = 1;
    if (n <= longestStep)
    {
        processSection (buffer, numChannels, 0, n, count, 0.0f, 1.0f);
        samplesIntoStep = 0;
    }
    else
    {
        steps = processLongBlock (buffer, numChannels, count);
    }

    // A count stored meanwhile by another thread is reduced, not lost.
    int current = count;
    while (! remaining.compare_exchange_weak (current, juce::jmax (0, current - steps)))
    {
    }
    countLeft = juce::jmax (0, current - steps);
    if (current != count)
        samplesIntoStep = 0;
}

// Returns the number of steps completed in the block.
int CountedFade::processLongBlock (juce::AudioBuffer<float>& buffer, int numChannels, int count)
{
    const int n = buffer.getNumSamples();
    int start = 0, steps = 0;
    while (start < n && count - steps > 0)
    {
        const int length = juce::jmin (n - start, longestStep - samplesIntoStep);
        const float from = static_cast<float> (samplesIntoStep) / longestStep;
        const float to = static_cast<float> (samplesIntoStep + length) / longestStep;
        processSection (buffer, numChannels, start, length, count - steps, from, to);
        start += length;
        samplesIntoStep += length;
        if (samplesIntoStep == longestStep)
        {
            samplesIntoStep = 0;
            ++steps;
        }
    }
    return steps;
}

// Part of one step, from and to given as fractions of the step.
void CountedFade::processSection (juce::AudioBuffer<float>& buffer, int numChannels, int start, int length, int count,
                                  float from, float to)
{
    if (count >= 3)
    {
        rampDownOrClear (buffer, numChannels, start, length);
        return;
    }
    const float base = count == 2 ? 0.0f : 0.5f;
    for (int channel = 0; channel < numChannels; ++channel)
        buffer.applyGainRamp (channel, start, length, base + 0.5f * from, base + 0.5f * to);
    gain = base + 0.5f * to;
}

void CountedFade::rampDownOrClear (juce::AudioBuffer<float>& buffer, int numChannels, int start, int length)
{
    if (length == 0)
        return; // a block without samples has no channel data to ask for
    const int ramped = juce::jmin (length, static_cast<int> (std::ceil (gain / decrement)));
    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* samples = buffer.getWritePointer (channel, start);
        float sampleGain = gain;
        for (int i = 0; i < ramped; ++i)
        {
            sampleGain = juce::jmax (0.0f, sampleGain - decrement);
            samples[i] *= sampleGain;
        }
        juce::FloatVectorOperations::clear (samples + ramped, length - ramped);
    }
    gain = juce::jmax (0.0f, gain - static_cast<float> (ramped) * decrement);
}
