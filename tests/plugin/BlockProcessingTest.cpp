// The signal chain as a whole: the same samples as the chain written out with JUCE's parts, Power, the
// first block's fade, when models switch, oversampling, the meter, and model files lost after construction.

#include "ChainReference.h"
#include "processor/ParameterIDs.h"
#include "PluginTestSupport.h"
#include "processor/StagedModelFiles.h"

#include <cmath>
#include <cstdio>

using namespace plugin_test;

namespace
{
class BlockProcessing : public testing::Test
{
protected:
    void SetUp() override { clearDocuments(); }
};

void apply (GuipluginAudioProcessor& p, const ChainSettings& s)
{
    setParameter (p, ID::driveKnob, s.drive);
    setParameter (p, ID::outputKnob, s.output);
    setParameter (p, ID::intrimKnob, s.inTrim);
    setParameter (p, ID::outtrimKnob, s.outTrim);
    setParameter (p, ID::drymixKnob, s.dryMix);
    setParameter (p, ID::lpKnob, s.lowPass);
    setParameter (p, ID::hpKnob, s.highPass);
    setParameter (p, ID::boostButton, s.boost ? 1.0f : 0.0f);
    setParameter (p, ID::ultraButton, s.ultra ? 1.0f : 0.0f);
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

bool allZero (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (b.getSample (c, i) != 0.0f)
                return false;
    return true;
}
} // namespace

TEST_F (BlockProcessing, MatchesTheChainBuiltFromJuceParts)
{
    struct Case { double rate; int channels; int block; bool boost, ultra; int factor; };
    const Case cases[] = {
        { 48000.0, 2, 256, false, false, 4 }, { 48000.0, 2, 256, true, false, 4 }, { 48000.0, 2, 200, false, true, 4 },
        { 44100.0, 2, 128, true, true, 4 },   { 44100.0, 1, 512, false, true, 4 }, { 96000.0, 2, 64, true, true, 2 },
        { 192000.0, 2, 96, false, true, 1 },  { 88200.0, 1, 300, true, false, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.channels) + " ch, boost " + juce::String ((int) c.boost)
                      + ", ultra " + juce::String ((int) c.ultra));
        clearDocuments();
        auto p = preparedProcessor (c.rate, c.block, c.channels);
        ChainReference reference (c.rate, c.block, c.channels, stagedPaths (*p));

        ChainSettings s { -10.0f, 20.0f, 2.0f, -1.5f, -8.0f, 9000.0f, 80.0f, c.boost, c.ultra };
        apply (*p, s);
        const auto input = testSignal (c.channels, c.block * 40, c.rate, 0.7f);
        for (int b = 0; b < 40; ++b)
        {
            if (b == 25) // move every continuous control mid-run: ramps and new coefficients
            {
                s = { -20.0f, 30.0f, -3.0f, 4.0f, -30.0f, 4000.0f, 300.0f, c.boost, c.ultra };
                apply (*p, s);
            }
            auto expected = slice (input, b * c.block, c.block);
            reference.process (expected, s);
            const auto actual = runBlock (*p, slice (input, b * c.block, c.block));
            ASSERT_TRUE (bitIdentical (expected, actual)) << "block " << b;
            ASSERT_EQ (p->meterValue.load(), reference.meter) << "block " << b;
        }
        EXPECT_EQ (p->getOversamplingFactor(), c.factor); // chosen by the rate, whatever Ultra says
    }
}

