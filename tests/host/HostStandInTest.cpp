// Loads the built VST3 and LV2 bundles the way a host does and checks what a host sees: the effect,
// its channel layouts, its parameters, its state and its audio.
#include "DemoClip.h"
#include "HostedPlugin.h"
#include "OfflineRender.h"
#include "ParameterAccess.h"
#include "processor/ParameterIDs.h"
#include "ParameterTable.h"
#include "SignalLevels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int prerollSamples = 48000; // the first fade, the start from silence and 0.5 s gain ramps settle in here
const juce::String lv2Uri = HLD_LV2_URI;

// The parameter state mirrors host changes into its tree on a timer; waiting this long lets it run.
constexpr int mirrorWaitMs = 400;

struct Format
{
    const char* name;
    const char* bundle;
    bool hostsMono; // LV2 fixes its ports in the bundle's TTL, which JUCE writes for stereo only
    // LV2 declares its parameters as an RDF set, which has no order: JUCE's LV2 host lists the bypass
    // (the "enabled" port) first and then the parameters sorted by URI.
    bool keepsParameterOrder;
};

void PrintTo (const Format& format, std::ostream* out)
{
    *out << format.name;
}

const Format vst3 { "VST3", HLD_BUILT_VST3_BUNDLE, true, true };
const Format lv2 { "LV2", HLD_BUILT_LV2_BUNDLE, false, false };

const auto& expectedParameters = parameter_table::parameters;
constexpr size_t numOwnParameters = std::size (parameter_table::parameters);

juce::AudioBuffer<float> guitarRiff (int channels)
{
    const auto riff = DemoClip::makeRiff (sampleRate);
    juce::AudioBuffer<float> audio (channels, static_cast<int> (riff.size()));
    for (int channel = 0; channel < channels; ++channel)
        audio.copyFrom (channel, 0, riff.data(), static_cast<int> (riff.size()));
    return audio;
}

juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& source, int start, int length)
{
    juce::AudioBuffer<float> part (source.getNumChannels(), length);
    for (int channel = 0; channel < source.getNumChannels(); ++channel)
        part.copyFrom (channel, 0, source, channel, start, length);
    return part;
}

class HostStandInTest : public ::testing::TestWithParam<Format>
{
protected:
    juce::File bundle() const { return juce::File (GetParam().bundle); }

    std::unique_ptr<HostedPlugin> load()
    {
        juce::String error;
        auto hosted = HostedPlugin::load (bundle(), lv2Uri, sampleRate, blockSize, error);
        EXPECT_NE (hosted, nullptr) << error;
        return hosted;
    }

    static juce::AudioProcessorParameter& parameter (juce::AudioPluginInstance& plugin, const char* id)
    {
        auto* found = ParameterAccess::find (plugin, id);
        if (found == nullptr)
            throw std::runtime_error (std::string ("no parameter ") + id);
        return *found;
    }

    // Lets a parameter set from the host reach the plug-in (on its next block) and its state tree.
    static void deliverParameterChanges (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        OfflineRender::processInBlocks (plugin, silence, blockSize);
        HostedPlugin::runMessageLoopFor (mirrorWaitMs);
    }
};

TEST_P (HostStandInTest, BundleHoldsOneStereoEffect)
{
    juce::String error;
    const auto found = HostedPlugin::describe (bundle(), error);
    ASSERT_EQ (found.size(), 1) << error;
    const auto& description = *found.getFirst();
    EXPECT_EQ (description.pluginFormatName, juce::String (GetParam().name));
    EXPECT_EQ (description.name, "HLD-720");
    EXPECT_EQ (description.manufacturerName, "Quill Mark");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
    if (juce::String (GetParam().name) == "LV2")
    {
        EXPECT_EQ (description.fileOrIdentifier, lv2Uri);
    }
    else
    {
        EXPECT_EQ (description.version, "1.6.0");
    }
}

TEST_P (HostStandInTest, AcceptsMonoAndStereoEffectLayoutsOnly)
{
    const auto hosted = load();
    ASSERT_NE (hosted, nullptr);
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), GetParam().hostsMono },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (hosted->instance().checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_P (HostStandInTest, ListsTheTwelveParametersAndTheBypass)
{
    const auto hosted = load();
    ASSERT_NE (hosted, nullptr);
    auto& plugin = hosted->instance();
    const auto& parameters = plugin.getParameters();
    ASSERT_EQ (static_cast<size_t> (parameters.size()), numOwnParameters + 1) << "12 parameters and the bypass";

    juce::Array<juce::AudioProcessorParameter*> seen;
    for (size_t i = 0; i < numOwnParameters; ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);
        auto* shown = GetParam().keepsParameterOrder ? parameters[static_cast<int> (i)]
                                                     : ParameterAccess::find (plugin, expected.id);
        ASSERT_NE (shown, nullptr);
        EXPECT_TRUE (ParameterAccess::hasId (*shown, expected.id))
            << "shown ID " << dynamic_cast<const juce::HostedAudioProcessorParameter&> (*shown).getParameterID();
        EXPECT_EQ (shown->getName (64), juce::String (expected.name));
        const float normalisedDefault = (expected.defaultValue - expected.start) / (expected.end - expected.start);
        EXPECT_NEAR (shown->getDefaultValue(), normalisedDefault, 1.0e-6f);
        EXPECT_NEAR (ParameterAccess::getPlainValue (*shown), expected.defaultValue, 1.0e-3f);
        seen.addIfNotAlreadyThere (shown);
    }
    EXPECT_EQ (static_cast<size_t> (seen.size()), numOwnParameters);

    // The framework's own bypass is the one parameter left; VST3 lists it after the plug-in's.
    auto* bypass = plugin.getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_TRUE (parameters.contains (bypass));
    EXPECT_FALSE (seen.contains (bypass));
    EXPECT_LT (bypass->getValue(), 0.5f) << "a new instance must not start bypassed";
    if (GetParam().keepsParameterOrder)
    {
        EXPECT_EQ (parameters.getLast(), bypass);
    }
}

