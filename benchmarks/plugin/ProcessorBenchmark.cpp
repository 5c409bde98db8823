// processBlock cost as a share of real time (stereo, 512-sample blocks), still and while knobs move, the
// time of a new instance, the 64-sample block in which Boost changes against one in which nothing
// changes, and the time of restoring the largest states the state check accepts.
// Runs in a throw-away HOME: the processor stages its model files in the Documents folder.

#include "processor/GuipluginAudioProcessor.h"
#include "processor/ParameterIDs.h"
#include "processor/StateDataCheck.h"
#include "ThrowawayHome.h"
#include "WideState.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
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
    auto* parameter = p->apvts->getParameter (ID::ultraButton);
    parameter->setValueNotifyingHost (ultra ? 1.0f : 0.0f);
    for (const auto* id : { ID::driveKnob, ID::drymixKnob })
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

// The same blocks while Drive and Output move together and both filter knobs sweep: every block sets new
// targets, so the gains ramp and the filters are designed anew every 64 samples throughout.
void processBlockWhileKnobsMove (benchmark::State& state)
{
    const double rate = 48000.0;
    auto p = prepared (rate, false);
    const auto input = guitarLike (rate);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    block.makeCopyOf (input, true);
    p->processBlock (block, midi);

    auto* parameters = p->apvts.get();
    float position = 0.0f;
    for (auto _ : state)
    {
        position = position >= 1.0f ? 0.0f : position + 0.01f;
        for (const auto* id : { ID::driveKnob, ID::hpKnob, ID::lpKnob })
            parameters->getParameter (id)->setValueNotifyingHost (position);
        parameters->getParameter (ID::outputKnob)->setValueNotifyingHost (1.0f - position);
        block.makeCopyOf (input, true);
        p->processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    const double audioSeconds = static_cast<double> (state.iterations()) * blockSize / rate;
    state.counters["share_of_core"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel ("ultra off, stereo, 512");
}

// A new instance: staging the four documents, reading them and bringing each network to rest.
void construction (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto p = std::make_unique<GuipluginAudioProcessor>();
        benchmark::DoNotOptimize (p.get());
        state.PauseTiming();
        p.reset(); // removing the staged files is not part of it
        state.ResumeTiming();
    }
}

// One 64-sample block timed by hand: the blocks that let a change play out, and the parameter change
// itself, stay out of the time. Boost flips before every timed block when switching.
void blockOf64 (benchmark::State& state)
{
    constexpr int n = 64;
    const bool switching = state.range (0) != 0;
    auto p = prepared (48000.0, false);
    juce::AudioBuffer<float> block (2, n);
    juce::MidiBuffer midi;
    const auto input = guitarLike (48000.0);
    const auto play = [&] {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input, c, 0, n);
        p->processBlock (block, midi);
    };
    for (int b = 0; b < 100; ++b)
        play(); // past the first block and its fade
    bool boost = false;
    for (auto _ : state)
    {
        for (int b = 0; b < 20; ++b)
            play(); // whatever a switch started is over
        if (switching)
        {
            boost = ! boost;
            p->apvts->getParameter (ID::boostButton)->setValueNotifyingHost (boost ? 1.0f : 0.0f);
        }
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input, c, 0, n);
        const auto start = std::chrono::steady_clock::now();
        p->processBlock (block, midi);
        const auto stop = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (block.getReadPointer (0));
        state.SetIterationTime (std::chrono::duration<double> (stop - start).count());
    }
    state.SetLabel (switching ? "Boost changes in the block" : "nothing changes");
}

// A state at the check's limits: as many root properties as it allows (range 0), or as many trees, each
// child with one property (range 1). Such a state must restore in well under a second.
juce::MemoryBlock largestAcceptedState (bool trees)
{
    return trees ? test_states::wideState (0, StateDataCheck::maxTrees - 1)
                 : test_states::wideState (StateDataCheck::maxValues, 0);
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
BENCHMARK (processBlockWhileKnobsMove)->Unit (benchmark::kMicrosecond);
BENCHMARK (construction)->Unit (benchmark::kMillisecond);
BENCHMARK (blockOf64)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (restoreLargestAcceptedState)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    const auto home = throwaway::makeFolder ("hld720-bench");
    throwaway::pointHomeAt (home);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    throwaway::removeFolder (home);
    return result;
}
