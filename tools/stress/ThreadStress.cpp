// hld720_thread_stress: how long the audio thread's blocks take while other threads work on the plug-in as
// an adversarial host's would: restoring states in a loop, opening and closing the editor, or setting
// parameters. The audio thread runs at the pace of real time and the tool reports the slowest blocks.
//
// Built twice from this source: against the processor directly (the framework's audio callback is stood
// in for: its callback lock held around each block, nothing processed while suspended), and against the
// built VST3 bundle loaded through JUCE's hosting (HLD_STRESS_HOSTED), which needs an X display for the
// editor mode.
#if HLD_STRESS_HOSTED
 #include "HostedPlugin.h"
 #include "OfflineRender.h"
#else
 #include "processor/GuipluginAudioProcessor.h"
#endif

#include "ThrowawayHome.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <time.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct Options
{
    juce::String mode = "restore"; // restore, editor or params
    double seconds = 10.0;
    int openings = 62;
    int openMs = 40;
    int threads = 2;
    bool switches = false; // whether restores and parameter sets change Boost and Ultra (a model load each)
    juce::String bundle;   // the VST3 bundle to host; the one this build made when empty
};

bool parse (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const auto next = [&] { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };
        if (arg == "--mode")
            options.mode = next();
        else if (arg == "--seconds")
            options.seconds = next().getDoubleValue();
        else if (arg == "--openings")
            options.openings = next().getIntValue();
        else if (arg == "--open-ms")
            options.openMs = next().getIntValue();
        else if (arg == "--threads")
            options.threads = next().getIntValue();
        else if (arg == "--switches")
            options.switches = true;
        else if (arg == "--bundle")
            options.bundle = next();
        else
            return false;
    }
    return options.mode == "restore" || options.mode == "editor" || options.mode == "params";
}

bool isSwitch (const juce::AudioProcessorParameter& parameter)
{
    const auto name = parameter.getName (64);
    return name == "Boost Switch" || name == "Ultra Mode" || name == "Power Switch" || name == "Link";
}

bool mayChange (const juce::AudioProcessorParameter& parameter, const Options& options)
{
    const auto name = parameter.getName (64);
    if (name == "Boost Switch" || name == "Ultra Mode")
        return options.switches;
    return ! isSwitch (parameter) && ! parameter.getName (64).containsIgnoreCase ("bypass");
}

void setRandomValues (juce::AudioProcessor& plugin, juce::Random& random, const Options& options)
{
    for (auto* parameter : plugin.getParameters())
        if (mayChange (*parameter, options))
            parameter->setValueNotifyingHost (isSwitch (*parameter) ? (random.nextBool() ? 1.0f : 0.0f) : random.nextFloat());
}

// Per block: the time from the call to its return, the audio thread's own processor time within it (the
// rest is waiting: for a lock, or for a core on a busy machine), and, where this tool takes the callback
// lock, how long it waited for another thread to release it.
struct BlockTime
{
    double wallMs = 0.0, cpuMs = 0.0, lockMs = 0.0;
};

class BlockTimes
{
public:
    void add (BlockTime time) { times.push_back (time); }

    void report (const Options& options) const
    {
        auto sorted = times;
        std::sort (sorted.begin(), sorted.end(), [] (auto& a, auto& b) { return a.wallMs < b.wallMs; });
        const auto at = [&] (double q) { return sorted[static_cast<size_t> (q * static_cast<double> (sorted.size() - 1))].wallMs; };
        const double period = 1000.0 * blockSize / sampleRate;
        const auto late = std::count_if (sorted.begin(), sorted.end(), [&] (auto& t) { return t.wallMs > period; });
        const auto& worst = sorted.back();
        const auto longestLockWait = std::max_element (sorted.begin(), sorted.end(), [] (auto& a, auto& b) { return a.lockMs < b.lockMs; });
        const auto lockWaits = std::count_if (sorted.begin(), sorted.end(), [] (auto& t) { return t.lockMs > 0.0; });
        const auto mostWork = std::max_element (sorted.begin(), sorted.end(), [] (auto& a, auto& b) { return a.cpuMs < b.cpuMs; });
        std::cout << "mode " << options.mode << (options.switches ? " (with Boost/Ultra changes)" : "") << ": "
                  << sorted.size() << " blocks of " << period << " ms; median " << at (0.5) << " ms, 99.9 % "
                  << at (0.999) << " ms, worst " << worst.wallMs << " ms (" << worst.cpuMs << " ms of it working); "
                  << late << " blocks longer than their period; most work in a block " << mostWork->cpuMs
                  << " ms; ";
#if HLD_STRESS_HOSTED
        std::cout << "the callback lock is the plug-in wrapper's, out of sight here\n";
        juce::ignoreUnused (lockWaits, longestLockWait);
#else
        std::cout << lockWaits << " blocks found the callback lock taken, the longest waited " << longestLockWait->lockMs
                  << " ms\n";
#endif
    }

private:
    std::vector<BlockTime> times;
};