// Power crossfades from the chain to the input at the reported latency (8 ms, three blocks here); then the
// chain stops: the input comes back bit for bit and nothing of the chain advances. When Power goes off
// the chain starts again from rest, with a Boost change made meanwhile, and fades back in from the input.
TEST_F (BlockProcessing, PowerCrossfadesToTheDelayedInputAndFreezesTheChain)
{
    auto p = preparedProcessor (48000.0, 128);
    apply (*p, { -6.0f, 24.0f, 0.0f, 0.0f, -12.0f, 12000.0f, 40.0f, false, false });
    const auto input = testSignal (2, 128 * 60, 48000.0, 0.6f);
    process (*p, slice (input, 0, 20 * 128), 128);

    setParameter (*p, ID::powerButton, 1.0f);
    setParameter (*p, ID::boostButton, 1.0f); // a change made while Power is on is taken when it goes off
    const int latency = p->getLatencySamples();
    ASSERT_GT (latency, 0);
    const auto heard = process (*p, slice (input, 20 * 128, 10 * 128), 128);
    const float meterAfterFade = p->meterValue.load();
    const auto delayed = slice (input, 20 * 128 - latency, 10 * 128);
    EXPECT_FALSE (bitIdentical (slice (heard, 0, 3 * 128), slice (delayed, 0, 3 * 128))) << "the crossfade";
    EXPECT_TRUE (bitIdentical (slice (heard, 3 * 128, 7 * 128), slice (delayed, 3 * 128, 7 * 128)));
    EXPECT_TRUE (sameWeights (p->getLeftNetwork(), *networkFromEmbedded (0)));

    p->fadeBlocksRemaining = 5;
    process (*p, slice (input, 30 * 128, 128), 128);
    EXPECT_EQ (p->meterValue.load(), meterAfterFade);
    EXPECT_EQ (p->fadeBlocksRemaining.load(), 5);

    setParameter (*p, ID::powerButton, 0.0f);
    p->fadeBlocksRemaining = 0;
    const auto back = runBlock (*p, slice (input, 31 * 128, 128));
    EXPECT_TRUE (sameWeights (p->getLeftNetwork(), *networkFromEmbedded (1)));
    EXPECT_TRUE (sameWeights (p->getRightNetwork(), *networkFromEmbedded (1)));
    EXPECT_NEAR (back.getSample (0, 0), input.getSample (0, 31 * 128 - latency), 1.0e-4f) << "starts from the input";
    EXPECT_NE (p->meterValue.load(), meterAfterFade);
}

// The networks come from their rest state; the fade stored at construction clears the first block and
// ramps the network path in over the next two, while the whole output rises from silence over 8 ms.
TEST_F (BlockProcessing, FirstBlockClearsTheNetworkPathThenFadesItInOverTwo)
{
    auto p = preparedProcessor (44100.0, 256);
    EXPECT_FALSE (p->hasLoadedModel());
    const auto input = testSignal (2, 256 * 6, 44100.0, 0.8f);
    for (int b = 0; b < 6; ++b)
    {
        const auto out = runBlock (*p, slice (input, b * 256, 256));
        EXPECT_EQ (allZero (out), b == 0) << "block " << b + 1;
        EXPECT_EQ (p->fadeBlocksRemaining.load(), std::max (0, 2 - b));
        if (b == 1) // the first ramped block starts from silence
        {
            EXPECT_EQ (out.getSample (0, 0), 0.0f);
        }
    }
    EXPECT_TRUE (p->hasLoadedModel());
}

TEST_F (BlockProcessing, DryPathIsNeverFaded)
{
    auto p = preparedProcessor (48000.0, 480);
    setParameter (*p, ID::drymixKnob, 0.0f);
    const auto input = testSignal (2, 480 * 3, 48000.0, 0.5f);
    const auto out = runBlock (*p, slice (input, 0, 480));
    // The network path is cleared; the dry signal, delayed by the reported latency, rises through the
    // dry gain and the output trim, both ramping from 0 towards unity over 0.5 s (24000 samples), and
    // with the whole output from silence over the 8 ms (384 samples) after a preparation.
    EXPECT_FALSE (allZero (out));
    const int latency = p->getLatencySamples();
    EXPECT_EQ (out.getMagnitude (0, 0, latency), 0.0f);
    for (int i : { latency, 100, 479 })
    {
        const double ramp = (i + 1) / 24000.0;
        const double start = i + 1 >= 384 ? 1.0 : 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (i + 1) / 384.0);
        const float dry = input.getSample (0, i - latency);
        EXPECT_NEAR (out.getSample (0, i), dry * ramp * ramp * start, 1e-6 * std::abs (dry) + 1e-12) << i;
    }
}