TEST_P (HostStandInTest, StateSavedByTheHostRestoresAFreshInstance)
{
    struct Setting
    {
        const char* id;
        float value;
    };
    const Setting settings[] = {
        { ID::driveKnob, -12.5f }, { ID::outputKnob, 12.25f }, { ID::intrimKnob, 3.5f },   { ID::outtrimKnob, -2.0f },
        { ID::drymixKnob, -20.0f }, { ID::lpKnob, 8000.0f },   { ID::hpKnob, 120.0f },     { ID::modelKnob, 2.0f },
        { ID::linkOnOfFButton, 0.0f }, { ID::boostButton, 1.0f }, { ID::ultraButton, 1.0f }, { ID::powerButton, 1.0f },
    };

    juce::MemoryBlock state;
    {
        const auto source = load();
        ASSERT_NE (source, nullptr);
        ASSERT_TRUE (OfflineRender::prepare (source->instance(), sampleRate, blockSize, 2));
        for (const auto& setting : settings)
            ParameterAccess::setPlainValue (parameter (source->instance(), setting.id), setting.value);
        deliverParameterChanges (source->instance());
        source->instance().getStateInformation (state);
    }
    ASSERT_GT (state.getSize(), 0u);

    const auto restored = load();
    ASSERT_NE (restored, nullptr);
    auto& plugin = restored->instance();
    ASSERT_TRUE (OfflineRender::prepare (plugin, sampleRate, blockSize, 2));
    EXPECT_NEAR (ParameterAccess::getPlainValue (parameter (plugin, ID::driveKnob)), -36.0f, 1.0e-3f)
        << "a fresh instance must start from the defaults";

    plugin.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    deliverParameterChanges (plugin);
    for (const auto& setting : settings)
        EXPECT_NEAR (ParameterAccess::getPlainValue (parameter (plugin, setting.id)), setting.value, 1.0e-3f)
            << setting.id;
}

// A host that saves right after automation, or runs no message loop (offline rendering), must still get
// the values it set: no message loop runs between the change and the save here.
TEST_P (HostStandInTest, StateTakenRightAfterAChangeCarriesIt)
{
    juce::MemoryBlock state;
    {
        const auto source = load();
        ASSERT_NE (source, nullptr);
        auto& plugin = source->instance();
        ASSERT_TRUE (OfflineRender::prepare (plugin, sampleRate, blockSize, 2));
        deliverParameterChanges (plugin);

        ParameterAccess::setPlainValue (parameter (plugin, ID::driveKnob), -12.5f);
        ParameterAccess::setPlainValue (parameter (plugin, ID::boostButton), 1.0f);
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        OfflineRender::processInBlocks (plugin, silence, blockSize); // the changes reach the plug-in
        plugin.getStateInformation (state);
    }

    const auto restored = load();
    ASSERT_NE (restored, nullptr);
    auto& plugin = restored->instance();
    ASSERT_TRUE (OfflineRender::prepare (plugin, sampleRate, blockSize, 2));
    plugin.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    deliverParameterChanges (plugin);
    EXPECT_NEAR (ParameterAccess::getPlainValue (parameter (plugin, ID::driveKnob)), -12.5f, 1.0e-3f);
    EXPECT_NEAR (ParameterAccess::getPlainValue (parameter (plugin, ID::boostButton)), 1.0f, 1.0e-3f);
}

TEST_P (HostStandInTest, AnInstanceLeavesTheDefaultPresetInTheDocumentsFolder)
{
    const auto presetFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                  .getChildFile ("Quillmark/Presets/HLD-720");
    presetFolder.deleteRecursively();
    {
        const auto hosted = load();
        ASSERT_NE (hosted, nullptr);
    }
    const auto preset = presetFolder.getChildFile ("Default.rcp");
    ASSERT_TRUE (preset.existsAsFile());
    juce::FileInputStream stream (preset);
    const auto tree = juce::ValueTree::readFromStream (stream);
    EXPECT_EQ (tree.getType().toString(), "HLD-720");
    EXPECT_EQ (tree.getProperty ("Current_Selected_Preset").toString(), "Default");
    EXPECT_EQ (tree.getNumChildren(), static_cast<int> (numOwnParameters));
    EXPECT_EQ (static_cast<float> (tree.getChildWithProperty ("id", ID::driveKnob).getProperty ("value")), -36.0f);
}

TEST_P (HostStandInTest, RendersTheEffectAtASaneLevel)
{
    const int channelCounts[] = { 2, 1 };
    for (const int channels : channelCounts)
    {
        if (channels == 1 && ! GetParam().hostsMono)
            continue;
        SCOPED_TRACE (channels == 1 ? "mono" : "stereo");
        const auto hosted = load();
        ASSERT_NE (hosted, nullptr);
        auto& plugin = hosted->instance();
        ASSERT_TRUE (OfflineRender::prepare (plugin, sampleRate, blockSize, channels));
        // Drive and output linked halfway, as the editor's Link keeps them.
        ParameterAccess::setPlainValue (parameter (plugin, ID::driveKnob), -12.0f);
        ParameterAccess::setPlainValue (parameter (plugin, ID::outputKnob), 12.0f);
        deliverParameterChanges (plugin);

        const auto input = guitarRiff (channels);
        const auto result = OfflineRender::process (plugin, input, blockSize, prerollSamples);

        ASSERT_TRUE (SignalLevels::allFinite (result.output));
        EXPECT_GT (SignalLevels::maxDifference (result.output, input), 1.0e-3f) << "the effect changed nothing";
        const float peak = SignalLevels::peakDb (result.output);
        EXPECT_GT (peak, -60.0f);
        EXPECT_LT (peak, 12.0f);
        EXPECT_GT (SignalLevels::rmsDb (result.output), -80.0f);
        // The oversampler's delay, reported even with Ultra off.
        EXPECT_GT (result.latencySamples, 0);
        EXPECT_LT (result.latencySamples, blockSize);
    }
}

