// A host's own threads meet the window: the state taken and restored on a host thread, with parameters
// moving, while the message thread opens and closes the editor and saves presets.
#include "EditorTestSupport.h"
#include "processor/ParameterIDs.h"
#include "PresetTestSupport.h"

#include <thread>

using namespace editor_test;

namespace
{
class EditorThreads : public EditorTest
{
protected:
    // Runs hostWork in a loop on a thread of its own while the window opens and closes `openings` times,
    // with a preset saved every tenth time. Returns how many turns the host thread made.
    int whileTheWindowOpensAndCloses (int openings, const std::function<void (int turn)>& hostWork)
    {
        std::atomic<bool> running { true };
        std::atomic<int> turns { 0 };
        std::thread host ([&] {
            while (running)
                hostWork (turns++);
        });

        const auto preset = processor->presetManager->presetFolder.getChildFile ("Threads.rcp");
        for (int i = 0; i < openings; ++i)
        {
            auto& editor = openEditor();
            runMessageLoop (2);
            if (i % 10 == 0)
                processor->presetManager->savePresetInternal (&editor.presetBox, preset);
            closeEditor();
            runMessageLoop (1);
        }

        running = false;
        host.join();
        return turns;
    }
};
} // namespace

TEST_F (EditorThreads, AStateTakenOnAHostThreadTouchesNothingTheWindowOwns)
{
    preset_test::TreeProbe probe (processor->apvts->state);
    auto* drive = processor->apvts->getParameter (ID::driveKnob);

    const int turns = whileTheWindowOpensAndCloses (300, [&] (int turn) {
        drive->setValueNotifyingHost (static_cast<float> (turn % 100) / 100.0f); // not mirrored yet
        juce::MemoryBlock state;
        processor->getStateInformation (state);
    });

    EXPECT_GT (turns, 300);
    const std::lock_guard<std::mutex> lock (probe.mutex);
    EXPECT_TRUE (probe.offMessageThread.empty()) << probe.offMessageThread.size() << " tree changes told on the host thread";
}

TEST_F (EditorThreads, AStateRestoredOnAHostThreadReachesTheTreeOnTheMessageThread)
{
    preset_test::TreeProbe probe (processor->apvts->state);
    juce::MemoryBlock states[2];
    for (int i = 0; i < 2; ++i)
    {
        setParameter (*processor, ID::hpKnob, i == 0 ? 100.0f : 900.0f);
        processor->apvts->state.setProperty ("Current_Selected_Preset", i == 0 ? "First" : "Second", nullptr);
        processor->getStateInformation (states[i]);
    }

    const int turns = whileTheWindowOpensAndCloses (300, [&] (int turn) {
        const auto& state = states[turn % 2];
        processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        juce::MemoryBlock taken;
        processor->getStateInformation (taken);
    });
    runMessageLoop (50);

    EXPECT_GT (turns, 300);
    const bool lastWasFirst = (turns - 1) % 2 == 0;
    EXPECT_EQ (parameterValue (*processor, ID::hpKnob), lastWasFirst ? 100.0f : 900.0f);
    EXPECT_EQ (processor->apvts->state.getProperty ("Current_Selected_Preset").toString(), lastWasFirst ? "First" : "Second");
    const std::lock_guard<std::mutex> lock (probe.mutex);
    EXPECT_TRUE (probe.offMessageThread.empty()) << probe.offMessageThread.size() << " tree changes told on the host thread";
}
