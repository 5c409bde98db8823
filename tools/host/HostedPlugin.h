#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A plug-in loaded from its built bundle the way a host loads it: a VST3 bundle (".vst3") by path, an
// LV2 bundle (".lv2") by scanning the folder that holds it and picking the plug-in by URI. The object
// keeps the format manager alive for as long as the instance, since the LV2 instance refers to the
// format's world.
class HostedPlugin
{
public:
    ~HostedPlugin();

    // What the bundle offers: every plug-in description found in it (for LV2: the plug-ins that its
    // folder adds to the host's default search locations).
    static juce::OwnedArray<juce::PluginDescription> describe (const juce::File& bundle, juce::String& error);

    // Loads the one plug-in of a VST3 bundle, or the LV2 plug-in with the given URI. Null on failure,
    // with the reason in error. Must run on the message thread.
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, const juce::String& lv2Uri,
                                               double sampleRate, int blockSize, juce::String& error);

    juce::AudioPluginInstance& instance() { return *plugin; }
    const juce::PluginDescription& description() const { return pluginDescription; }

    static bool isLv2Bundle (const juce::File& bundle);

    // Runs the message loop for a while, so that what plug-ins and hosts do asynchronously there (a
    // VST3 latency change, the parameter state's mirror timer) happens. Call on the message thread.
    static void runMessageLoopFor (int milliseconds);

private:
    HostedPlugin() = default;

    std::unique_ptr<juce::AudioPluginFormatManager> formats;
    juce::PluginDescription pluginDescription;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