TEST_P (HostStandInTest, PowerSwitchOnGivesTheInputBackDelayedByTheReportedLatency)
{
    const auto hosted = load();
    ASSERT_NE (hosted, nullptr);
    auto& plugin = hosted->instance();
    ASSERT_TRUE (OfflineRender::prepare (plugin, sampleRate, blockSize, 2));
    ParameterAccess::setPlainValue (parameter (plugin, ID::powerButton), 1.0f);
    deliverParameterChanges (plugin);

    const auto input = guitarRiff (2);
    auto output = input;
    OfflineRender::processInBlocks (plugin, output, blockSize);
    const int latency = plugin.getLatencySamples();
    EXPECT_GT (latency, 0);
    juce::AudioBuffer<float> expected (2, input.getNumSamples());
    expected.clear();
    for (int channel = 0; channel < 2; ++channel)
        expected.copyFrom (channel, latency, input, channel, 0, input.getNumSamples() - latency);
    EXPECT_EQ (SignalLevels::maxDifference (output, expected), 0.0f);
}

// NaN and infinite samples from the host, as a whole block or one sample, Ultra off and on: every output
// sample is finite, the block after the bad one is at a clean run's level, and the block after that is
// the clean run's output but for the last traces in the filters' and the network's memory. A block of the
// largest finite samples with the input gains up overflows inside the chain: it restarts, and once the
// network path has faded back in the output is the clean run's again.
TEST_P (HostStandInTest, NonFiniteInputNeverReachesTheOutput)
{
    struct Case
    {
        const char* what;
        float value;
        bool wholeBlock, ultra;
    };
    const Case cases[] = {
        { "NaN block", std::numeric_limits<float>::quiet_NaN(), true, false },
        { "+Inf block, Ultra", std::numeric_limits<float>::infinity(), true, true },
        { "-Inf sample", -std::numeric_limits<float>::infinity(), false, false },
        { "NaN sample, Ultra", std::numeric_limits<float>::quiet_NaN(), false, true },
        { "largest finite block, overflowing", std::numeric_limits<float>::max(), true, false },
        { "largest finite block, overflowing, Ultra", std::numeric_limits<float>::max(), true, true },
    };
    constexpr int badBlock = 20;
    constexpr int numBlocks = badBlock + 30;
    auto riff = guitarRiff (2);
    riff.setSize (2, numBlocks * blockSize, true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto bad = riff;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < (c.wholeBlock ? blockSize : 1); ++i)
                bad.setSample (channel, badBlock * blockSize + 200 * (c.wholeBlock ? 0 : 1) + i, c.value);

        juce::AudioBuffer<float> outputs[2] = { riff, bad };
        std::unique_ptr<HostedPlugin> hosted[2];
        for (int run = 0; run < 2; ++run)
        {
            hosted[run] = load();
            ASSERT_NE (hosted[run], nullptr);
            auto& plugin = hosted[run]->instance();
            ASSERT_TRUE (OfflineRender::prepare (plugin, sampleRate, blockSize, 2));
            const bool overflows = std::isfinite (c.value);
            ParameterAccess::setPlainValue (parameter (plugin, ID::driveKnob), overflows ? 0.0f : -12.0f);
            ParameterAccess::setPlainValue (parameter (plugin, ID::intrimKnob), overflows ? 12.0f : 0.0f);
            ParameterAccess::setPlainValue (parameter (plugin, ID::outputKnob), 12.0f);
            ParameterAccess::setPlainValue (parameter (plugin, ID::ultraButton), c.ultra ? 1.0f : 0.0f);
            deliverParameterChanges (plugin);
            juce::AudioBuffer<float> preroll (2, prerollSamples);
            preroll.clear();
            OfflineRender::processInBlocks (plugin, preroll, blockSize);
            OfflineRender::processInBlocks (plugin, outputs[run], blockSize);
        }

        ASSERT_TRUE (SignalLevels::allFinite (outputs[1]));
        const auto blockOf = [] (const juce::AudioBuffer<float>& audio, int b) {
            juce::AudioBuffer<float> block (2, blockSize);
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, audio, channel, b * blockSize, blockSize);
            return block;
        };
        for (int b = badBlock + 1; b < numBlocks; ++b)
        {
            const auto clean = blockOf (outputs[0], b);
            const auto faulty = blockOf (outputs[1], b);
            if (! std::isfinite (c.value))
            {
                EXPECT_NEAR (SignalLevels::rmsDb (faulty), SignalLevels::rmsDb (clean), 0.5f) << "block " << b;
                if (b > badBlock + 1)
                {
                    EXPECT_LT (SignalLevels::maxDifference (faulty, clean), 0.01f) << "block " << b;
                }
            }
            else if (b < badBlock + 14) // restarted: the network path is cleared through the fade
            {
                juce::AudioBuffer<float> silence (2, blockSize);
                silence.clear();
                EXPECT_EQ (SignalLevels::maxDifference (faulty, silence), 0.0f) << "block " << b;
            }
            else if (b > badBlock + 15) // and is back at the clean run's level in the first block after it
            {
                EXPECT_LT (SignalLevels::maxDifference (faulty, clean), 0.01f) << "block " << b;
            }
        }
    }
}

