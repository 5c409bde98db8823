/*
 * Drives a hosted plug-in offline in a host's order. prepare sets matching input and output
 * layouts and calls prepareToPlay. process then runs a silent preroll, reads the latency, and
 * renders the input padded with that many zeros. Both passes go through processInBlocks, which
 * copies each slice of the caller's buffer into one scratch buffer sized to the plug-in's
 * channels, processes it, and copies it back.
 */
#include "OfflineRender.h"

#include "HostedPlugin.h"

bool OfflineRender::prepare (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, int numChannels)
{
    // canonicalChannelSet gives mono for 1 and stereo for 2, and using the same set on both sides
    // gives the plug-in as many inputs as outputs.
    const auto set = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! plugin.setBusesLayout (layout))
        return false;

    plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);
    // A VST3 plug-in announces the latency it set while being prepared through the message thread.
    HostedPlugin::runMessageLoopFor (100);
    return true;
}

void OfflineRender::processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize)
{
    // The scratch buffer takes the wider of the plug-in's two sides. Only channels present in both
    // the plug-in and the caller's buffer are copied, so extra plug-in channels get silence and
    // extra caller channels are left untouched.
    const int pluginChannels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    const int channels = juce::jmin (pluginChannels, audio.getNumChannels());
    juce::AudioBuffer<float> block (pluginChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int length = juce::jmin (blockSize, audio.getNumSamples() - start);
        // This view over the scratch memory has the slice's length, so a short last block is
        // passed at its real size without reallocating. For example, 1000 samples in blocks of 256
        // give three blocks of 256 and one of 232.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), pluginChannels, length);
        // Cleared every time so that channels not copied from the caller do not carry the previous
        // block's output into the plug-in.
        view.clear();
        for (int channel = 0; channel < channels; ++channel)
            view.copyFrom (channel, 0, audio, channel, start, length);

        plugin.processBlock (view, midi);
        // Cleared so that whatever processBlock left in the buffer is not handed to the plug-in
        // with the next block.
        midi.clear();

        for (int channel = 0; channel < channels; ++channel)
            audio.copyFrom (channel, start, view, channel, 0, length);
    }
}

OfflineRender::Result OfflineRender::process (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                              int blockSize, int prerollSamples)
{
    Result result;
    result.prerollSamples = prerollSamples;

    // A preroll of 0 gives an empty buffer, and processInBlocks then runs no block.
    juce::AudioBuffer<float> silence (input.getNumChannels(), prerollSamples);
    silence.clear();
    processInBlocks (plugin, silence, blockSize);

    // LV2 reports latency through an output port, so it is read after the plug-in has run.
    result.latencySamples = juce::jmax (0, plugin.getLatencySamples());

    // The input is followed by latency-many zeros so the delayed tail comes out. For example,
    // 48000 input samples with a latency of 64 render 48064 samples, and samples 64 to 48063 are
    // kept. The clamp above keeps this offset from ever being negative.
    juce::AudioBuffer<float> audio (input.getNumChannels(), input.getNumSamples() + result.latencySamples);
    audio.clear();
    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        audio.copyFrom (channel, 0, input, channel, 0, input.getNumSamples());
    processInBlocks (plugin, audio, blockSize);

    result.output.setSize (input.getNumChannels(), input.getNumSamples());
    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        result.output.copyFrom (channel, 0, audio, channel, result.latencySamples, input.getNumSamples());
    return result;
}
