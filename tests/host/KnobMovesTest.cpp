// Knob moves made through the built VST3 and LV2 as a host makes them, between blocks: Drive and Output
// moved together (the window's Link, or recorded automation of both), a state load between two settings,
// and the filters swept over their range. The level holds through a linked move, and a sweep follows
// its knob closely enough to leave no zipper noise.
#include "DemoClip.h"
#include "HostedPlugin.h"
#include "OfflineRender.h"
#include "ParameterAccess.h"
#include "processor/ParameterIDs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int settleSamples = 48000; // the first load's fade and the gains' rise from silence end in here
const juce::String lv2Uri = HLD_LV2_URI;

struct Format
{
    const char* name;
    const char* bundle;
};

void PrintTo (const Format& format, std::ostream* out)
{
    *out << format.name;
}

// A parameter's value at a sample: the automation a host plays, or the knob a user moves.
using Automation = std::function<void (juce::AudioPluginInstance&, int sample)>;

void set (juce::AudioPluginInstance& plugin, const char* id, float value)
{
    auto* parameter = ParameterAccess::find (plugin, id);
    ASSERT_NE (parameter, nullptr) << id;
    ParameterAccess::setPlainValue (*parameter, value);
}

// Processes the audio in place in blocks, giving the automation each block's last sample before the
// block, as a host passes the value its automation reaches within the block.
void render (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize, const Automation& automation)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int length = juce::jmin (blockSize, audio.getNumSamples() - start);
        automation (plugin, start + length - 1);
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, length);
        for (int channel = 0; channel < 2; ++channel)
            view.copyFrom (channel, 0, audio, channel, start, length);
        plugin.processBlock (view, midi);
        for (int channel = 0; channel < 2; ++channel)
            audio.copyFrom (channel, start, view, channel, 0, length);
    }
}

class KnobMovesTest : public ::testing::TestWithParam<Format>
{
protected:
    std::unique_ptr<HostedPlugin> loadPrepared (int blockSize)
    {
        juce::String error;
        auto hosted = HostedPlugin::load (juce::File (GetParam().bundle), lv2Uri, sampleRate, blockSize, error);
        EXPECT_NE (hosted, nullptr) << error;
        if (hosted != nullptr && ! OfflineRender::prepare (hosted->instance(), sampleRate, blockSize, 2))
        {
            ADD_FAILURE() << "stereo refused";
            return nullptr;
        }
        return hosted;
    }
};

juce::AudioBuffer<float> sine (int numSamples, double hz, float peakDb)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    const float peak = juce::Decibels::decibelsToGain (peakDb);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = static_cast<float> (peak * std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));
        audio.setSample (0, i, x);
        audio.setSample (1, i, x);
    }
    return audio;
}

double rmsDb (const juce::AudioBuffer<float>& audio, int start, int length)
{
    double sum = 0.0;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = start; i < start + length; ++i)
            sum += static_cast<double> (audio.getSample (channel, i)) * audio.getSample (channel, i);
    return 10.0 * std::log10 (sum / (audio.getNumChannels() * length) + 1.0e-30);
}

// Where a move of `seconds` starting at `startSample` stands at a sample: 0 before it, 1 after it.
double progress (int sample, int startSample, double seconds)
{
    if (sample < startSample)
        return 0.0;
    if (seconds <= 0.0)
        return 1.0;
    return juce::jmin (1.0, (sample + 1 - startSample) / (seconds * sampleRate));
}

// A quiet tone (1 kHz, -40 dBFS, so that the networks stay near their small-signal gain) plays while
// something changes at 1 s. The level in 10 ms windows from then on stays within a margin of the larger
// of the steady levels before (0.8 to 1 s) and after (the last 0.2 s) the change.
struct LevelThroughChange
{
    double before, after, highest;
    double excess() const { return highest - juce::jmax (before, after); }
};

constexpr int changeAt = 48000;
constexpr int levelWindow = 480;
constexpr double allowedExcessDb = 1.5;

LevelThroughChange measureLevel (juce::AudioPluginInstance& plugin, int blockSize, double moveSeconds,
                                 const Automation& automation)
{
    const int length = changeAt + static_cast<int> ((moveSeconds + 1.5) * sampleRate);
    auto audio = sine (length, 1000.0, -40.0f);
    render (plugin, audio, blockSize, automation);

    LevelThroughChange level { rmsDb (audio, changeAt - 9600, 9600), rmsDb (audio, length - 9600, 9600), -300.0 };
    for (int start = changeAt; start + levelWindow <= length; start += levelWindow)
        level.highest = juce::jmax (level.highest, rmsDb (audio, start, levelWindow));
    return level;
}
} // namespace