// Odd things where the model files go, met by the built bundle: Documents that is a file, a user's own
// "HL1.json", a FIFO named "HL2.json" there before the plug-in loads or put there later. Nothing blocks,
// the effect sounds with every model, the user's file is untouched, and unloading leaves nothing of ours
// in the temporary folder.
TEST_P (HostStandInTest, OddFilesWhereTheModelsGoNeverMuteOrBlockIt)
{
    struct Case
    {
        const char* what;
        void (*before)(const juce::File& documents);
        void (*later)(const juce::File& documents);
    };
    const auto makeFifo = [] (const juce::File& documents) {
        ASSERT_EQ (::mkfifo (documents.getChildFile ("HL2.json").getFullPathName().toRawUTF8(), 0600), 0);
    };
    const Case cases[] = {
        { "Documents is a file", [] (const juce::File& d) { d.deleteRecursively(); d.replaceWithText ("not a folder"); }, nullptr },
        { "the user's own HL1.json", [] (const juce::File& d) { d.getChildFile ("HL1.json").replaceWithText ("mine"); }, nullptr },
        { "a FIFO as HL2.json", makeFifo, nullptr },
        { "a FIFO as HL2.json, put there while it runs", nullptr,
          [] (const juce::File& d) { d.getChildFile ("HL2.json").deleteFile(); ASSERT_EQ (::mkfifo (d.getChildFile ("HL2.json").getFullPathName().toRawUTF8(), 0600), 0); } },
    };

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("hld720-host-tmp", "");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        documents.deleteRecursively();
        ASSERT_TRUE (documents.createDirectory());
        if (c.before != nullptr)
            c.before (documents);
        const auto usersBefore = documents.getChildFile ("HL1.json").loadFileAsString();
        ASSERT_TRUE (temporary.createDirectory());
        ::setenv ("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1); // where the plug-in makes its own folder

        // A call stuck on the FIFO is released by becoming its writer, and reported.
        std::atomic<bool> finished { false }, released { false };
        std::thread watchdog ([&] {
            for (int waited = 0; waited < 3000 && ! finished; ++waited)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            if (finished)
                return;
            released = true;
            const int writer = ::open (documents.getChildFile ("HL2.json").getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK);
            while (! finished)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            if (writer >= 0)
                ::close (writer);
        });
        {
            const auto hosted = load();
            if (hosted != nullptr && OfflineRender::prepare (hosted->instance(), sampleRate, blockSize, 2))
            {
                auto& plugin = hosted->instance();
                ParameterAccess::setPlainValue (parameter (plugin, ID::driveKnob), -12.0f);
                ParameterAccess::setPlainValue (parameter (plugin, ID::outputKnob), 12.0f);
                deliverParameterChanges (plugin);
                if (c.later != nullptr)
                    c.later (documents);
                // Every model in turn: Boost, Ultra, both, neither.
                for (const auto& [boost, ultra] : { std::pair { 1.0f, 0.0f }, { 0.0f, 1.0f }, { 1.0f, 1.0f }, { 0.0f, 0.0f } })
                {
                    ParameterAccess::setPlainValue (parameter (plugin, ID::boostButton), boost);
                    ParameterAccess::setPlainValue (parameter (plugin, ID::ultraButton), ultra);
                    const auto input = guitarRiff (2);
                    const auto result = OfflineRender::process (plugin, input, blockSize, prerollSamples);
                    EXPECT_TRUE (SignalLevels::allFinite (result.output));
                    EXPECT_GT (SignalLevels::maxDifference (result.output, input), 1.0e-3f) << "boost " << boost << ", ultra " << ultra;
                    EXPECT_GT (SignalLevels::rmsDb (result.output), -40.0f) << "boost " << boost << ", ultra " << ultra;
                }
                // Each case found at loading sends at least one model to the plug-in's own folder; the models
                // were read by then, so one put there later sends none.
                EXPECT_EQ (temporary.findChildFiles (juce::File::findDirectories, false, "HLD-720-*").size(),
                           c.later != nullptr ? 0 : 1);
            }
            else
            {
                ADD_FAILURE() << "not loaded or prepared";
            }
        }
        finished = true;
        watchdog.join();
        EXPECT_FALSE (released) << "a call waited on the FIFO";

        ::unsetenv ("TMPDIR");
        EXPECT_EQ (temporary.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "left in the temporary folder";
        temporary.deleteRecursively();
        if (c.before != nullptr && documents.getChildFile ("HL1.json").existsAsFile())
        {
            EXPECT_EQ (documents.getChildFile ("HL1.json").loadFileAsString(), usersBefore);
        }
    }
    documents.deleteRecursively();
}

// An impulse through each Boost/Ultra combination, with the reported latency taken out as a host does:
// nothing comes early, and outside Ultra the response starts on the impulse's own sample.
TEST_P (HostStandInTest, EveryModeLinesUpWithTheInput)
{
    const auto hosted = load();
    ASSERT_NE (hosted, nullptr);
    auto& plugin = hosted->instance();
    ASSERT_TRUE (OfflineRender::prepare (plugin, sampleRate, blockSize, 2));
    ParameterAccess::setPlainValue (parameter (plugin, ID::driveKnob), -12.0f);
    ParameterAccess::setPlainValue (parameter (plugin, ID::outputKnob), 12.0f);

    constexpr int impulseAt = 2000;
    juce::AudioBuffer<float> impulse (2, 8192);
    impulse.clear();
    impulse.setSample (0, impulseAt, 0.5f);
    impulse.setSample (1, impulseAt, 0.5f);
    for (const bool ultra : { false, true })
    {
        for (const bool boost : { false, true })
        {
            SCOPED_TRACE (juce::String (boost ? "Boost" : "no Boost") + (ultra ? ", Ultra" : ""));
            ParameterAccess::setPlainValue (parameter (plugin, ID::boostButton), boost ? 1.0f : 0.0f);
            ParameterAccess::setPlainValue (parameter (plugin, ID::ultraButton), ultra ? 1.0f : 0.0f);
            const auto result = OfflineRender::process (plugin, impulse, blockSize, prerollSamples);
            const float peak = result.output.getMagnitude (0, 0, result.output.getNumSamples());
            ASSERT_GT (peak, 0.01f);
            // The oversamplers' filters spread the impulse a little on both sides of their delay, of which
            // the reported latency is the whole-sample part.
            const int quietUntil = ultra ? impulseAt - 2 : impulseAt;
            EXPECT_LT (result.output.getMagnitude (0, 0, quietUntil), 1.0e-4f * peak) << "output before the input";
            if (! ultra)
            {
                EXPECT_GT (std::abs (result.output.getSample (0, impulseAt)), 0.05f * peak);
            }
            std::printf ("%s, %s%s: reported %d; at the impulse's sample -2..+2: %.3f %.3f %.3f %.3f %.3f of the peak\n",
                         GetParam().name, boost ? "Boost" : "no Boost", ultra ? ", Ultra" : "", result.latencySamples,
                         result.output.getSample (0, impulseAt - 2) / peak, result.output.getSample (0, impulseAt - 1) / peak,
                         result.output.getSample (0, impulseAt) / peak, result.output.getSample (0, impulseAt + 1) / peak,
                         result.output.getSample (0, impulseAt + 2) / peak);
        }
    }
}

// The host prepares the plug-in again while a project plays (a re-activation before a bounce, another
// rate or block size): with silence after it, nothing is heard.
TEST_P (HostStandInTest, PreparingAgainWhilePlayingGivesNoBurst)
{
    const auto hosted = load();
    ASSERT_NE (hosted, nullptr);
    auto& plugin = hosted->instance();
    ASSERT_TRUE (OfflineRender::prepare (plugin, sampleRate, blockSize, 2));
    struct Again
    {
        double rate;
        int block;
    };
    int playingBlock = blockSize;
    for (const Again again : { Again { sampleRate, blockSize }, Again { 44100.0, 64 }, Again { 96000.0, 4096 } })
    {
        SCOPED_TRACE (juce::String (again.rate) + " Hz, blocks of " + juce::String (again.block));
        auto riff = guitarRiff (2);
        OfflineRender::processInBlocks (plugin, riff, playingBlock);
        ASSERT_GT (SignalLevels::peakDb (riff), -30.0f) << "the effect must sound before";
        playingBlock = again.block;

        plugin.releaseResources();
        plugin.setRateAndBufferSizeDetails (again.rate, again.block);
        plugin.prepareToPlay (again.rate, again.block);
        juce::AudioBuffer<float> silence (2, static_cast<int> (again.rate));
        silence.clear();
        OfflineRender::processInBlocks (plugin, silence, again.block);
        std::printf ("%s, prepared again at %.0f Hz, blocks of %d: silence comes out at %.1f dBFS\n", GetParam().name,
                     again.rate, again.block, SignalLevels::peakDb (silence));
        EXPECT_LT (SignalLevels::peakDb (silence), -90.0f);
    }
}

// An LV2 host may pass blocks longer than the length it announced (a VST3 host may not): the plug-in
// prepares itself again for them, and a channel whose input is silent stays silent.
TEST_P (HostStandInTest, LongerBlockThanAnnouncedGivesNoClick)
{
    if (! HostedPlugin::isLv2Bundle (bundle()))
        GTEST_SKIP() << "a VST3 host never passes a block longer than it prepared for";
    const auto hosted = load();
    ASSERT_NE (hosted, nullptr);
    auto& plugin = hosted->instance();
    ASSERT_TRUE (OfflineRender::prepare (plugin, sampleRate, 128, 2));
    ParameterAccess::setPlainValue (parameter (plugin, ID::driveKnob), -12.0f);
    ParameterAccess::setPlainValue (parameter (plugin, ID::outputKnob), 12.0f);

    auto leftOnly = guitarRiff (2);
    leftOnly.clear (1, 0, leftOnly.getNumSamples());
    auto start = slice (leftOnly, 0, 48000);
    OfflineRender::processInBlocks (plugin, start, 128);
    auto rest = slice (leftOnly, 48000, leftOnly.getNumSamples() - 48000);
    OfflineRender::processInBlocks (plugin, rest, 1024);
    std::printf ("%s, blocks of 128 then 1024: silent channel at %.1f dBFS\n", GetParam().name,
                 juce::Decibels::gainToDecibels (rest.getMagnitude (1, 0, rest.getNumSamples()), -300.0f));
    EXPECT_LT (rest.getMagnitude (1, 0, rest.getNumSamples()), juce::Decibels::decibelsToGain (-90.0f));
    EXPECT_GT (rest.getMagnitude (0, 0, rest.getNumSamples()), 0.03f) << "the effect must still sound";
}

// With blocks of 8192 samples a Boost change is heard through the whole block: the networks crossfade,
// nothing is cleared.
TEST_P (HostStandInTest, ModelSwitchInLongBlocksLeavesNoGap)
{
    const auto hosted = load();
    ASSERT_NE (hosted, nullptr);
    auto& plugin = hosted->instance();
    ASSERT_TRUE (OfflineRender::prepare (plugin, sampleRate, 8192, 2));
    ParameterAccess::setPlainValue (parameter (plugin, ID::driveKnob), -12.0f);
    ParameterAccess::setPlainValue (parameter (plugin, ID::outputKnob), 12.0f);
    auto settle = guitarRiff (2);
    OfflineRender::processInBlocks (plugin, settle, 8192);

    ParameterAccess::setPlainValue (parameter (plugin, ID::boostButton), 1.0f);
    auto block = slice (guitarRiff (2), 0, 8192);
    OfflineRender::processInBlocks (plugin, block, 8192);
    float quietest = 1.0f;
    for (int at = 0; at + 480 <= 8192; at += 480)
        quietest = juce::jmin (quietest, block.getMagnitude (0, at, 480));
    std::printf ("%s, Boost switched in blocks of 8192: quietest 10 ms peak %.1f dBFS\n", GetParam().name,
                 juce::Decibels::gainToDecibels (quietest, -200.0f));
    EXPECT_GT (quietest, 1.0e-3f);
}

// Levels of a steady tone around a change: 5 ms windows (one period of the tone) for the dip and the
// settling, and an eighth-order high-pass at 3 kHz for the click.
struct TransitionLevels
{
    float before = 0, after = 0;  // steady levels, dB
    float dip = 0;                // the quietest 5 ms window from the change on, dB
    float worstSettled = 0;       // the largest distance of a window from the new level, 50 ms on, dB
    float soundBackMs = 0;        // when the windows are within 1 dB of the new level for good
    float click = 0;              // peak above 3 kHz from the change on, dBFS
    float steadyClick = 0;        // the same before the change
    float largestStep = 0, ownStep = 0; // between neighbouring samples: after the change, and the larger of the steady ones
};

constexpr double toneHz = 200.0;      // 5 ms periods at 48 kHz; its own harmonics stay far below -60 dBFS
constexpr int toneWindow = 240;       // one period
constexpr int settledAt = 28800;      // 600 ms: the gains' rise from silence and the first fade are over
constexpr int changeAt = 48000;       // 400 ms after the switch's first setting
constexpr int afterChange = 28800;    // 600 ms

float windowDb (const juce::AudioBuffer<float>& audio, int start)
{
    double sum = 0.0;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = start; i < start + toneWindow; ++i)
            sum += static_cast<double> (audio.getSample (channel, i)) * audio.getSample (channel, i);
    return juce::Decibels::gainToDecibels (static_cast<float> (std::sqrt (sum / (toneWindow * audio.getNumChannels()))), -200.0f);
}

