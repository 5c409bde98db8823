// NaN and infinite samples from the host, and finite samples so large that the chain overflows: the
// output stays finite and the effect keeps sounding afterwards.

#include "processor/ParameterIDs.h"
#include "PluginTestSupport.h"

#include <cmath>
#include <limits>

using namespace plugin_test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int numBlocks = 60;
constexpr int badBlock = 20; // after the first block's fade and the start from silence

enum class Span
{
    oneSample,
    wholeBlock,
    oneChannel
};

const char* describe (Span span)
{
    return span == Span::oneSample ? "one sample" : span == Span::wholeBlock ? "whole block" : "channel 1 only";
}

// Writes value where the span says, inside the given block.
void corrupt (juce::AudioBuffer<float>& audio, Span span, float value, int block = badBlock)
{
    const int start = block * blockSize;
    if (span == Span::oneSample)
    {
        audio.setSample (0, start + 100, value);
        return;
    }
    for (int c = span == Span::oneChannel ? 1 : 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < blockSize; ++i)
            audio.setSample (c, start + i, value);
}

std::unique_ptr<GuipluginAudioProcessor> processorFor (bool ultra)
{
    auto p = preparedProcessor (rate, blockSize);
    setParameter (*p, ID::driveKnob, -12.0f);
    setParameter (*p, ID::outputKnob, 12.0f);
    setParameter (*p, ID::drymixKnob, -20.0f); // the dry path must stay clean too
    setParameter (*p, ID::ultraButton, ultra ? 1.0f : 0.0f);
    return p;
}
} // namespace

// Bad samples enter the chain as silence: the output is exactly that of a run whose input held zeros
// there, in every block, and it is finite; with Power on too, where the rest passes untouched.
TEST (NonFiniteAudio, EntersAsSilenceAndNeverPoisonsTheChain)
{
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() };
    struct Case
    {
        Span span;
        bool ultra, powerAroundBadBlock;
    };
    const Case cases[] = {
        { Span::oneSample, false, false },  { Span::wholeBlock, false, false }, { Span::oneChannel, false, false },
        { Span::oneSample, true, false },   { Span::wholeBlock, true, false },  { Span::oneChannel, true, false },
        { Span::wholeBlock, false, true },  { Span::wholeBlock, true, true },
    };
    const auto clean = testSignal (2, blockSize * numBlocks, rate, 0.7f);

    for (const float value : values)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (value) + ", " + describe (c.span) + (c.ultra ? ", Ultra" : "")
                          + (c.powerAroundBadBlock ? ", Power on around it" : ""));
            auto bad = clean;
            corrupt (bad, c.span, value);
            auto zeroed = clean;
            corrupt (zeroed, c.span, 0.0f);

            auto p = processorFor (c.ultra);
            auto reference = processorFor (c.ultra);
            for (int b = 0; b < numBlocks; ++b)
            {
                // Power's crossfade takes the two blocks before the bad one.
                const bool power = c.powerAroundBadBlock && b >= badBlock - 2 && b <= badBlock + 1;
                setParameter (*p, ID::powerButton, power ? 1.0f : 0.0f);
                setParameter (*reference, ID::powerButton, power ? 1.0f : 0.0f);

                const auto in = slice (bad, b * blockSize, blockSize);
                const auto out = runBlock (*p, in);
                const auto expected = runBlock (*reference, slice (zeroed, b * blockSize, blockSize));
                ASSERT_TRUE (allFinite (out)) << "block " << b;
                ASSERT_TRUE (bitIdentical (out, expected)) << "block " << b;
                if (power && b >= badBlock) // the input with its bad samples as silence, at the reported latency
                {
                    const float* delayedInput = zeroed.getReadPointer (0, b * blockSize - p->getLatencySamples());
                    ASSERT_EQ (std::memcmp (out.getReadPointer (0), delayedInput, sizeof (float) * blockSize), 0);
                }
            }
            EXPECT_GT (rmsDb (slice (runBlock (*p, slice (clean, 0, blockSize)), 0, blockSize)), -40.0)
                << "the effect must still sound";
        }
    }
}

// Finite samples near the float limit with the input gains up overflow inside the filters and the
// network. The output stays finite, the chain starts afresh, and once the network path has faded back in
// its level is that of a run that never saw the huge block.
TEST (NonFiniteAudio, OverflowedStateIsResetAndFadedBackIn)
{
    const int hugeBlock = 100; // once the input gain has ramped up to +12 dB
    const int blocks = hugeBlock + 40;
    const auto clean = testSignal (2, blockSize * blocks, rate, 0.7f);
    for (const bool ultra : { false, true })
    {
        SCOPED_TRACE (ultra ? "Ultra" : "normal");
        auto huge = clean;
        corrupt (huge, Span::oneChannel, std::numeric_limits<float>::max(), hugeBlock);
        auto zeroed = clean;
        corrupt (zeroed, Span::oneChannel, 0.0f, hugeBlock);

        auto p = processorFor (ultra);
        auto reference = processorFor (ultra);
        for (auto* q : { p.get(), reference.get() })
        {
            setParameter (*q, ID::intrimKnob, 12.0f);
            setParameter (*q, ID::driveKnob, 0.0f);
            setParameter (*q, ID::drymixKnob, -100.0f);
        }

        for (int b = 0; b < blocks; ++b)
        {
            const auto out = runBlock (*p, slice (huge, b * blockSize, blockSize));
            const auto expected = runBlock (*reference, slice (zeroed, b * blockSize, blockSize));
            ASSERT_TRUE (allFinite (out)) << "block " << b;
            if (b >= hugeBlock && b < hugeBlock + 14)
            {
                EXPECT_EQ (out.getMagnitude (0, blockSize), 0.0f) << "block " << b << ": cleared while the fresh state settles";
            }
            if (b == hugeBlock + 1)
            {
                EXPECT_EQ (p->fadeBlocksRemaining.load(), 14);
            }
            if (b >= hugeBlock + 16)
            {
                EXPECT_NEAR (rmsDb (out), rmsDb (expected), 0.5) << "block " << b;
            }
        }
    }
}
