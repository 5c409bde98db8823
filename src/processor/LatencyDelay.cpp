/*
 * Runs each channel through its own ring of delay samples. process() swaps every sample for the
 * one written delay samples earlier, and write() only stores samples. Both go through run(), which
 * starts every channel at the same shared position and moves it on once per block.
 */
#include "processor/LatencyDelay.h"

void LatencyDelay::setShape (int numChannels, int delaySamples)
{
    if (numChannels == line.getNumChannels() && delaySamples == delay)
        return;
    delay = juce::jmax (0, delaySamples);
    line.setSize (numChannels, delay);
    reset();
}

void LatencyDelay::reset()
{
    line.clear();
    position = 0;
}

void LatencyDelay::process (juce::dsp::AudioBlock<float>& block)
{
    run<true> (block);
}

void LatencyDelay::write (const juce::dsp::AudioBlock<float>& block)
{
    run<false> (block);
}

template <bool replace>
void LatencyDelay::run (const juce::dsp::AudioBlock<float>& block)
{
    const int n = static_cast<int> (block.getNumSamples());
    if (delay == 0 || n == 0)
        return;

    const int channels = juce::jmin (line.getNumChannels(), static_cast<int> (block.getNumChannels()));
    for (int channel = 0; channel < channels; ++channel)
    {
        float* ring = line.getWritePointer (channel);
        float* samples = block.getChannelPointer (static_cast<size_t> (channel));
        int at = position;
        for (int i = 0; i < n; ++i)
        {
            // Reading before overwriting matters here: this slot still holds the sample written
            // delay samples ago.
            const float delayed = ring[at];
            ring[at] = samples[i];
            if constexpr (replace)
                samples[i] = delayed;
            if (++at == delay)
                at = 0;
        }
    }
    // With delay 3, position 0 and a 4-sample block, the slots used are 0, 1, 2, 0, and position
    // becomes 4 % 3 = 1.
    position = (position + n) % delay;
}