// Butterworth in four RBJ sections, in double precision.
juce::AudioBuffer<float> aboveThreeKilohertz (const juce::AudioBuffer<float>& audio)
{
    juce::AudioBuffer<float> out (audio);
    const double w = 2.0 * juce::MathConstants<double>::pi * 3000.0 / sampleRate;
    for (const double q : { 0.50980, 0.60134, 0.89998, 2.56292 })
    {
        const double alpha = std::sin (w) / (2.0 * q), c = std::cos (w), a0 = 1.0 + alpha;
        const double b0 = (1.0 + c) / 2.0 / a0, b1 = -(1.0 + c) / a0, b2 = b0, a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
        for (int channel = 0; channel < out.getNumChannels(); ++channel)
        {
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            float* x = out.getWritePointer (channel);
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const double y = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1; x1 = x[i]; y2 = y1; y1 = y;
                x[i] = static_cast<float> (y);
            }
        }
    }
    return out;
}

float peakDbBetween (const juce::AudioBuffer<float>& audio, int from, int to)
{
    float peak = 0.0f;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        peak = juce::jmax (peak, audio.getMagnitude (channel, from, to - from));
    return juce::Decibels::gainToDecibels (peak, -200.0f);
}

float largestStepBetween (const juce::AudioBuffer<float>& audio, int from, int to)
{
    float step = 0.0f;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = from + 1; i < to; ++i)
            step = juce::jmax (step, std::abs (audio.getSample (channel, i) - audio.getSample (channel, i - 1)));
    return step;
}

