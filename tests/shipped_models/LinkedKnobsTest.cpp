// The built VST3, loaded as a host loads it, with Drive and Output moved together as the editor's Link
// moves them (Output = -Drive): for the plucked demo riff at -12 dBFS peak, the output level stays near
// the input level at every Drive setting, in all four modes, and the modes stay close to each other.
#include "DemoClip.h"
#include "HostedPlugin.h"
#include "OfflineRender.h"
#include "ParameterAccess.h"
#include "processor/ParameterIDs.h"
#include "ShippedModels.h"
#include "SignalLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int prerollSamples = 48000; // the first fade and the 0.5 s gain ramps settle in here

struct Pair
{
    double drive;
    double toleranceDb; // output RMS against input RMS
};

// Near unity where the chain is clean; a drive compresses, so a little more room at the top.
const Pair pairs[] = { { -36.0, 3.0 }, { -24.0, 3.0 }, { -12.0, 5.0 }, { 0.0, 5.0 } };
constexpr double modeSpreadDb = 4.0;

void set (juce::AudioPluginInstance& plugin, const char* id, double value)
{
    auto* parameter = ParameterAccess::find (plugin, id);
    ASSERT_NE (parameter, nullptr) << id;
    ParameterAccess::setPlainValue (*parameter, static_cast<float> (value));
}

TEST (LinkedKnobs, RiffKeepsItsLevelInEveryModeAtEveryDrive)
{
    const auto riff = DemoClip::makeRiff (sampleRate);
    juce::AudioBuffer<float> input (1, static_cast<int> (riff.size()));
    input.copyFrom (0, 0, riff.data(), static_cast<int> (riff.size()));
    const float inputRms = SignalLevels::rmsDb (input);

    std::vector<std::vector<double>> levels; // [mode][pair]
    for (const auto& model : shippedModels)
    {
        juce::String error;
        auto hosted = HostedPlugin::load (juce::File (HLD_BUILT_VST3_BUNDLE), {}, sampleRate, blockSize, error);
        ASSERT_NE (hosted, nullptr) << error;
        auto& plugin = hosted->instance();
        ASSERT_TRUE (OfflineRender::prepare (plugin, sampleRate, blockSize, 1));
        set (plugin, ID::boostButton, model.mode->boost ? 1.0 : 0.0);
        set (plugin, ID::ultraButton, model.mode->ultra ? 1.0 : 0.0);

        levels.emplace_back();
        for (const auto& pair : pairs)
        {
            set (plugin, ID::driveKnob, pair.drive);
            set (plugin, ID::outputKnob, -pair.drive);
            const auto result = OfflineRender::process (plugin, input, blockSize, prerollSamples);
            ASSERT_TRUE (SignalLevels::allFinite (result.output));
            const double level = SignalLevels::rmsDb (result.output) - inputRms;
            EXPECT_NEAR (level, 0.0, pair.toleranceDb) << model.name() << " at " << pair.drive << "/" << -pair.drive;
            levels.back().push_back (level);
        }
        plugin.releaseResources();
    }

    for (size_t p = 0; p < std::size (pairs); ++p)
    {
        double lowest = levels[0][p], highest = levels[0][p];
        for (const auto& mode : levels)
        {
            lowest = std::min (lowest, mode[p]);
            highest = std::max (highest, mode[p]);
        }
        EXPECT_LE (highest - lowest, modeSpreadDb) << "modes apart at " << pairs[p].drive << "/" << -pairs[p].drive;
    }
}
} // namespace
