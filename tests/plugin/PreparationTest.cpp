// Preparing again while a project plays (a host re-activating the plug-in before a bounce, or the
// processor's own preparation for a longer block): no burst reaches the output. The networks restart
// from their rest state and the output comes back from silence over 8 ms.

#include "processor/ParameterIDs.h"
#include "PluginTestSupport.h"

#include <cmath>
#include <cstdio>

using namespace plugin_test;

namespace
{
float peakDb (const juce::AudioBuffer<float>& audio, int channel = -1)
{
    float peak = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        if (channel < 0 || c == channel)
            peak = juce::jmax (peak, audio.getMagnitude (c, 0, audio.getNumSamples()));
    return juce::Decibels::gainToDecibels (peak, -300.0f);
}

// The largest difference between neighbouring samples of one channel.
float largestStep (const juce::AudioBuffer<float>& audio, int channel)
{
    float step = 0.0f;
    const float* x = audio.getReadPointer (channel);
    for (int i = 1; i < audio.getNumSamples(); ++i)
        step = juce::jmax (step, std::abs (x[i] - x[i - 1]));
    return step;
}

juce::AudioBuffer<float> silence (double rate, double seconds)
{
    juce::AudioBuffer<float> audio (2, static_cast<int> (rate * seconds));
    audio.clear();
    return audio;
}

struct Case
{
    const char* what;
    double rate;
    int block;
    double newRate;
    int newBlock;
    bool boost, ultra;
};

const Case cases[] = {
    { "same rate and block", 48000.0, 512, 48000.0, 512, false, false },
    { "same rate and block, short", 48000.0, 64, 48000.0, 64, true, true },
    { "shorter block", 44100.0, 512, 44100.0, 64, false, true },
    { "longer block", 48000.0, 64, 48000.0, 4096, true, false },
    { "longest block", 48000.0, 256, 48000.0, 8192, false, false },
    { "higher rate", 48000.0, 256, 96000.0, 128, true, true },
    { "highest rate", 96000.0, 128, 192000.0, 64, false, false },
    { "lower rate", 192000.0, 512, 44100.0, 256, true, false },
};

std::unique_ptr<GuipluginAudioProcessor> playingProcessor (const Case& c)
{
    auto p = preparedProcessor (c.rate, c.block);
    setParameter (*p, ID::boostButton, c.boost ? 1.0f : 0.0f);
    setParameter (*p, ID::ultraButton, c.ultra ? 1.0f : 0.0f);
    process (*p, testSignal (2, static_cast<int> (c.rate), c.rate, 0.7f), c.block);
    return p;
}

void prepareAgain (GuipluginAudioProcessor& p, double rate, int block)
{
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);
}
} // namespace

TEST (Preparation, AgainWhilePlayingGivesNoBurstOnSilence)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clearDocuments();
        auto p = playingProcessor (c);
        prepareAgain (*p, c.newRate, c.newBlock);
        const auto out = process (*p, silence (c.newRate, 1.0), c.newBlock);
        std::printf ("%s: %.1f dBFS\n", c.what, peakDb (out));
        EXPECT_LT (peakDb (out), -90.0f);
    }
}

// Audio that starts after the new preparation comes out with no step between neighbouring samples
// larger than the same audio has through a processor that was never prepared again (but for the networks'
// own small difference of state), and at that processor's level from 20 ms on.
TEST (Preparation, AgainWhilePlayingGivesNoStepLargerThanTheSignalsOwnAndIsBackWithin20Ms)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clearDocuments();
        auto p = playingProcessor (c);
        prepareAgain (*p, c.newRate, c.newBlock);
        Case settled = c;
        settled.rate = c.newRate;
        settled.block = c.newBlock;
        auto reference = playingProcessor (settled);

        const auto audio = testSignal (2, static_cast<int> (c.newRate), c.newRate, 0.7f, 2);
        const auto out = process (*p, audio, c.newBlock);
        const auto own = process (*reference, audio, c.newBlock);
        ASSERT_GT (peakDb (own), -30.0f) << "the reference must sound";
        for (int channel = 0; channel < 2; ++channel)
        {
            std::printf ("%s: step %.4f, own %.4f\n", c.what, largestStep (out, channel), largestStep (own, channel));
            EXPECT_LE (largestStep (out, channel), 1.01f * largestStep (own, channel)) << "channel " << channel;
        }
        const int from = static_cast<int> (0.02 * c.newRate), length = static_cast<int> (0.1 * c.newRate);
        std::printf ("%s: from 20 ms %.2f dB against %.2f dB\n", c.what, rmsDb (slice (out, from, length)), rmsDb (slice (own, from, length)));
        EXPECT_NEAR (rmsDb (slice (out, from, length)), rmsDb (slice (own, from, length)), 0.5);
    }
}

// The processor's own preparation for a block longer than any before, in the middle of a stream: a
// channel whose input is silent stays silent.
TEST (Preparation, ForALongerBlockKeepsASilentChannelSilent)
{
    for (const bool ultra : { false, true })
    {
        SCOPED_TRACE (ultra ? "Ultra" : "normal");
        clearDocuments();
        const double rate = 48000.0;
        auto p = preparedProcessor (rate, 128);
        setParameter (*p, ID::ultraButton, ultra ? 1.0f : 0.0f);
        auto audio = testSignal (2, static_cast<int> (rate) * 3, rate, 0.7f);
        audio.clear (1, 0, audio.getNumSamples());
        const auto before = process (*p, slice (audio, 0, static_cast<int> (rate)), 128);
        const auto after = process (*p, slice (audio, static_cast<int> (rate), 2 * static_cast<int> (rate)), 1024);
        std::printf ("self-prepare %s: silent channel %.1f dBFS, other %.1f dBFS\n", ultra ? "Ultra" : "normal", peakDb (after, 1), peakDb (after, 0));
        EXPECT_LT (peakDb (after, 1), -90.0f);
        EXPECT_GT (peakDb (after, 0), -30.0f) << "the effect must still sound";
    }
}