// fromSilence: the output before the change is the host's business (it deactivated the plug-in), so the
// click is measured on what comes after it alone.
TransitionLevels measureTransition (const juce::AudioBuffer<float>& out, bool fromSilence)
{
    TransitionLevels m;
    const int end = changeAt + afterChange;
    m.before = windowDb (out, changeAt - 4 * toneWindow);
    m.after = windowDb (out, end - 4 * toneWindow);
    m.dip = 0.0f;
    float lastOff = 0.0f;
    for (int at = changeAt; at + toneWindow <= end; at += 24)
    {
        const float level = windowDb (out, at);
        m.dip = at == changeAt ? level : juce::jmin (m.dip, level);
        if (at >= changeAt + 2400)
            m.worstSettled = juce::jmax (m.worstSettled, std::abs (level - m.after));
        if (std::abs (level - m.after) > 1.0f)
            lastOff = static_cast<float> (at + toneWindow - changeAt);
    }
    m.soundBackMs = lastOff / 48.0f;
    auto afterOnly = out;
    if (fromSilence)
        afterOnly.clear (0, changeAt);
    m.click = peakDbBetween (aboveThreeKilohertz (afterOnly), changeAt, end);
    const auto high = aboveThreeKilohertz (out);
    m.steadyClick = peakDbBetween (high, changeAt - 4800, changeAt - 240);
    m.largestStep = largestStepBetween (out, changeAt, end);
    m.ownStep = juce::jmax (largestStepBetween (out, changeAt - 4800, changeAt), largestStepBetween (out, end - 4800, end));
    return m;
}

juce::AudioBuffer<float> tone (int start, int length)
{
    juce::AudioBuffer<float> audio (2, length);
    const float amplitude = juce::Decibels::decibelsToGain (-18.0f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
            audio.setSample (channel, i, amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * toneHz * (start + i) / sampleRate)));
    return audio;
}

