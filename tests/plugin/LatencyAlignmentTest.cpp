// The latency the host is told is the one the audio has, in every mode. An impulse goes through each of
// the four networks and through Power at each voiced rate: the dry path (the network path held out by a
// running fade) comes out at the reported latency, bit for bit outside Ultra; the network path starts
// there and not a sample earlier; Power gives the input back delayed, bit for bit.

#include "processor/ParameterIDs.h"
#include "PluginTestSupport.h"

#include <cmath>
#include <cstdio>

using namespace plugin_test;

namespace
{
struct Mode
{
    const char* name;
    bool boost, ultra, power;
};

const Mode modes[] = {
    { "HL1", false, false, false },      { "HL2", true, false, false }, { "HL1 Ultra", false, true, false },
    { "HL2 Ultra", true, true, false }, { "Power", false, false, true },
};

constexpr int blockSize = 256;
constexpr int impulseAt = 1000;
constexpr int searchLags = 64;

// The lag, in samples, at which the output correlates most strongly with the input.
int correlationPeakLag (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output)
{
    int bestLag = 0;
    double best = -1.0;
    for (int lag = -searchLags; lag <= searchLags; ++lag)
    {
        double sum = 0.0;
        for (int i = juce::jmax (0, lag); i < juce::jmin (output.getNumSamples(), input.getNumSamples() + lag); ++i)
            sum += static_cast<double> (output.getSample (0, i)) * input.getSample (0, i - lag);
        if (std::abs (sum) > best)
        {
            best = std::abs (sum);
            bestLag = lag;
        }
    }
    return bestLag;
}

bool isDelayedCopy (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input, int delay)
{
    for (int c = 0; c < input.getNumChannels(); ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            if (output.getSample (c, i) != (i < delay ? 0.0f : input.getSample (c, i - delay)))
                return false;
    return true;
}

struct Run
{
    juce::AudioBuffer<float> input, output;
    int latency = 0;
};

// One impulse through a settled processor; with dryOnly the network path is held out and the dry path
// is at unity.
Run impulseThrough (double rate, const Mode& mode, bool dryOnly)
{
    clearDocuments();
    auto p = preparedProcessor (rate, blockSize);
    setParameter (*p, ID::driveKnob, -12.0f);
    setParameter (*p, ID::outputKnob, 12.0f);
    setParameter (*p, ID::drymixKnob, dryOnly ? 0.0f : -100.0f);
    setParameter (*p, ID::boostButton, mode.boost ? 1.0f : 0.0f);
    setParameter (*p, ID::ultraButton, mode.ultra ? 1.0f : 0.0f);

    juce::AudioBuffer<float> settle (2, static_cast<int> (rate)); // the first fade and the gain ramps
    settle.clear();
    process (*p, settle, blockSize / 2); // the fade of the load is counted out before the blocks measured
    if (dryOnly)
        p->fadeBlocksRemaining = 1000000;
    setParameter (*p, ID::powerButton, mode.power ? 1.0f : 0.0f); // its crossfade is over before the impulse
    process (*p, settle, blockSize);

    Run run;
    run.input.setSize (2, 4096);
    run.input.clear();
    run.input.setSample (0, impulseAt, 0.5f);
    run.input.setSample (1, impulseAt, 0.5f);
    run.output = process (*p, run.input, blockSize);
    run.latency = p->getLatencySamples();
    return run;
}
} // namespace

TEST (LatencyAlignment, EveryModeComesOutAtTheReportedLatency)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        std::printf ("%.0f Hz, reported latency, then per mode the dry path's and the network path's correlation peak:", rate);
        for (const auto& mode : modes)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + mode.name);
            const auto dry = impulseThrough (rate, mode, true);
            const int dryLag = correlationPeakLag (dry.input, dry.output);
            if (mode.ultra)
                EXPECT_NEAR (dryLag, dry.latency, 1); // the oversamplers' delay, a fraction of a sample more
            else
                EXPECT_TRUE (isDelayedCopy (dry.output, dry.input, dry.latency));

            if (mode.power)
            {
                std::printf (" %s: %d %d;", mode.name, dry.latency, dryLag);
                continue;
            }

            const auto wet = impulseThrough (rate, mode, false);
            EXPECT_EQ (wet.latency, dry.latency);
            const int wetLag = correlationPeakLag (wet.input, wet.output);
            std::printf (" %s: %d %d %d;", mode.name, wet.latency, dryLag, wetLag);
            if (! mode.ultra)
            {
                // The network smears the impulse over the next samples, so its correlation peak may come a
                // little later; the response must not start before the reported latency, nor after it. (The
                // idle network leaves a residue far below the response.)
                for (int c = 0; c < 2; ++c)
                {
                    const float peak = wet.output.getMagnitude (c, 0, wet.output.getNumSamples());
                    EXPECT_LT (wet.output.getMagnitude (c, 0, impulseAt + wet.latency), 1.0e-5f * peak);
                    EXPECT_GT (std::abs (wet.output.getSample (c, impulseAt + wet.latency)), 1.0e-2f * peak);
                }
            }
            EXPECT_GE (wetLag, wet.latency - 1);
        }
        std::printf ("\n");
    }
}
