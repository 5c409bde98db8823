// The 12 parameters: order, IDs, names, ranges, defaults, labels and snapping.

#include "processor/ParameterIDs.h"
#include "ParameterTable.h"
#include "PluginTestSupport.h"

using namespace plugin_test;

using parameter_table::parameters;

// Walks the processor's parameter list alongside the table by index, so each slot is checked for
// both its position and its definition.
TEST (ParameterLayout, TwelveParametersInOrderWithTheirDefinitions)
{
    GuipluginAudioProcessor p;
    const auto& list = p.getParameters();
    // ASSERT rather than EXPECT, because a size mismatch would let the loop index past the end of
    // parameters.
    ASSERT_EQ (static_cast<size_t> (list.size()), std::size (parameters));
    for (int i = 0; i < list.size(); ++i)
    {
        const auto& e = parameters[i];
        SCOPED_TRACE (e.id);
        // The cast yields nullptr for a parameter without an ID, and the ASSERT stops the test
        // before that pointer is used.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (list[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), e.id);
        EXPECT_EQ (withId->getVersionHint(), 0);
        EXPECT_EQ (withId->getName (100), e.name);
        // The label is expected to be the ID itself, not a unit.
        EXPECT_EQ (withId->getLabel(), e.id);
        EXPECT_EQ (withId->getCategory(), juce::AudioProcessorParameter::genericParameter);
        // Reads the raw value, so the default is compared in the parameter's plain units rather
        // than 0..1.
        EXPECT_EQ (p.apvts->getRawParameterValue (e.id)->load(), e.defaultValue);

        // A switch has no range to check, so only its type is asserted before moving on.
        if (e.isSwitch)
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (withId), nullptr);
            continue;
        }
        auto* f = dynamic_cast<juce::AudioParameterFloat*> (withId);
        ASSERT_NE (f, nullptr);
        EXPECT_EQ (f->range.start, e.start);
        EXPECT_EQ (f->range.end, e.end);
        EXPECT_EQ (f->range.interval, e.interval);
        // A skew of 1 with no symmetric skew means a linear mapping between the plain range and
        // 0..1.
        EXPECT_EQ (f->range.skew, 1.0f);
        EXPECT_FALSE (f->range.symmetricSkew);
    }
}

TEST (ParameterLayout, ValuesSnapToTheirInterval)
{
    GuipluginAudioProcessor p;
    struct Case { const char* id; float set, expected, tolerance; };
    const Case cases[] = {
        { ID::driveKnob, -12.34567f, -12.3457f, 2e-5f },
        { ID::outputKnob, 20.00004f, 20.0f, 2e-5f },
        { ID::intrimKnob, 3.14f, 3.1f, 1e-5f },
        { ID::drymixKnob, -50.06f, -50.1f, 1e-4f },
        { ID::lpKnob, 5000.04f, 5000.0f, 1e-3f },
        { ID::hpKnob, 100.06f, 100.1f, 1e-3f },
        { ID::modelKnob, 2.4f, 2.0f, 0.0f },
        { ID::modelKnob, 2.6f, 3.0f, 0.0f },
        { ID::outtrimKnob, 40.0f, 12.0f, 0.0f }, // out of range: brought into it
    };
    for (const auto& c : cases)
    {
        // The value goes through the parameter's normalized, host-notifying path, so any snapping
        // or limiting is the parameter's own.
        setParameter (p, c.id, c.set);
        EXPECT_NEAR (parameterValue (p, c.id), c.expected, c.tolerance) << c.id << " set to " << c.set;
    }
}