// Drive and Output from -36/36 to 0/0 (and back) at once, over 0.5 s and over 2 s: the gains before and
// after the networks ramp so that their product holds.
TEST_P (KnobMovesTest, LinkedMoveHoldsTheLevel)
{
    struct Case
    {
        double seconds;
        int blockSize;
        float fromDrive, toDrive;
        bool boostAndUltra; // the other networks, oversampled between the two gains
    };
    const Case cases[] = {
        { 0.0, 512, -36.0f, 0.0f, false }, { 0.5, 512, -36.0f, 0.0f, false }, { 2.0, 512, -36.0f, 0.0f, false },
        { 0.0, 64, -36.0f, 0.0f, false },  { 0.5, 64, -36.0f, 0.0f, false },  { 0.0, 512, 0.0f, -36.0f, false },
        { 0.0, 512, -36.0f, 0.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fromDrive) + " to " + juce::String (c.toDrive) + " over " + juce::String (c.seconds)
                      + " s, blocks of " + juce::String (c.blockSize) + (c.boostAndUltra ? ", Boost and Ultra" : ""));
        const auto hosted = loadPrepared (c.blockSize);
        ASSERT_NE (hosted, nullptr);
        set (hosted->instance(), ID::boostButton, c.boostAndUltra ? 1.0f : 0.0f);
        set (hosted->instance(), ID::ultraButton, c.boostAndUltra ? 1.0f : 0.0f);
        const auto level = measureLevel (hosted->instance(), c.blockSize, c.seconds, [&] (auto& plugin, int sample) {
            const auto drive = static_cast<float> (c.fromDrive + (c.toDrive - c.fromDrive) * progress (sample, changeAt, c.seconds));
            set (plugin, ID::driveKnob, drive);
            set (plugin, ID::outputKnob, -drive);
        });
        std::printf ("%s, linked %.0f/%.0f to %.0f/%.0f over %.1f s, blocks of %d%s: %.1f dB before, %.1f dB after, "
                     "highest %.1f dB (%+.2f dB)\n",
                     GetParam().name, c.fromDrive, 0.0f - c.fromDrive, c.toDrive, 0.0f - c.toDrive, c.seconds, c.blockSize,
                     c.boostAndUltra ? ", Boost and Ultra" : "", level.before, level.after, level.highest, level.excess());
        EXPECT_LE (level.excess(), allowedExcessDb);
        EXPECT_GT (level.after, -80.0) << "the tone must still be heard";
    }
}

// A saved state loaded while the tone plays: every continuous knob changes at once, Drive and Output
// among them.
TEST_P (KnobMovesTest, StateLoadHoldsTheLevel)
{
    struct Setting
    {
        const char* id;
        float quiet, driven;
    };
    const Setting settings[] = {
        { ID::driveKnob, -36.0f, -6.0f }, { ID::outputKnob, 36.0f, 6.0f },   { ID::intrimKnob, 0.0f, 2.0f },
        { ID::outtrimKnob, 0.0f, -6.0f }, { ID::lpKnob, 20000.0f, 12000.0f }, { ID::hpKnob, 20.0f, 60.0f },
    };
    juce::MemoryBlock states[2];
    {
        const auto source = loadPrepared (512);
        ASSERT_NE (source, nullptr);
        for (int which = 0; which < 2; ++which)
        {
            for (const auto& setting : settings)
                set (source->instance(), setting.id, which == 0 ? setting.quiet : setting.driven);
            juce::AudioBuffer<float> silence (2, 512);
            silence.clear();
            OfflineRender::processInBlocks (source->instance(), silence, 512);
            source->instance().getStateInformation (states[which]);
        }
    }

    for (int from = 0; from < 2; ++from)
    {
        SCOPED_TRACE (from == 0 ? "quiet to driven" : "driven to quiet");
        const auto hosted = loadPrepared (512);
        ASSERT_NE (hosted, nullptr);
        auto& plugin = hosted->instance();
        plugin.setStateInformation (states[from].getData(), static_cast<int> (states[from].getSize()));
        bool loaded = false;
        const auto level = measureLevel (plugin, 512, 0.0, [&] (auto& p, int sample) {
            if (sample >= changeAt && ! loaded)
            {
                const auto& state = states[1 - from];
                p.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
                loaded = true;
            }
        });
        std::printf ("%s, state load %s: %.1f dB before, %.1f dB after, highest %.1f dB (%+.2f dB)\n", GetParam().name,
                     from == 0 ? "quiet to driven" : "driven to quiet", level.before, level.after, level.highest,
                     level.excess());
        EXPECT_TRUE (loaded);
        EXPECT_GT (std::abs (level.after - level.before), 1.0) << "the two settings must sound different";
        EXPECT_LE (level.excess(), allowedExcessDb);
    }
}