// The networks switch between the models read at construction, and the fade count is left alone. With
// Power on the chain runs one more block to crossfade out, then stops and counts nothing.
TEST_F (BlockProcessing, SwitchesOnlyWhenBoostOrUltraChanged)
{
    struct Step { bool boost, ultra, power, flickerBoost; int model; int fadeAfter; };
    const Step steps[] = {
        { false, false, false, false, 0, 99 }, // first block
        { false, false, false, false, 0, 99 },
        { true, false, false, false, 1, 99 },
        { true, false, false, true, 1, 99 },   // Boost turned off and on again between two blocks
        { true, true, false, false, 3, 99 },
        { false, false, false, false, 0, 99 }, // both at once
        { true, false, true, false, 0, 99 },   // changed while Power is on: the chain crossfades out
        { true, false, true, false, 0, 100 },  // and stops
        { true, false, false, false, 1, 99 },  // taken at the first block after Power goes off
        { true, false, false, false, 1, 99 },
    };
    auto p = preparedProcessor (48000.0, 512); // a crossfade ends within each block
    const auto block = testSignal (2, 512, 48000.0);
    int i = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE (i++);
        if (s.flickerBoost)
        {
            setParameter (*p, ID::boostButton, 0.0f);
            setParameter (*p, ID::boostButton, 1.0f);
        }
        setParameter (*p, ID::boostButton, s.boost ? 1.0f : 0.0f);
        setParameter (*p, ID::ultraButton, s.ultra ? 1.0f : 0.0f);
        setParameter (*p, ID::powerButton, s.power ? 1.0f : 0.0f);
        p->fadeBlocksRemaining = 100;
        runBlock (*p, block);
        EXPECT_EQ (p->fadeBlocksRemaining.load(), s.fadeAfter);
        const auto expected = networkFromEmbedded (s.model);
        EXPECT_TRUE (sameWeights (p->getLeftNetwork(), *expected));
        EXPECT_TRUE (sameWeights (p->getRightNetwork(), *expected));
    }
}

// The oversamplers run in every block, so a path that Ultra brings back finds them holding the audio just
// before, not what they held when it went off. Seen on the dry path (the network path held out by a
// running fade): once the crossfade is over, an instance that had Ultra off for a while gives exactly
// what one that kept it on gives.
TEST_F (BlockProcessing, UltraComesBackWithItsOversamplersCurrent)
{
    auto away = preparedProcessor (48000.0, 256);
    auto kept = preparedProcessor (48000.0, 256);
    const auto input = testSignal (2, 256 * 300, 48000.0, 0.7f);
    for (auto* p : { away.get(), kept.get() })
    {
        setParameter (*p, ID::drymixKnob, 0.0f);
        setParameter (*p, ID::ultraButton, 1.0f);
        p->fadeBlocksRemaining = 1000000;
        process (*p, slice (input, 0, 256 * 200), 256);
    }
    setParameter (*away, ID::ultraButton, 0.0f);
    process (*away, slice (input, 256 * 200, 256 * 20), 256);
    process (*kept, slice (input, 256 * 200, 256 * 20), 256);
    setParameter (*away, ID::ultraButton, 1.0f);
    const auto back = process (*away, slice (input, 256 * 220, 256 * 20), 256);
    const auto same = process (*kept, slice (input, 256 * 220, 256 * 20), 256);
    EXPECT_TRUE (bitIdentical (slice (back, 384, 256 * 20 - 384), slice (same, 384, 256 * 20 - 384)));

    // During the crossfade: the dry path at the reported latency giving way to the oversampled one.
    const int latency = away->getLatencySamples();
    juce::AudioBuffer<float> expected (2, 384);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 384; ++i)
        {
            const auto g = static_cast<float> (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (i + 1) / 384.0));
            expected.setSample (c, i, (1.0f - g) * input.getSample (c, 256 * 220 + i - latency) + g * same.getSample (c, i));
        }
    const float during = largestDifference (slice (back, 0, 384), expected);
    std::printf ("Ultra back after 107 ms: largest difference from the crossfade of current paths %g\n", during);
    EXPECT_LT (during, 1.0e-6f);
}