// Boost, Ultra, Power and the host's bypass switched, and the host preparing again, while a -18 dBFS tone
// plays at the default settings: no gap (the quietest 5 ms within 6 dB of the quieter steady level), no
// overshoot (within 1 dB of the new level from 50 ms on), no click (nothing above 3 kHz reaches -60 dBFS,
// no step between samples larger than the tone's own); after a preparation the sound is back within
// 20 ms. (Ardour re-activates an LV2 plug-in through its "enabled" port, the bypass here.)
TEST_P (HostStandInTest, ChangesWhilePlayingKeepTheSoundWithoutGapOrClick)
{
    enum class Change { parameter, bypass, prepare };
    struct Case
    {
        const char* what;
        Change change;
        const char* id;
        float from;
    };
    const Case cases[] = {
        { "Boost on", Change::parameter, ID::boostButton, 0.0f },  { "Boost off", Change::parameter, ID::boostButton, 1.0f },
        { "Ultra on", Change::parameter, ID::ultraButton, 0.0f },  { "Ultra off", Change::parameter, ID::ultraButton, 1.0f },
        { "Power on", Change::parameter, ID::powerButton, 0.0f },  { "Power off", Change::parameter, ID::powerButton, 1.0f },
        { "bypass on", Change::bypass, nullptr, 0.0f },          { "bypass off", Change::bypass, nullptr, 1.0f },
        { "prepared again", Change::prepare, nullptr, 0.0f },
    };
    for (const int block : { 64, 512 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + ", blocks of " + juce::String (block));
            const auto hosted = load();
            ASSERT_NE (hosted, nullptr);
            auto& plugin = hosted->instance();
            ASSERT_TRUE (OfflineRender::prepare (plugin, sampleRate, block, 2));
            auto* bypass = plugin.getBypassParameter();
            ASSERT_NE (bypass, nullptr);

            // Played at the defaults first, so that the gains have left their rise from silence.
            auto first = tone (0, changeAt);
            auto start = slice (first, 0, settledAt);
            OfflineRender::processInBlocks (plugin, start, block);
            if (c.change == Change::parameter)
                ParameterAccess::setPlainValue (parameter (plugin, c.id), c.from);
            else if (c.change == Change::bypass)
                bypass->setValueNotifyingHost (c.from);
            auto rest = slice (first, settledAt, changeAt - settledAt);
            OfflineRender::processInBlocks (plugin, rest, block);
            for (int channel = 0; channel < 2; ++channel)
            {
                first.copyFrom (channel, 0, start, channel, 0, settledAt);
                first.copyFrom (channel, settledAt, rest, channel, 0, changeAt - settledAt);
            }
            if (c.change == Change::parameter)
                ParameterAccess::setPlainValue (parameter (plugin, c.id), 1.0f - c.from);
            else if (c.change == Change::bypass)
                bypass->setValueNotifyingHost (1.0f - c.from);
            else
            {
                plugin.releaseResources();
                plugin.setRateAndBufferSizeDetails (sampleRate, block);
                plugin.prepareToPlay (sampleRate, block);
            }
            auto second = tone (changeAt, afterChange);
            OfflineRender::processInBlocks (plugin, second, block);

            juce::AudioBuffer<float> out (2, changeAt + afterChange);
            for (int channel = 0; channel < 2; ++channel)
            {
                out.copyFrom (channel, 0, first, channel, 0, changeAt);
                out.copyFrom (channel, changeAt, second, channel, 0, afterChange);
            }
            const bool prepared = c.change == Change::prepare;
            const auto m = measureTransition (out, prepared);
            std::printf ("%s, %s, blocks of %d: %.1f -> %.1f dB, dip %.1f dB, settled within %.2f dB from 50 ms, back "
                         "for good after %.1f ms, above 3 kHz %.1f dBFS (steady %.1f), step %.4f (own %.4f)\n",
                         GetParam().name, c.what, block, m.before, m.after, m.dip, m.worstSettled, m.soundBackMs, m.click,
                         m.steadyClick, m.largestStep, m.ownStep);
            EXPECT_LT (m.steadyClick, -60.0f) << "the tone's own harmonics";
            EXPECT_LT (m.click, -60.0f);
            EXPECT_LE (m.largestStep, 1.05f * m.ownStep);
            if (! prepared)
            {
                EXPECT_GE (m.dip, juce::jmin (m.before, m.after) - 6.0f);
                EXPECT_LE (m.worstSettled, 1.0f);
            }
            else if (! HostedPlugin::isLv2Bundle (bundle()))
            {
                EXPECT_LE (m.soundBackMs, 20.0f);
            }
            else
            {
                // JUCE's LV2 host builds a new instance for every preparation and restores its state: the
                // sound rises from silence as a new instance's does (0.5 s).
                EXPECT_NEAR (m.after, m.before, 1.0f);
            }
        }
    }
}

// The component state the VST3 wrapper writes ends in its private data: the tree's size as eight bytes,
// then "JUCEPrivateData". The host stand-in keeps that chunk, base64-encoded, in the XML of its own state.
class Vst3ComponentChunk : public ::testing::Test
{
protected:
    static constexpr size_t markerBytes = 15;

    void SetUp() override
    {
        juce::String error;
        hosted = HostedPlugin::load (juce::File (vst3.bundle), lv2Uri, sampleRate, blockSize, error);
        ASSERT_NE (hosted, nullptr) << error;
        ASSERT_TRUE (OfflineRender::prepare (plugin(), sampleRate, blockSize, 2));
        drive = ParameterAccess::find (plugin(), ID::driveKnob);
        ASSERT_NE (drive, nullptr);
        ParameterAccess::setPlainValue (*drive, -20.0f);
        juce::AudioBuffer<float> silence (2, blockSize);
        OfflineRender::processInBlocks (plugin(), silence, blockSize);
        HostedPlugin::runMessageLoopFor (mirrorWaitMs);

        plugin().getStateInformation (hostState);
        hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
        ASSERT_NE (hostXml, nullptr);
        ASSERT_NE (hostXml->getChildByName ("IComponent"), nullptr);
        ASSERT_TRUE (chunk.fromBase64Encoding (hostXml->getChildByName ("IComponent")->getAllSubText()));
        ASSERT_GT (chunk.getSize(), markerBytes + 16);
        ASSERT_EQ (juce::String::fromUTF8 (bytes (chunk) + chunk.getSize() - markerBytes, static_cast<int> (markerBytes)),
                   "JUCEPrivateData");
        std::memcpy (&privateBytes, bytes (chunk) + sizeField(), 8);
        ASSERT_GT (privateBytes, 0u);
        ASSERT_LT (privateBytes, chunk.getSize());
    }

    juce::AudioPluginInstance& plugin() { return hosted->instance(); }
    static const char* bytes (const juce::MemoryBlock& block) { return static_cast<const char*> (block.getData()); }
    size_t sizeField() const { return chunk.getSize() - markerBytes - 8; }

