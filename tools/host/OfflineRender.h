#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Renders audio through a hosted plug-in offline, block by block as a host's audio callback would.
class OfflineRender
{
public:
    struct Result
    {
        juce::AudioBuffer<float> output; // aligned with the input: the reported latency is taken out
        int latencySamples = 0;
        int prerollSamples = 0;
    };

    // Gives the plug-in the same channel set on its main input and output and prepares it. False when
    // the plug-in refuses the layout.
    static bool prepare (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, int numChannels);

    // Processes the buffer in place, in blocks of at most blockSize samples.
    static void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize);

    // Runs prerollSamples of silence first (the first fade and the gain ramps settle there), then the
    // input followed by latency-long silence, and returns the output with the latency removed.
    static Result process (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, int blockSize,
                           int prerollSamples);
};