TEST_F (BlockProcessing, OversamplingFactorAndLatencyFollowTheRate)
{
    struct Case { double rate; int factor; };
    const Case cases[] = { { 44100.0, 4 }, { 48000.0, 4 }, { 88200.0, 2 }, { 96000.0, 2 }, { 176400.0, 1 }, { 192000.0, 1 },
                           { 32000.0, 4 }, { 120000.0, 2 }, { 384000.0, 1 } };
    for (const auto& c : cases)
    {
        auto p = preparedProcessor (c.rate, 256);
        EXPECT_EQ (p->getOversamplingFactor(), c.factor) << c.rate;
        juce::dsp::Oversampling<float> same (2, static_cast<size_t> (std::log2 (c.factor)),
                                             juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        same.initProcessing (256);
        EXPECT_EQ (p->getLatencySamples(), static_cast<int> (same.getLatencyInSamples())) << c.rate;
        EXPECT_EQ (p->getLatencySamples() == 0, c.factor == 1) << c.rate;

        setParameter (*p, ID::ultraButton, 1.0f); // reported whatever Ultra says
        p->prepareToPlay (c.rate, 256);
        EXPECT_EQ (p->getLatencySamples(), static_cast<int> (same.getLatencyInSamples()));
    }

    auto p = preparedProcessor (48000.0, 256);
    p->prepareToPlay (32000.0, 256); // an unlisted rate keeps what was chosen before
    EXPECT_EQ (p->getOversamplingFactor(), 4);
    p->prepareToPlay (96000.0, 256);
    p->prepareToPlay (32000.0, 256);
    EXPECT_EQ (p->getOversamplingFactor(), 2);
}

TEST_F (BlockProcessing, MonoRunsOnlyTheLeftNetwork)
{
    auto p = preparedProcessor (48000.0, 128, 1);
    const auto input = testSignal (1, 128 * 5, 48000.0);
    runBlock (*p, slice (input, 0, 128)); // both networks start at the model's rest state
    const auto leftBefore = p->getLeftNetwork().net1;
    const auto rightBefore = p->getRightNetwork().net1;
    process (*p, slice (input, 128, 128 * 4), 128);
    const auto& left = p->getLeftNetwork().net1;
    const auto& right = p->getRightNetwork().net1;
    EXPECT_NE (std::memcmp (left.hidden_state, leftBefore.hidden_state, sizeof (left.hidden_state)), 0);
    EXPECT_EQ (std::memcmp (right.hidden_state, rightBefore.hidden_state, sizeof (right.hidden_state)), 0);
    EXPECT_EQ (std::memcmp (right.cell_state, rightBefore.cell_state, sizeof (right.cell_state)), 0);
}

TEST_F (BlockProcessing, EmptyBlockStillSelectsAndCountsDownTheFade)
{
    auto p = preparedProcessor (48000.0, 128);
    setParameter (*p, ID::ultraButton, 1.0f);
    juce::AudioBuffer<float> empty (2, 0);
    runBlock (*p, empty);
    EXPECT_TRUE (p->hasLoadedModel());
    EXPECT_TRUE (sameWeights (p->getLeftNetwork(), *networkFromEmbedded (2)));
    EXPECT_EQ (p->fadeBlocksRemaining.load(), 2);
    runBlock (*p, empty);
    EXPECT_EQ (p->fadeBlocksRemaining.load(), 1);
}

TEST_F (BlockProcessing, MeterAttacksAtOnceAndReleasesWithPointFourSeconds)
{
    const double rate = 48000.0;
    auto p = preparedProcessor (rate, 4800);
    setParameter (*p, ID::drymixKnob, 0.0f);
    juce::AudioBuffer<float> silence (2, 4800);
    silence.clear();
    for (int b = 0; b < 12; ++b) // past the dry gain's 0.5 s ramp
    {
        runBlock (*p, silence);
        p->fadeBlocksRemaining = 1000000; // past the load: the network path stays cleared, the output is the dry signal
    }

    juce::AudioBuffer<float> peak (2, 1), quiet (2, 1);
    peak.setSample (0, 0, 1.0f);
    peak.setSample (1, 0, 0.0f);
    quiet.clear();
    auto out = runBlock (*p, peak);
    for (int k = 0; k < p->getLatencySamples(); ++k) // the dry path comes out at the reported latency
        out = runBlock (*p, quiet);
    EXPECT_EQ (out.getSample (0, 0), 1.0f);
    EXPECT_EQ (p->meterValue.load(), 0.6f);

    for (int b = 0; b < 4; ++b) // 0.4 s of silence
        runBlock (*p, silence);
    EXPECT_NEAR (p->meterValue.load(), 0.6 * std::exp (-1.0), 1e-4);

    juce::AudioBuffer<float> loudRight (2, 4800); // the meter follows channel 0 only
    loudRight.clear();
    loudRight.applyGain (0.0f);
    for (int i = 0; i < 4800; ++i)
        loudRight.setSample (1, i, 0.9f);
    runBlock (*p, loudRight);
    EXPECT_LT (p->meterValue.load(), 0.6 * std::exp (-1.0) * 0.8);
}

TEST_F (BlockProcessing, LongerBlockPreparesAgainFirst)
{
    auto grown = preparedProcessor (48000.0, 64);
    auto prepared = preparedProcessor (48000.0, 64);
    for (auto* p : { grown.get(), prepared.get() })
        setParameter (*p, ID::ultraButton, 1.0f);
    const auto input = testSignal (2, 64 * 10 + 1024, 48000.0);
    for (int b = 0; b < 10; ++b)
        EXPECT_TRUE (bitIdentical (runBlock (*grown, slice (input, b * 64, 64)), runBlock (*prepared, slice (input, b * 64, 64))));

    prepared->prepareToPlay (48000.0, 1024); // what a host that re-prepares would do
    const auto big = slice (input, 640, 1024);
    EXPECT_TRUE (bitIdentical (runBlock (*grown, big), runBlock (*prepared, big)));
}

// The models are read at construction: a staged file removed or damaged afterwards is not read again, and
// Boost still switches to the model as it was shipped.
TEST_F (BlockProcessing, ModelFileLostOrDamagedAfterConstructionChangesNothing)
{
    using Damage = void (*) (const juce::File&);
    const std::pair<const char*, Damage> cases[] = {
        { "deleted", [] (const juce::File& f) { f.deleteFile(); } },
        { "damaged", [] (const juce::File& f) { f.replaceWithText ("{\"model_data\": {\"input_size\": 1}, \"state_dict\": 7"); } },
        { "truncated", [] (const juce::File& f) { f.replaceWithText (f.loadFileAsString().substring (0, 5000)); } },
    };
    for (const auto& [what, damage] : cases)
    {
        SCOPED_TRACE (what);
        clearDocuments();
        auto p = preparedProcessor (48000.0, 64);
        const auto block = testSignal (2, 64, 48000.0);
        runBlock (*p, block);
        damage (p->getModelFiles()[1]);

        setParameter (*p, ID::boostButton, 1.0f);
        runBlock (*p, block);
        EXPECT_TRUE (sameWeights (p->getLeftNetwork(), *networkFromEmbedded (1)));
        EXPECT_TRUE (sameWeights (p->getRightNetwork(), *networkFromEmbedded (1)));
        juce::MemoryBlock now;
        p->getModelFiles()[1].loadFileAsData (now);
        EXPECT_FALSE (now == StagedModelFiles::embeddedDocument (1)) << "left as it was";
    }
}
