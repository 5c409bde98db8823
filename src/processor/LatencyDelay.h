#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// Delays audio by a whole number of samples, every channel alike, so that the paths that do not pass
// the oversamplers come out at the latency the host is told. Real-time safe once sized: process() and
// write() neither allocate nor lock.
class LatencyDelay
{
public:
    // Sizes the delay. The samples it holds are kept when neither the channel count nor the length
    // changes, and cleared otherwise. Allocates.
    void setShape (int numChannels, int delaySamples);

    // Fills the delay with silence.
    void reset();

    int getDelaySamples() const { return delay; }

    // Replaces the block's first channels with themselves delayed.
    void process (juce::dsp::AudioBlock<float>& block);

    // Takes the block in without changing it, so the delay stays filled while its output is not used.
    void write (const juce::dsp::AudioBlock<float>& block);

private:
    template <bool replace>
    void run (const juce::dsp::AudioBlock<float>& block);

    juce::AudioBuffer<float> line; // one ring of delay samples per channel, sharing one position
    int delay = 0;
    int position = 0;
};