    // Hands the component chunk back to the plug-in through the host's own state road.
    void handBack (const juce::MemoryBlock& component)
    {
        auto xml = std::make_unique<juce::XmlElement> (*hostXml);
        xml->getChildByName ("IComponent")->deleteAllTextElements();
        xml->getChildByName ("IComponent")->addTextElement (component.toBase64Encoding());
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        plugin().setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    }

    // After whatever came before, the undamaged chunk still restores (its Drive is -20).
    void expectSoundChunkRestores()
    {
        ParameterAccess::setPlainValue (*drive, -30.0f);
        juce::AudioBuffer<float> silence (2, blockSize);
        OfflineRender::processInBlocks (plugin(), silence, blockSize);
        handBack (chunk);
        HostedPlugin::runMessageLoopFor (mirrorWaitMs);
        EXPECT_NEAR (ParameterAccess::getPlainValue (*drive), -20.0f, 1.0e-3f);
    }

    std::unique_ptr<HostedPlugin> hosted;
    juce::AudioProcessorParameter* drive = nullptr;
    juce::MemoryBlock hostState, chunk;
    std::unique_ptr<juce::XmlElement> hostXml;
    std::uint64_t privateBytes = 0;
};

// Damaged tails: the wrapper must not read outside the chunk nor act on a hostile tree, and such a chunk
// changes nothing.
TEST_F (Vst3ComponentChunk, DamagedPrivateDataTailIsRefusedAndTheInstanceLivesOn)
{
    const auto withSizeField = [&] (std::uint64_t claimed) {
        auto damaged = chunk;
        std::memcpy (static_cast<char*> (damaged.getData()) + sizeField(), &claimed, 8);
        return damaged;
    };
    // The private tree replaced by one that claims billions of properties, its size field kept honest.
    const auto hostileTree = [&] {
        juce::MemoryOutputStream tree;
        tree.writeString ("JUCEPrivateData");
        tree.writeCompressedInt (0x7fffffff);
        juce::MemoryBlock damaged (chunk.getData(), sizeField() - privateBytes);
        damaged.append (tree.getData(), tree.getDataSize());
        const std::uint64_t treeBytes = tree.getDataSize();
        damaged.append (&treeBytes, 8);
        damaged.append ("JUCEPrivateData", markerBytes);
        return damaged;
    }();
    juce::MemoryBlock tailOnly (10, true); // a size field and marker with no room in front of them
    tailOnly.append ("JUCEPrivateData", markerBytes);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "size field claiming 1 GiB", withSizeField (std::uint64_t { 1 } << 30) },
        { "size field claiming one byte more than there is", withSizeField (sizeField() - 7) },
        { "size field of all ones", withSizeField (~std::uint64_t { 0 }) },
        { "private tree with billions of properties", hostileTree },
        { "a tail with no room for its framing", tailOnly },
    };
    for (const auto& [what, damaged] : cases)
    {
        SCOPED_TRACE (what);
        const auto started = std::chrono::steady_clock::now();
        handBack (damaged);
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        std::printf ("VST3 component chunk, %s: handled in %.3f s\n", what, seconds);
        HostedPlugin::runMessageLoopFor (50);

        EXPECT_NEAR (ParameterAccess::getPlainValue (*drive), -20.0f, 1.0e-3f) << "a refused chunk changes nothing";
        juce::MemoryBlock after;
        plugin().getStateInformation (after);
        EXPECT_GT (after.getSize(), 0u);
    }

    // The undamaged chunk still restores.
    expectSoundChunkRestores();
}

// State fuzzing through the VST3 road: seeded mutations of a real chunk (bytes changed anywhere or in
// the tail, the tail's size field replaced, the chunk cut short or lengthened), each handed to the
// wrapper. The process must survive every one, and the instance must still save its state.
TEST_F (Vst3ComponentChunk, MutatedChunksNeverCrashTheWrapper)
{
    constexpr int rounds = 3000;
    juce::Random random (720);
    for (int round = 0; round < rounds; ++round)
    {
        auto mutated = chunk;
        auto* data = static_cast<unsigned char*> (mutated.getData());
        const auto size = static_cast<int> (mutated.getSize());
        switch (round % 5)
        {
            case 0:
                for (int i = random.nextInt ({ 1, 9 }); i > 0; --i)
                    data[random.nextInt (size)] = static_cast<unsigned char> (random.nextInt (256));
                break;
            case 1:
                for (int i = random.nextInt ({ 1, 5 }); i > 0; --i)
                    data[size - 1 - random.nextInt (static_cast<int> (markerBytes) + 8 + 40)] ^= static_cast<unsigned char> (1 << random.nextInt (8));
                break;
            case 2:
            {
                const auto claimed = static_cast<std::uint64_t> (random.nextInt64());
                std::memcpy (data + sizeField(), &claimed, 8);
                break;
            }
            case 3: mutated.removeSection (static_cast<size_t> (random.nextInt (size)), static_cast<size_t> (random.nextInt ({ 1, 64 }))); break;
            default:
            {
                juce::MemoryBlock noise (static_cast<size_t> (random.nextInt ({ 1, 64 })));
                random.fillBitsRandomly (noise.getData(), noise.getSize());
                mutated.insert (noise.getData(), noise.getSize(), static_cast<size_t> (random.nextInt (size)));
                break;
            }
        }
        handBack (mutated);
    }
    juce::MemoryBlock after;
    plugin().getStateInformation (after);
    EXPECT_GT (after.getSize(), 0u);

    // And it still restores a sound chunk.
    expectSoundChunkRestores();
}

std::string formatName (const ::testing::TestParamInfo<Format>& format)
{
    return format.param.name;
}

INSTANTIATE_TEST_SUITE_P (BuiltBundles, HostStandInTest, ::testing::Values (vst3, lv2), formatName);
} // namespace
