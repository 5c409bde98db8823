#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// The demo renderer's command line.
struct RenderOptions
{
    juce::File plugin;
    juce::String lv2Uri;
    std::vector<std::pair<juce::String, float>> parameters; // in the order given
    juce::File inputWav { "demo-in.wav" };
    juce::File outputWav { "demo-out.wav" };
    double sampleRate = 48000.0;
    int blockSize = 512;
    int channels = 2;

    static juce::String usage();

    // Reads the arguments after the program name; on a mistake returns false with the reason in error.
    bool parse (const juce::StringArray& arguments, juce::String& error);
};