// High Pass over its range (20 to 2000 Hz) and Low Pass over its range (20000 to 2000 Hz), each in 0.51 s,
// with the demo riff playing. The residue is the difference between the output rendered in long blocks
// and the output rendered one sample per block (the filters designed anew for every sample), both
// following the same automation; over the sweep and 50 ms after it, its level against that of the
// one-sample render must be at least 50 dB lower. The same difference for a knob at rest is nothing.
TEST_P (KnobMovesTest, FastFilterSweepLeavesNoZipperNoise)
{
    struct Sweep
    {
        const char* id;
        float from, to;
    };
    const Sweep sweeps[] = { { ID::hpKnob, 20.0f, 2000.0f }, { ID::lpKnob, 20000.0f, 2000.0f } };
    // The sweep starts and ends on a block boundary of both block lengths, so that the value a host
    // passes for each block lies on the sweep's straight line.
    constexpr int sweepAt = 49152;
    constexpr int sweepSamples = 24576; // 0.512 s
    constexpr double sweepSeconds = sweepSamples / sampleRate;
    constexpr int measured = sweepSamples + 2400; // the sweep and 50 ms after it
    constexpr double requiredDb = 50.0;

    const auto riff = DemoClip::makeRiff (sampleRate);
    static_assert (sweepAt >= settleSamples && sweepAt % 2048 == 0 && sweepSamples % 2048 == 0);
    juce::AudioBuffer<float> input (2, sweepAt + measured);
    for (int channel = 0; channel < 2; ++channel)
        input.copyFrom (channel, 0, riff.data(), input.getNumSamples());

    for (const auto& sweep : sweeps)
    {
        const auto renderIn = [&] (int blockSize) {
            const auto hosted = loadPrepared (blockSize);
            auto audio = input;
            if (hosted != nullptr)
            {
                set (hosted->instance(), ID::driveKnob, -12.0f);
                set (hosted->instance(), ID::outputKnob, 12.0f);
                render (hosted->instance(), audio, blockSize, [&] (auto& plugin, int sample) {
                    set (plugin, sweep.id, static_cast<float> (sweep.from + (sweep.to - sweep.from) * progress (sample, sweepAt, sweepSeconds)));
                });
            }
            return audio;
        };
        const auto reference = renderIn (1);
        const double signalDb = rmsDb (reference, sweepAt, measured);
        ASSERT_GT (signalDb, -40.0) << sweep.id;
        for (const int blockSize : { 512, 2048 })
        {
            SCOPED_TRACE (juce::String (sweep.id) + ", blocks of " + juce::String (blockSize));
            auto residue = renderIn (blockSize);
            for (int channel = 0; channel < 2; ++channel)
                residue.addFrom (channel, 0, reference, channel, 0, residue.getNumSamples(), -1.0f);
            const double before = rmsDb (residue, sweepAt - 9600, 9600) - signalDb;
            const double during = rmsDb (residue, sweepAt, measured) - signalDb;
            std::printf ("%s, %s swept in %.2f s, blocks of %d: residue %.1f dB below the signal (at rest before: %.1f dB)\n",
                         GetParam().name, sweep.id, sweepSeconds, blockSize, -during, -before);
            EXPECT_LT (before, -120.0) << "at rest, long blocks and single samples must give the same output";
            EXPECT_LE (during, -requiredDb);
        }
    }
}

namespace
{
std::string formatName (const ::testing::TestParamInfo<Format>& format)
{
    return format.param.name;
}

INSTANTIATE_TEST_SUITE_P (BuiltBundles, KnobMovesTest,
                          ::testing::Values (Format { "VST3", HLD_BUILT_VST3_BUNDLE }, Format { "LV2", HLD_BUILT_LV2_BUNDLE }),
                          formatName);
} // namespace
