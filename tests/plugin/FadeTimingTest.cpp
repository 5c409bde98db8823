// The fade after an editor's store counts blocks for blocks of up to 512 samples and time for longer ones:
// a count c clears the network path for c - 2 steps, the first 2.5 ms of them a ramp down, and ramps it
// back over two, a step being one block, or 512 samples in longer blocks (where a step may end inside a
// block).

#include "processor/ParameterIDs.h"
#include "PluginTestSupport.h"

#include <cmath>
#include <cstdio>

using namespace plugin_test;

namespace
{
constexpr double rate = 48000.0;
constexpr int rampDown = 120; // 2.5 ms

juce::AudioBuffer<float> sine (int numSamples, int offset)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (c, i, 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (i + offset) / rate)));
    return audio;
}

std::unique_ptr<GuipluginAudioProcessor> settledProcessor (int blockSize, int settleSamples)
{
    auto p = preparedProcessor (rate, blockSize);
    setParameter (*p, ID::driveKnob, -12.0f);
    setParameter (*p, ID::outputKnob, 12.0f);
    process (*p, sine (settleSamples, 0), blockSize);
    EXPECT_EQ (p->fadeBlocksRemaining.load(), 0);
    return p;
}

// The mean gain of faded against unfaded output over the samples [from, from + length).
double gainOver (const juce::AudioBuffer<float>& faded, const juce::AudioBuffer<float>& unfaded, int from, int length)
{
    double cross = 0.0, power = 0.0;
    for (int i = from; i < from + length; ++i)
    {
        cross += static_cast<double> (faded.getSample (0, i)) * unfaded.getSample (0, i);
        power += static_cast<double> (unfaded.getSample (0, i)) * unfaded.getSample (0, i);
    }
    return cross / power;
}
} // namespace

TEST (FadeTiming, StoredCountsClearAndRampForBlocksOrTime)
{
    for (const int blockSize : { 64, 512, 4096, 8192 })
    {
        for (const int stored : { 5, 15, 30 })
        {
            SCOPED_TRACE ("blocks of " + juce::String (blockSize) + ", count " + juce::String (stored));
            clearDocuments();
            const int settle = 2 * 8192 * 5; // past the first block's fade and the gain ramps, whole blocks
            auto faded = settledProcessor (blockSize, settle);
            auto unfaded = settledProcessor (blockSize, settle);

            faded->fadeBlocksRemaining = stored; // as the editor stores it, between two blocks
            const int step = juce::jmin (blockSize, 512);
            const int span = (stored + 1) * step + 8192;
            const auto input = sine (span, settle);
            const auto a = process (*faded, input, blockSize);
            const auto b = process (*unfaded, input, blockSize);
            const float peak = b.getMagnitude (0, 0, span);

            const int cleared = (stored - 2) * step;
            int firstHeard = rampDown + 64; // past the ramp down and the output filter's decay
            while (firstHeard < span && std::abs (a.getSample (0, firstHeard)) <= 1.0e-4f * peak)
                ++firstHeard;
            int lastDifferent = span - 1;
            while (lastDifferent > 0 && std::abs (a.getSample (0, lastDifferent) - b.getSample (0, lastDifferent)) <= 1.0e-4f * peak)
                --lastDifferent;
            std::printf ("blocks of %d, count %d: silent for %d samples (%.1f ms), back to unfaded after %d (%.1f ms)\n",
                         blockSize, stored, firstHeard, firstHeard / 48.0, lastDifferent + 1, (lastDifferent + 1) / 48.0);

            // Down to silence along a line, not cut; then cleared, apart from the output filter's decay.
            EXPECT_NEAR (gainOver (a, b, 0, 8), 1.0, 0.06);
            EXPECT_NEAR (gainOver (a, b, rampDown / 2 - 4, 8), 0.5, 0.05);
            EXPECT_LE (a.getMagnitude (0, rampDown + 64, cleared - rampDown - 64), 1.0e-6f * peak);
            EXPECT_GE (firstHeard, cleared);
            EXPECT_LE (firstHeard, cleared + 8);
            // Two ramps, 0 to 0.5 and 0.5 to 1, one step each.
            const int window = juce::jmin (16, step / 4);
            for (const double at : { 0.25, 0.5, 1.0, 1.5, 1.75 })
            {
                const int centre = cleared + static_cast<int> (at * step);
                EXPECT_NEAR (gainOver (a, b, centre - window / 2, window), at / 2.0, 0.05) << at << " steps into the ramp";
            }
            // Unfaded after the two steps, once the output filter has forgotten the difference.
            EXPECT_LE (lastDifferent, cleared + 2 * step + 64);
            EXPECT_EQ (faded->fadeBlocksRemaining.load(), 0);
        }
    }
}

// A new instance at 8192-sample blocks: the fade stored at construction takes 1 and 2 steps of 512
// samples inside the first block, not 1 and 2 blocks (0.5 s).
TEST (FadeTiming, FirstBlockInALongBlockIsHeardWithinIt)
{
    clearDocuments();
    auto p = preparedProcessor (rate, 8192);
    setParameter (*p, ID::drymixKnob, -100.0f);
    const auto out = process (*p, sine (8192, 0), 8192);
    EXPECT_EQ (out.getMagnitude (0, 0, 512), 0.0f);
    EXPECT_GT (out.getMagnitude (0, 3 * 512, 8192 - 3 * 512), 0.0f);
    EXPECT_EQ (p->fadeBlocksRemaining.load(), 0);
}
