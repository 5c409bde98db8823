// processBlock cost as a share of real time (stereo, 512-sample blocks), the time of a model load, and the
// time of restoring the largest states the state check accepts.
// Runs in a throw-away HOME: the processor stages its model files in the Documents folder.

#include "GuipluginAudioProcessor.h"
#include "StateDataCheck.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
constexpr int blockSize = 512;

std::unique_ptr<GuipluginAudioProcessor> prepared (double rate, bool ultra)
{
    auto p = std::make_unique<GuipluginAudioProcessor>();
    p->setRateAndBufferSizeDetails (rate, blockSize);
    p->prepareToPlay (rate, blockSize);
    auto* parameter = p->apvts->getParameter ("ultraButton");
    parameter->setValueNotifyingHost (ultra ? 1.0f : 0.0f);
    for (const auto* id : { "driveKnob", "drymixKnob" })
        p->apvts->getParameter (id)->setValueNotifyingHost (0.7f);
    return p;
}

juce::AudioBuffer<float> guitarLike (double rate)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, 0.4f * static_cast<float> (std::sin (2.0 * 3.14159265 * 196.0 * i / rate)));
    return buffer;
}

void processBlock (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    const bool ultra = state.range (1) != 0;
    auto p = prepared (rate, ultra);
    const auto input = guitarLike (rate);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    block.makeCopyOf (input, true);
    p->processBlock (block, midi); // the first block loads the model

    for (auto _ : state)
    {
        block.makeCopyOf (input, true);
        p->processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    const double audioSeconds = static_cast<double> (state.iterations()) * blockSize / rate;
    // Seconds of CPU per second of audio: the share of one core the effect takes.
    state.counters["share_of_core"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel (std::string (ultra ? "ultra on" : "ultra off") + ", stereo, 512");
}

void modelLoad (benchmark::State& state)
{
    auto p = prepared (48000.0, false);
    juce::AudioBuffer<float> block (2, 1);
    block.clear();
    juce::MidiBuffer midi;
    bool boost = false;
    for (auto _ : state)
    {
        boost = ! boost; // every block switches Boost, so every block loads a model into both channels
        state.PauseTiming();
        p->apvts->getParameter ("boostButton")->setValueNotifyingHost (boost ? 1.0f : 0.0f);
        state.ResumeTiming();
        p->processBlock (block, midi);
    }
    state.SetLabel ("both channels");
}

// A state at the check's limits: as many root properties as it allows (range 0), or as many trees, each
// child with one property (range 1). Such a state must restore in well under a second.
juce::MemoryBlock largestAcceptedState (bool trees)
{
    const int rootProperties = trees ? 0 : StateDataCheck::maxValues;
    const int children = trees ? StateDataCheck::maxTrees - 1 : 0;
    juce::MemoryOutputStream out;
    out.writeString ("HLD-720");
    out.writeCompressedInt (rootProperties);
    for (int i = 0; i < rootProperties; ++i)
    {
        out.writeString ("p" + juce::String (i));
        juce::var (i).writeToStream (out);
    }
    out.writeCompressedInt (children);
    for (int i = 0; i < children; ++i)
    {
        out.writeString ("PARAM");
        out.writeCompressedInt (1);
        out.writeString ("id");
        juce::var ("c" + juce::String (i)).writeToStream (out);
        out.writeCompressedInt (0);
    }
    return out.getMemoryBlock();
}

void restoreLargestAcceptedState (benchmark::State& state)
{
    const bool trees = state.range (0) != 0;
    const auto data = largestAcceptedState (trees);
    if (! StateDataCheck::isSafeToRead (data.getData(), data.getSize()))
    {
        state.SkipWithError ("the state check refuses the state meant to be at its limits");
        return;
    }
    GuipluginAudioProcessor p;
    for (auto _ : state)
        p.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
    state.SetLabel (trees ? "most trees" : "most root properties");
}
} // namespace

BENCHMARK (processBlock)->Args ({ 44100, 0 })->Args ({ 48000, 0 })->Args ({ 44100, 1 })->Args ({ 48000, 1 })->Unit (benchmark::kMicrosecond);
BENCHMARK (modelLoad)->Unit (benchmark::kMillisecond);
BENCHMARK (restoreLargestAcceptedState)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    std::string home = (std::filesystem::temp_directory_path() / "hld720-bench-XXXXXX").string();
    if (mkdtemp (home.data()) == nullptr)
        return 1;
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    std::filesystem::create_directories (home + "/Documents");

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::filesystem::remove_all (home);
    return result;
}
