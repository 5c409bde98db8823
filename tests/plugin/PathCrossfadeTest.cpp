// The model-path crossfade on its own, mixing ones (current) with zeros (outgoing) so each sample shows
// the curve: its ends, its continuity across blocks, the same stretch for every signal of a block, and
// the oversampled rate following the base-rate curve.
#include "processor/PathCrossfade.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int length = 384; // 8 ms at 48 kHz

// The curve over n samples (times factor at an oversampled rate) from where the crossfade stands.
std::vector<float> curve (const PathCrossfade& crossfade, int n, int factor = 1)
{
    juce::AudioBuffer<float> current (2, n * factor), outgoing (2, n * factor);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (current.getWritePointer (c), 1.0f, n * factor);
    outgoing.clear();
    crossfade.mixInto (juce::dsp::AudioBlock<float> (current), juce::dsp::AudioBlock<float> (outgoing), factor);
    for (int i = 0; i < n * factor; ++i)
        EXPECT_EQ (current.getSample (1, i), current.getSample (0, i)) << i;
    return { current.getReadPointer (0), current.getReadPointer (0) + n * factor };
}

PathCrossfade started()
{
    PathCrossfade crossfade;
    crossfade.setLength (length);
    crossfade.start();
    return crossfade;
}
} // namespace

TEST (PathCrossfade, RisesFromNearTheOutgoingToTheCurrentOverItsLength)
{
    PathCrossfade crossfade;
    crossfade.setLength (length);
    EXPECT_TRUE (crossfade.isFinished()) << "nothing to fade before a start";
    crossfade.start();
    EXPECT_FALSE (crossfade.isFinished());

    const auto g = curve (crossfade, length);
    EXPECT_GT (g.front(), 0.0f);
    EXPECT_LT (g.front(), 1.0e-4f);
    EXPECT_NEAR (g[length / 2 - 1], 0.5f, 1.0e-6f);
    EXPECT_EQ (g.back(), 1.0f);
    for (size_t i = 1; i < g.size(); ++i)
        ASSERT_GT (g[i], g[i - 1]) << i;

    crossfade.advance (length - 1);
    EXPECT_FALSE (crossfade.isFinished());
    crossfade.advance (1);
    EXPECT_TRUE (crossfade.isFinished());
    EXPECT_EQ (curve (crossfade, 64), std::vector<float> (64, 1.0f)) << "past its end the current path alone";
}

// Blocks of any length continue the curve where the last one left it, and every signal mixed in a block
// before advance gets the same stretch of it.
TEST (PathCrossfade, BlocksContinueTheCurveAndShareTheirStretch)
{
    const auto whole = curve (started(), length);
    auto crossfade = started();
    int at = 0;
    for (const int n : { 100, 1, 250, 33 })
    {
        const auto first = curve (crossfade, n);
        EXPECT_EQ (curve (crossfade, n), first) << "a second signal of the same block";
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (first[static_cast<size_t> (i)], whole[static_cast<size_t> (at + i)]) << at + i;
        crossfade.advance (n);
        at += n;
    }
    EXPECT_TRUE (crossfade.isFinished());
}

// At an oversampled rate the curve takes factor samples per base-rate sample and meets the base-rate
// curve at the last of them.
TEST (PathCrossfade, OversampledPathFollowsTheBaseRateCurve)
{
    for (const int factor : { 2, 4 })
    {
        SCOPED_TRACE (factor);
        auto crossfade = started();
        crossfade.advance (64);
        const auto base = curve (crossfade, 128);
        const auto up = curve (crossfade, 128, factor);
        for (int i = 0; i < 128; ++i)
        {
            ASSERT_NEAR (up[static_cast<size_t> ((i + 1) * factor - 1)], base[static_cast<size_t> (i)], 1.0e-6f) << i;
            if (i > 0)
            {
                ASSERT_GT (up[static_cast<size_t> (i * factor)], base[static_cast<size_t> (i - 1)]) << i;
            }
        }
    }
}
