/*
 * Walks the state's children and matches each child's "id" to a ranged parameter. It then removes
 * a stored value that is not finite, or clamps one that lies outside that parameter's normalisable
 * range.
 */
#include "processor/RestoredValueCheck.h"

#include <cmath>

namespace
{
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

// Linear search that returns the first ranged parameter whose ID matches. Parameters that are not
// ranged are skipped, and no match gives nullptr.
const juce::RangedAudioParameter* parameterWithId (const juce::Array<juce::AudioProcessorParameter*>& parameters,
                                                   const juce::String& id)
{
    for (auto* parameter : parameters)
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
        if (ranged != nullptr && ranged->paramID == id)
            return ranged;
    }
    return nullptr;
}
} // namespace

void RestoredValueCheck::repair (juce::ValueTree& state, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    for (auto child : state)
    {
        if (! child.hasProperty (valueProperty))
            continue;
        const auto* parameter = parameterWithId (parameters, child.getProperty (idProperty).toString());
        if (parameter == nullptr)
            continue;

        // The number the parameter state reads when it binds the child, before it narrows it to a float.
        const auto value = static_cast<double> (child.getProperty (valueProperty));
        const auto& range = parameter->getNormalisableRange();
        // With a range of 0 to 10, a stored 12.5 becomes 10 and -3 becomes 0. NaN is removed, and
        // a value inside the range is left alone.
        if (! std::isfinite (value))
            child.removeProperty (valueProperty, nullptr);
        else if (value < range.start || value > range.end)
            child.setProperty (valueProperty,
                               juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), value),
                               nullptr);
    }
}
