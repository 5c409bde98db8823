// The chain's gain stage on its own: the rise from silence, ramps that run evenly in decibels, silence
// at -100 dB, and two gains moved by opposite amounts whose product holds however their targets move.
#include "processor/DecibelGain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int rampSamples = 24000; // 0.5 s

DecibelGain preparedGain (int channels = 1)
{
    DecibelGain gain;
    gain.prepare ({ rate, 512, static_cast<juce::uint32> (channels) });
    gain.setRampDurationSeconds (0.5);
    return gain;
}

// The gain applied to each of n samples, read back through a block of ones.
std::vector<float> run (DecibelGain& gain, int n, int channels = 1)
{
    juce::AudioBuffer<float> ones (channels, n);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, n);
    juce::dsp::AudioBlock<float> block (ones);
    gain.process (juce::dsp::ProcessContextReplacing<float> (block));
    for (int c = 1; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (ones.getSample (c, i), ones.getSample (0, i)) << "channel " << c << ", sample " << i;
    return { ones.getReadPointer (0), ones.getReadPointer (0) + n };
}

double toDb (float gain)
{
    return 20.0 * std::log10 (static_cast<double> (gain));
}
} // namespace

TEST (DecibelGain, FirstTargetRisesFromSilenceLinearlyOverTheRamp)
{
    auto gain = preparedGain (2);
    EXPECT_EQ (run (gain, 4).back(), 0.0f) << "silent until a target is set";
    gain.setGainDecibels (-6.0f);
    const auto g = run (gain, rampSamples + 100, 2);
    const double target = std::pow (10.0, -6.0 / 20.0);
    for (const int i : { 0, 1, 479, 12000, rampSamples - 2 })
        EXPECT_NEAR (g[static_cast<size_t> (i)], target * (i + 1) / rampSamples, 1.0e-7) << i;
    EXPECT_FLOAT_EQ (g[rampSamples - 1], static_cast<float> (target));
    EXPECT_FLOAT_EQ (g.back(), static_cast<float> (target));
    EXPECT_FALSE (gain.isSmoothing());
}

TEST (DecibelGain, NewTargetRampsEvenlyInDecibelsAndLandsOnIt)
{
    struct Case
    {
        float from, to;
    };
    const Case cases[] = { { -36.0f, 0.0f }, { 26.5f, -9.5f }, { 12.0f, 11.9f }, { -100.0f, -20.0f }, { -20.0f, -100.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " dB to " + juce::String (c.to) + " dB");
        auto gain = preparedGain();
        gain.setGainDecibels (c.from);
        gain.reset(); // past the rise
        gain.setGainDecibels (c.to);
        const auto g = run (gain, rampSamples + 10);
        for (const int k : { 1, 6000, 12000, 18000, rampSamples - 1 })
        {
            const double expectedDb = c.from + (c.to - c.from) * static_cast<double> (k) / rampSamples;
            EXPECT_NEAR (toDb (g[static_cast<size_t> (k - 1)]), expectedDb, 1.0e-3) << k;
        }
        const float landed = c.to <= -100.0f ? 0.0f : juce::Decibels::decibelsToGain (c.to);
        EXPECT_FLOAT_EQ (g[rampSamples - 1], landed);
        EXPECT_FLOAT_EQ (g.back(), landed);
    }
}

TEST (DecibelGain, MinusOneHundredDecibelsAndBelowIsSilence)
{
    for (const float db : { -100.0f, -140.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        auto gain = preparedGain();
        gain.setGainDecibels (db);
        EXPECT_EQ (run (gain, rampSamples + 1).back(), 0.0f) << db;
        gain.setGainDecibels (-100.0f); // the same silence: no ramp starts
        EXPECT_FALSE (gain.isSmoothing()) << db;
        gain.setGainDecibels (0.0f);
        const auto g = run (gain, rampSamples);
        EXPECT_GT (g.front(), 0.0f) << db;
        EXPECT_NEAR (toDb (g[rampSamples / 2 - 1]), -50.0, 1.0e-3) << db;
    }
}

// Drive and Output as the Link moves them, and as automation of both arrives block by block (each new
// target restarting the ramps mid-way), with blocks of several lengths: the product of the two gains
// stays where it started to within a thousandth of a dB.
TEST (DecibelGain, OppositeMovesKeepTheProduct)
{
    struct Case
    {
        const char* what;
        double moveSeconds;
        int blockSize;
    };
    const Case cases[] = { { "instant", 0.0, 512 }, { "0.5 s", 0.5, 512 }, { "2 s", 2.0, 64 }, { "0.1 s", 0.1, 2048 },
                           { "2 s, odd blocks", 2.0, 333 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto input = preparedGain (2), output = preparedGain (2);
        input.setGainDecibels (-36.0f);
        output.setGainDecibels (26.5f);
        input.reset();
        output.reset();

        const int moveSamples = static_cast<int> (c.moveSeconds * rate);
        const int total = moveSamples + rampSamples + 4096;
        double worst = 0.0;
        for (int start = 0; start < total; start += c.blockSize)
        {
            const double progress = moveSamples == 0 ? 1.0 : juce::jmin (1.0, (start + c.blockSize) / static_cast<double> (moveSamples));
            const auto drive = static_cast<float> (-36.0 * (1.0 - progress));
            input.setGainDecibels (drive);
            output.setGainDecibels (26.5f + (-36.0f - drive));
            const auto a = run (input, c.blockSize, 2);
            const auto b = run (output, c.blockSize, 2);
            for (size_t i = 0; i < a.size(); ++i)
                worst = juce::jmax (worst, std::abs (toDb (a[i] * b[i]) + 9.5));
        }
        EXPECT_LT (worst, 1.0e-3);
        EXPECT_FALSE (input.isSmoothing());
        EXPECT_NEAR (input.getGainDecibels(), 0.0f, 1.0e-6f);
    }
}

TEST (DecibelGain, ResetAndPreparationFinishARampButNotARiseNotYetStarted)
{
    auto gain = preparedGain();
    gain.setGainDecibels (-12.0f);
    run (gain, 100);
    gain.setGainDecibels (6.0f);
    run (gain, 100);
    gain.prepare ({ 96000.0, 256, 1 });
    EXPECT_FALSE (gain.isSmoothing());
    EXPECT_FLOAT_EQ (run (gain, 1).front(), juce::Decibels::decibelsToGain (6.0f));

    auto fresh = preparedGain();
    fresh.prepare ({ rate, 512, 1 }); // prepared again before any block: still rises from silence
    fresh.setRampDurationSeconds (0.5);
    fresh.setGainDecibels (0.0f);
    EXPECT_NEAR (run (fresh, 1).front(), 1.0 / rampSamples, 1.0e-9);
}
