#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Finds and sets a hosted plug-in's parameters by the plug-in's own parameter ID or by name. Each
// format shows the ID its own way: VST3 as a number made from the ID, LV2 as a URI ending in ":" + ID.
class ParameterAccess
{
public:
    // The number a JUCE VST3 plug-in shows for a parameter ID.
    static juce::String vst3IdFor (const juce::String& parameterId);

    // True when the hosted parameter carries the plug-in's parameter ID, whatever the format.
    static bool hasId (const juce::AudioProcessorParameter& parameter, const juce::String& parameterId);

    // The parameter with this ID or, failing that, this name; null when there is none.
    static juce::AudioProcessorParameter* find (juce::AudioPluginInstance& plugin, const juce::String& idOrName);

    // Sets a value given in the parameter's own units (dB, Hz; 0 or 1 for a switch), through the
    // plug-in's text-to-value conversion so the host needs no knowledge of the range.
    static void setPlainValue (juce::AudioProcessorParameter& parameter, float plainValue);

    // The plain value, read back through the parameter's text.
    static float getPlainValue (const juce::AudioProcessorParameter& parameter);

    static bool isSwitch (const juce::AudioProcessorParameter& parameter);
};
