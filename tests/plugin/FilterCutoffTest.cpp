// The cut-offs the filters get: the knobs' own frequencies at every listed rate, up to the top of the
// Low Pass range, and a stable chain where a host's rate is too low for a cut-off.

#include "ChainReference.h"
#include "processor/ParameterIDs.h"
#include "PluginTestSupport.h"

#include <cmath>

using namespace plugin_test;

namespace
{
class FilterCutoff : public testing::Test
{
protected:
    void SetUp() override { clearDocuments(); }
};

// A plucked tone with a little noise, plus a steady 19 kHz tone: the top of the Low Pass acts on that one.
juce::AudioBuffer<float> signalWithHighTone (int numSamples, double rate)
{
    auto buffer = testSignal (2, numSamples, rate, 0.5f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.getWritePointer (c)[i] += static_cast<float> (0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 19000.0 * i / rate));
    return buffer;
}

// The output, after the fade that follows the first model load, with Low Pass at lowPassHz.
juce::AudioBuffer<float> outputWithLowPass (double rate, float lowPassHz)
{
    constexpr int block = 256;
    auto p = preparedProcessor (rate, block);
    setParameter (*p, ID::lpKnob, lowPassHz);
    const auto output = process (*p, signalWithHighTone (block * 60, rate), block);
    return slice (output, block * 20, block * 40);
}
} // namespace

TEST_F (FilterCutoff, DefaultLowPassIsTwentyKilohertzAtEveryListedRate)
{
    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        clearDocuments();
        constexpr int block = 256;
        auto p = preparedProcessor (rate, block);
        ASSERT_EQ (parameterValue (*p, ID::lpKnob), 20000.0f);
        ChainReference reference (rate, block, 2, stagedPaths (*p));
        const ChainSettings defaults;
        ASSERT_EQ (defaults.lowPass, 20000.0f);

        const auto input = signalWithHighTone (block * 30, rate);
        for (int b = 0; b < 30; ++b)
        {
            auto expected = slice (input, b * block, block);
            reference.process (expected, defaults);
            ASSERT_TRUE (bitIdentical (expected, runBlock (*p, slice (input, b * block, block)))) << "block " << b;
        }
    }
}

TEST_F (FilterCutoff, TopOfTheLowPassRangeStillMovesTheSoundAt44100)
{
    const auto top = outputWithLowPass (44100.0, 20000.0f);
    for (const float lower : { 19845.0f, 19900.0f, 19999.9f })
    {
        SCOPED_TRACE (lower);
        const auto below = outputWithLowPass (44100.0, lower);
        EXPECT_FALSE (bitIdentical (below, top));
        EXPECT_LT (rmsDb (below), rmsDb (top)); // a lower cut-off takes more of the 19 kHz tone
    }
}

// A first-order design is unstable from half the rate up: at 22.05 kHz the fixed 15 kHz pre-filter and
// the Low Pass, at 32 kHz the Low Pass top would be there.
TEST_F (FilterCutoff, CutOffsAtOrAboveHalfTheRateKeepTheChainStable)
{
    for (const double rate : { 22050.0, 32000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        const auto top = outputWithLowPass (rate, 20000.0f);
        EXPECT_TRUE (allFinite (top));
        EXPECT_LT (top.getMagnitude (0, top.getNumSamples()), 8.0f);
        EXPECT_GT (rmsDb (top), -40.0);
        EXPECT_TRUE (bitIdentical (top, outputWithLowPass (rate, 19000.0f))); // both held at the same guard
    }
}
