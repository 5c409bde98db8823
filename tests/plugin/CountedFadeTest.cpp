// The counted fade on its own, on a buffer of ones so each sample shows the gain: the ramp down and the
// clearing, the two ramps back, steps of one block or of 512 samples in longer blocks (carried across
// blocks), a count stored during a fade, and the restart from silence.
#include "processor/CountedFade.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int rampDown = 16;

class SettledCountedFade : public testing::Test
{
protected:
    void SetUp() override
    {
        fade.setRampDownSamples (rampDown);
        EXPECT_EQ (run (64), std::vector<float> (64, 1.0f)) << "no count: unity";
    }

    // The gains of one block of n samples on channel 0; the other channels must match it, or stay
    // untouched past numChannels.
    std::vector<float> run (int n, int channels = 2, int numChannels = 2)
    {
        juce::AudioBuffer<float> ones (channels, n);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, n);
        fade.process (ones, numChannels);
        for (int c = 1; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                EXPECT_EQ (ones.getSample (c, i), c < numChannels ? ones.getSample (0, i) : 1.0f) << c << ", " << i;
        return { ones.getReadPointer (0), ones.getReadPointer (0) + n };
    }

    std::atomic<int> count { 0 };
    CountedFade fade { count };
};

// Gain at sample i of a linear ramp over n samples, as the buffer's gain ramp makes it.
float rampAt (float from, float to, int i, int n)
{
    return from + (to - from) * static_cast<float> (i) / static_cast<float> (n);
}
} // namespace

TEST_F (SettledCountedFade, ShortBlocksRampDownClearThenRampBackOverTheLastTwo)
{
    for (const int stored : { 3, 5, 30 })
    {
        SCOPED_TRACE (stored);
        constexpr int n = 64;
        count = stored;
        for (int block = 0; block < stored - 2; ++block)
        {
            const auto g = run (n);
            for (int i = 0; i < n; ++i)
            {
                const float expected = block == 0 && i < rampDown ? 1.0f - static_cast<float> (i + 1) / rampDown : 0.0f;
                ASSERT_NEAR (g[static_cast<size_t> (i)], expected, 1.0e-6f) << "block " << block << ", sample " << i;
            }
            EXPECT_EQ (count.load(), stored - block - 1);
        }
        for (const float base : { 0.0f, 0.5f })
        {
            const auto g = run (n);
            for (int i = 0; i < n; ++i)
                ASSERT_FLOAT_EQ (g[static_cast<size_t> (i)], rampAt (base, base + 0.5f, i, n)) << base << ", " << i;
        }
        EXPECT_EQ (count.load(), 0);
        EXPECT_EQ (run (n), std::vector<float> (n, 1.0f));
    }
}

// In blocks longer than 512 samples a step is 512 samples: a count of 5 is three steps cleared and the
// ramp to 0.5 within one block of 2048, and the ramp to unity in the first 512 samples of the next.
TEST_F (SettledCountedFade, LongBlocksCountStepsOf512Samples)
{
    count = 5;
    const auto first = run (2048);
    EXPECT_EQ (count.load(), 1);
    EXPECT_EQ (first[rampDown - 1], 0.0f);
    for (int i = rampDown; i < 3 * 512; ++i)
        ASSERT_EQ (first[static_cast<size_t> (i)], 0.0f) << i;
    for (int i = 0; i < 512; ++i)
        ASSERT_FLOAT_EQ (first[static_cast<size_t> (3 * 512 + i)], rampAt (0.0f, 0.5f, i, 512)) << i;

    const auto second = run (2048);
    EXPECT_EQ (count.load(), 0);
    for (int i = 0; i < 512; ++i)
        ASSERT_FLOAT_EQ (second[static_cast<size_t> (i)], rampAt (0.5f, 1.0f, i, 512)) << i;
    for (int i = 512; i < 2048; ++i)
        ASSERT_EQ (second[static_cast<size_t> (i)], 1.0f) << i;
}

// A step that a block ends in goes on in the next block where it stopped.
TEST_F (SettledCountedFade, AStepEndingInsideABlockCarriesOn)
{
    count = 2;
    const auto first = run (768);
    EXPECT_EQ (count.load(), 1);
    EXPECT_FLOAT_EQ (first[511], rampAt (0.0f, 0.5f, 511, 512));
    EXPECT_FLOAT_EQ (first[512], 0.5f);
    EXPECT_FLOAT_EQ (first[767], rampAt (0.5f, 0.75f, 255, 256));

    const auto second = run (768);
    EXPECT_EQ (count.load(), 0);
    EXPECT_FLOAT_EQ (second[0], 0.75f) << "from where the last block stopped";
    EXPECT_FLOAT_EQ (second[255], rampAt (0.75f, 1.0f, 255, 256));
    for (int i = 256; i < 768; ++i)
        ASSERT_EQ (second[static_cast<size_t> (i)], 1.0f) << i;
}

// A new count replaces the running one, and the ramp down starts from where the gain stands.
TEST_F (SettledCountedFade, AStoreDuringAFadeRampsDownFromTheGainReached)
{
    count = 3;
    run (64);
    run (64); // 0 to 0.5
    ASSERT_EQ (count.load(), 1);
    count = 4;
    const auto g = run (64);
    EXPECT_EQ (count.load(), 3);
    for (int i = 0; i < rampDown; ++i)
        ASSERT_NEAR (g[static_cast<size_t> (i)], 0.5f - 0.5f * static_cast<float> (i + 1) / rampDown, 1.0e-6f) << i;
    EXPECT_EQ (g[rampDown], 0.0f);
}

// The ramp down takes no longer than the clearing it belongs to.
TEST_F (SettledCountedFade, TheRampDownFitsInsideAShortClearing)
{
    count = 3;
    const auto g = run (8); // one step of 8 samples cleared
    EXPECT_NEAR (g[0], 1.0f - 1.0f / 8.0f, 1.0e-6f);
    EXPECT_EQ (g[7], 0.0f);
}

TEST_F (SettledCountedFade, RestartFromSilenceClearsWithoutARampAndCountsDown)
{
    fade.restartFromSilence (15);
    EXPECT_EQ (count.load(), 15);
    EXPECT_EQ (run (64), std::vector<float> (64, 0.0f));
    EXPECT_EQ (count.load(), 14);
}

TEST_F (SettledCountedFade, ChannelsPastTheCountedOnesAreLeftAlone)
{
    count = 3;
    const auto g = run (64, 3, 2);
    EXPECT_EQ (g.back(), 0.0f);
}

// A new fade needs a step before it: at construction the gain stands at silence, so the first clearing
// has nothing to ramp down from.
TEST (CountedFade, FirstFadeAfterConstructionStartsCleared)
{
    std::atomic<int> count { 3 };
    CountedFade fade { count };
    fade.setRampDownSamples (rampDown);
    juce::AudioBuffer<float> ones (1, 64);
    juce::FloatVectorOperations::fill (ones.getWritePointer (0), 1.0f, 64);
    fade.process (ones, 1);
    EXPECT_EQ (ones.getMagnitude (0, 0, 64), 0.0f);
    EXPECT_EQ (count.load(), 2);
}