double threadCpuMs()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return 1.0e3 * static_cast<double> (now.tv_sec) + 1.0e-6 * static_cast<double> (now.tv_nsec);
}

// The audio thread: a block every period, each timed from the call to its return.
void runAudio (juce::AudioProcessor& plugin, std::atomic<bool>& running, BlockTimes& times)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto period = std::chrono::microseconds (static_cast<int> (1.0e6 * blockSize / sampleRate));
    auto deadline = Clock::now();
    double phase = 0.0;
    while (running)
    {
        for (int i = 0; i < blockSize; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 110.0 / sampleRate)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, i, static_cast<float> (0.3 * std::sin (phase)));

        BlockTime time;
        const auto start = Clock::now();
        const double cpuStart = threadCpuMs();
#if HLD_STRESS_HOSTED
        plugin.processBlock (buffer, midi); // the plug-in's wrapper takes its own callback lock
#else
        {
            // Only a lock another thread holds counts as a wait; the time to take a free one is a core's.
            auto& callbackLock = plugin.getCallbackLock();
            if (! callbackLock.tryEnter())
            {
                callbackLock.enter();
                time.lockMs = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
            }
            if (plugin.isSuspended())
                buffer.clear();
            else
                plugin.processBlock (buffer, midi);
            callbackLock.exit();
        }
#endif
        time.cpuMs = threadCpuMs() - cpuStart;
        time.wallMs = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        times.add (time);

        deadline += period;
        if (deadline < Clock::now())
            deadline = Clock::now(); // a late block does not make the next ones hurry
        std::this_thread::sleep_until (deadline);
    }
}

void runMessageLoopFor (double seconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (static_cast<int> (seconds * 1000.0));
}

void openAndCloseEditor (juce::AudioProcessor& plugin, int openMs)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    if (editor == nullptr)
        return;
#if HLD_STRESS_HOSTED
    editor->addToDesktop (0);
#endif
    editor->setVisible (true);
    runMessageLoopFor (openMs / 1000.0);
    plugin.editorBeingDeleted (editor.get());
    editor.reset();
}

int run (juce::AudioProcessor& plugin, const Options& options)
{
    // Preparation, the first model load and its fade happen before anything is timed.
    juce::AudioBuffer<float> warmUp (2, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < 50; ++i)
        plugin.processBlock (warmUp, midi);

    juce::Random random (1);
    std::vector<juce::MemoryBlock> states (4);
    for (auto& state : states)
    {
        setRandomValues (plugin, random, options);
        plugin.getStateInformation (state);
    }

    std::atomic<bool> running { true }, othersRunning { true };
    std::atomic<int> othersDone { 0 };
    BlockTimes times;
    std::thread audio ([&] { runAudio (plugin, running, times); });

    std::vector<std::thread> others;
    for (int t = 0; t < (options.mode == "editor" ? 0 : options.threads); ++t)
        others.emplace_back ([&, t] {
            juce::Random threadRandom (t + 2);
            for (int turn = 0; othersRunning; ++turn)
            {
                if (options.mode == "restore")
                {
                    const auto& state = states[static_cast<size_t> (turn + t) % states.size()];
                    plugin.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
                }
                else
                {
                    setRandomValues (plugin, threadRandom, options);
                }
            }
            ++othersDone;
        });

    if (options.mode == "editor")
        for (int i = 0; i < options.openings; ++i)
            openAndCloseEditor (plugin, options.openMs);
    else
        runMessageLoopFor (options.seconds); // JUCE's hosting hands state calls to the message thread

    // JUCE's hosting makes state calls from other threads wait for the message thread: it keeps running
    // until they have all returned.
    othersRunning = false;
    while (othersDone < static_cast<int> (others.size()))
        runMessageLoopFor (0.01);
    for (auto& thread : others)
        thread.join();
    running = false;
    audio.join();

    times.report (options);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::cerr << "usage: " << argv[0]
                  << " [--mode restore|editor|params] [--seconds S] [--openings N] [--open-ms MS] [--threads N] [--switches]"
                     " [--bundle PATH.vst3]\n";
        return 2;
    }
    // The processor writes into Documents: a throw-away home keeps it away from the user's.
    throwaway::pointHomeAt (throwaway::folderRemovedAtExit ("hld720-stress"));
    juce::ScopedJuceInitialiser_GUI juce;

#if HLD_STRESS_HOSTED
    juce::String error;
    const juce::File bundle (options.bundle.isNotEmpty() ? options.bundle : juce::String (HLD_BUILT_VST3_BUNDLE));
    auto hosted = HostedPlugin::load (bundle, {}, sampleRate, blockSize, error);
    if (hosted == nullptr || ! OfflineRender::prepare (hosted->instance(), sampleRate, blockSize, 2))
    {
        std::cerr << "cannot load the VST3 bundle: " << error << "\n";
        return 1;
    }
    return run (hosted->instance(), options);
#else
    GuipluginAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    return run (processor, options);
#endif
}
