/*
 * Matches a hosted parameter to the plug-in's own parameter ID however its format shows that ID,
 * and sets and reads values in the parameter's own units through its text conversion. find tries
 * every ID before any name, and switches skip the text conversion entirely.
 */
#include "ParameterAccess.h"

juce::String ParameterAccess::vst3IdFor (const juce::String& parameterId)
{
    // JUCE's VST3 wrapper hashes the ID and clears the sign bit, which some hosts cannot take.
    const auto hash = static_cast<juce::uint32> (parameterId.hashCode());
    // Masking keeps the low 31 bits, so a hash of 0x80000005 shows as 5.
    return juce::String (hash & 0x7fffffffu);
}

bool ParameterAccess::hasId (const juce::AudioProcessorParameter& parameter, const juce::String& parameterId)
{
    // Only hosted parameters carry an ID, so any other parameter never matches here and find can
    // reach it only by name.
    const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);
    if (hosted == nullptr)
        return false;
    const auto shown = hosted->getParameterID();
    return shown == parameterId || shown == vst3IdFor (parameterId) || shown.endsWith (":" + parameterId);
}

juce::AudioProcessorParameter* ParameterAccess::find (juce::AudioPluginInstance& plugin, const juce::String& idOrName)
{
    // All parameters are checked by ID before any by name, so a parameter whose name equals
    // another parameter's ID cannot take that match.
    for (auto* parameter : plugin.getParameters())
        if (hasId (*parameter, idOrName))
            return parameter;
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024) == idOrName)
            return parameter;
    return nullptr;
}

bool ParameterAccess::isSwitch (const juce::AudioProcessorParameter& parameter)
{
    // A discrete parameter with two steps counts as a switch even when it is not flagged as
    // boolean.
    return parameter.isBoolean() || (parameter.isDiscrete() && parameter.getNumSteps() == 2);
}

void ParameterAccess::setPlainValue (juce::AudioProcessorParameter& parameter, float plainValue)
{
    // A switch is its normalised value already; LV2 would read "1" as a scale-point label it lacks.
    const float normalised = isSwitch (parameter) ? (plainValue >= 0.5f ? 1.0f : 0.0f)
                                                  : parameter.getValueForText (juce::String (plainValue));
    // Clamped to 0..1 whatever the text conversion returned. For a switch, plain 0.7 becomes 1 and
    // 0.49 becomes 0.
    parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
}

float ParameterAccess::getPlainValue (const juce::AudioProcessorParameter& parameter)
{
    if (isSwitch (parameter))
        return parameter.getValue() >= 0.5f ? 1.0f : 0.0f;
    // getFloatValue reads the leading number, so a unit after it such as " dB" is ignored, and
    // text with no number reads as 0.
    return parameter.getText (parameter.getValue(), 1024).getFloatValue();
}
