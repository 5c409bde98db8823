// The control handlers: the toggles' flags and fade requests, the drive link, and the preset buttons
// over real preset files in the test's Documents folder.
#include "EditorTestSupport.h"
#include "processor/ParameterIDs.h"

#include <cstdio>

using namespace editor_test;

namespace
{
using Editor = GuipluginAudioProcessorEditor;

// Tests set the fade count to this first, so any other value afterwards shows that a handler wrote
// it.
constexpr int untouched = 99; // a fade count no handler stores

// Answers the save dialog and takes what the user would be told, without a window.
class AnsweringDialog : public PresetFileDialog
{
public:
    // Counts the requests and returns the preset answer; an empty File stands for a cancelled
    // dialog.
    juce::File choose (const Request&) override
    {
        ++asked;
        return answer;
    }

    void tellSaveFailed (const juce::String& reason) override { failuresTold.add (reason); }

    juce::File answer;
    int asked = 0;
    juce::StringArray failuresTold;
};

void click (juce::Button& button)
{
    // runMessageLoop lets the click's handler and any update it posts run before the test checks.
    button.triggerClick(); // delivered, as a click is, from the message loop
    runMessageLoop (60);
}

class HandlersTest : public EditorTest
{
protected:
    juce::File presetFolder() const { return processor->presetManager->presetFolder; }

    // Writes a preset whose Drive tells it apart, then leaves the state naming no preset.
    void writePreset (const juce::String& name, float drive)
    {
        setParameter (*processor, ID::driveKnob, drive);
        // The preset is written into the preset folder under name plus ".rcp", so it appears in
        // the editor's menu.
        processor->presetManager->savePresetInternal (nullptr, presetFolder().getChildFile (name + ".rcp"));
    }

    void makeCurrent (const juce::String& name, bool modified)
    {
        // Sets the name and the modified mark straight in the state tree, as though that preset
        // had been loaded and then possibly changed.
        processor->apvts->state.setProperty (processor->presetManager->currentPresetId, name, nullptr);
        processor->apvts->state.setProperty (processor->presetManager->presetModifiedId, modified, nullptr);
    }

    juce::String currentPreset() const
    {
        return processor->apvts->state.getProperty (processor->presetManager->currentPresetId).toString();
    }

    bool presetModified() const
    {
        return processor->apvts->state.getProperty (processor->presetManager->presetModifiedId);
    }

    // The Default preset (Drive −36) and A, B and C, listed as A, B, C, Default.
    void writeFourPresets()
    {
        writePreset ("A", -30.0f);
        writePreset ("B", -20.0f);
        writePreset ("C", -10.0f);
        // Leaves Drive back at -36 after the three writes, the value the comment gives Default.
        setParameter (*processor, ID::driveKnob, -36.0f);
    }
};

struct ToggleParameters
{
    bool link, boost, power, ultra;
};

void PrintTo (const ToggleParameters& c, std::ostream* out)
{
    *out << "Link " << c.link << " Boost " << c.boost << " Power " << c.power << " Ultra " << c.ultra;
}

class TogglesOnOpening : public HandlersTest, public testing::WithParamInterface<ToggleParameters>
{
};

struct PresetStepCase
{
    const char* current;
    bool modified;
    // A pointer to member, so one case can name either the next or the previous button.
    DizozEveroveSimpleButton Editor::*button;
    const char* expectedShown;
    float expectedDrive;
};

void PrintTo (const PresetStepCase& c, std::ostream* out)
{
    *out << (c.button == &Editor::nextButton ? "Next" : "Previous") << " from " << c.current << (c.modified ? "*" : "");
}

class PresetSteps : public HandlersTest, public testing::WithParamInterface<PresetStepCase>
{
};
} // namespace

//==============================================================================
TEST_P (TogglesOnOpening, FlagsEndInverseAndNothingFades)
{
    const auto& c = GetParam();
    setParameter (*processor, ID::linkOnOfFButton, c.link ? 1.0f : 0.0f);
    setParameter (*processor, ID::boostButton, c.boost ? 1.0f : 0.0f);
    setParameter (*processor, ID::powerButton, c.power ? 1.0f : 0.0f);
    setParameter (*processor, ID::ultraButton, c.ultra ? 1.0f : 0.0f);
    setParameter (*processor, ID::driveKnob, -36.0f);
    setParameter (*processor, ID::outputKnob, 20.0f);
    // The sentinel shows whether opening the editor requests a fade.
    processor->fadeBlocksRemaining = untouched;

    auto& editor = openEditor();
    runMessageLoop (60);

    EXPECT_EQ (editor.linkOnOfFButton.getToggleState(), c.link);
    EXPECT_EQ (editor.boostButton.getToggleState(), c.boost);
    EXPECT_EQ (editor.powerButton.getToggleState(), c.power);
    EXPECT_EQ (editor.ultraButton.getToggleState(), c.ultra);
    // Each flag is the inverse of its toggle's state once the editor is open.
    EXPECT_EQ (editor.linkFlag, ! c.link);
    EXPECT_EQ (editor.boostFlag, ! c.boost);
    EXPECT_EQ (editor.powerFlag, ! c.power);
    EXPECT_EQ (editor.ultraFlag, ! c.ultra);
    EXPECT_EQ (processor->fadeBlocksRemaining.load(), untouched) << "opening never mutes the effect";
    // Output stays at 20 even when Link is on, so opening the window does not apply the drive
    // link.
    EXPECT_EQ (parameterValue (*processor, ID::outputKnob), 20.0f) << "opening with Drive at -36 leaves Output";
}

// The first case is the defaults; the others turn each toggle both on and off across the set.
INSTANTIATE_TEST_SUITE_P (Parameters, TogglesOnOpening,
                          testing::Values (ToggleParameters { true, false, false, false },  // the defaults
                                           ToggleParameters { true, true, true, true },
                                           ToggleParameters { false, true, false, true },
                                           ToggleParameters { false, false, true, false }));

TEST_F (HandlersTest, EveryToggleChangeFlipsItsFlagAndPowerAndUltraFade)
{
    struct ToggleCase
    {
        // Pointers to the editor's members let one loop check all four toggles the same way.
        Retrotogglebutton Editor::*toggle;
        bool Editor::*flag;
        const char* parameter;
        bool fades;
    };
    const ToggleCase toggles[] = {
        { &Editor::linkOnOfFButton, &Editor::linkFlag, ID::linkOnOfFButton, false },
        { &Editor::boostButton, &Editor::boostFlag, ID::boostButton, false },
        { &Editor::powerButton, &Editor::powerFlag, ID::powerButton, true },
        { &Editor::ultraButton, &Editor::ultraFlag, ID::ultraButton, true },
    };

    auto& editor = openEditor();
    for (const auto& t : toggles)
    {
        SCOPED_TRACE (t.parameter);
        auto& toggle = editor.*t.toggle;
        for (int change = 0; change < 4; ++change)
        {
            const bool wasOn = toggle.getToggleState();
            processor->fadeBlocksRemaining = untouched;
            // Even changes come from a click, odd ones from setting the parameter, so both paths
            // must update the toggle, the flag and the fade.
            if (change % 2 == 0)
                click (toggle);
            else
                setParameter (*processor, t.parameter, wasOn ? 0.0f : 1.0f); // as host automation
            EXPECT_EQ (toggle.getToggleState(), ! wasOn) << "change " << change;
            EXPECT_EQ (parameterValue (*processor, t.parameter), wasOn ? 0.0f : 1.0f);
            EXPECT_EQ (editor.*t.flag, wasOn) << "the flag stays the inverse of the state";
            // Only Power and Ultra request a fade, of 5 blocks.
            EXPECT_EQ (processor->fadeBlocksRemaining.load(), t.fades ? 5 : untouched);
        }
    }
}

TEST_F (HandlersTest, DriveMovesOutputWhileLinkIsOnAndFadesAtExactlyMinus36)
{
    struct DriveCase
    {
        double drive, expectedOutput;
        int expectedFade;
    };
    // Output becomes minus Drive. Only a Drive of exactly -36 requests the 30-block fade: -35.9999
    // does not.
    const DriveCase cases[] = {
        { -12.5, 12.5, untouched }, { 0.0, 0.0, untouched }, { -36.0, 36.0, 30 }, { -35.9999, 35.9999, untouched },
    };

    auto& editor = openEditor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.drive);
        processor->fadeBlocksRemaining = untouched;
        // Synchronous notification, so the knob's handler runs before the next line reads Output.
        editor.driveKnob->setValue (c.drive, juce::sendNotificationSync);
        EXPECT_NEAR (editor.outputKnob->getValue(), c.expectedOutput, 1e-5) << "the knob moves at once";
        // The Output knob moves at once, but its parameter catches up only after the message loop
        // runs.
        runMessageLoop (60);
        EXPECT_NEAR (parameterValue (*processor, ID::outputKnob), c.expectedOutput, 1e-4)
            << "and the parameter follows";
        EXPECT_EQ (processor->fadeBlocksRemaining.load(), c.expectedFade);
    }

    // Host automation of Drive moves Output too.
    setParameter (*processor, ID::driveKnob, -6.0f);
    runMessageLoop (60);
    EXPECT_NEAR (parameterValue (*processor, ID::outputKnob), 6.0, 1e-4);

    // The link is one way.
    editor.outputKnob->setValue (20.0, juce::sendNotificationSync);
    runMessageLoop (60);
    EXPECT_NEAR (parameterValue (*processor, ID::driveKnob), -6.0, 1e-4);
}

TEST_F (HandlersTest, WithLinkOffDriveLeavesOutputAlone)
{
    auto& editor = openEditor();
    // Link is on by default, so one click turns it off, as the assertion checks.
    click (editor.linkOnOfFButton);
    ASSERT_EQ (parameterValue (*processor, ID::linkOnOfFButton), 0.0f);

    setParameter (*processor, ID::outputKnob, 10.0f);
    editor.driveKnob->setValue (-20.0, juce::sendNotificationSync);
    runMessageLoop (60);
    EXPECT_EQ (parameterValue (*processor, ID::outputKnob), 10.0f);
    EXPECT_NEAR (parameterValue (*processor, ID::driveKnob), -20.0, 1e-4);
}

// Drive turned in the window from -36 to 0, at once and as a drag over 0.5 s, while a quiet tone plays:
// Output follows through the message thread, a block or more after Drive, and the level of the tone in
// 10 ms windows stays within 1.5 dB of the larger of its steady levels before and after.
TEST_F (HandlersTest, DriveTurnedWithLinkOnHoldsTheLevel)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    // 480 samples is 10 ms at 48 kHz.
    constexpr int window = 480;
    // The tiny constant keeps log10 finite when a window is silent.
    const auto windowDb = [] (const juce::AudioBuffer<float>& audio, int start, int length) {
        double sum = 0.0;
        for (int i = start; i < start + length; ++i)
            sum += static_cast<double> (audio.getSample (0, i)) * audio.getSample (0, i);
        return 10.0 * std::log10 (sum / length + 1.0e-30);
    };

    // Zero means a single jump; 47 blocks of 512 samples at 48 kHz is about 0.5 s.
    for (const int dragBlocks : { 0, 47 })
    {
        SCOPED_TRACE (dragBlocks == 0 ? "at once" : "dragged over 0.5 s");
        processor = plugin_test::preparedProcessor (rate, blockSize);
        auto& editor = openEditor();
        // 94 blocks of 512 samples is 48128 samples, just over 1 s of tone before Drive moves; 140
        // more blocks follow the move.
        const int moveAt = 94, numBlocks = moveAt + dragBlocks + 140; // the tone settles for 1 s first
        juce::AudioBuffer<float> played (2, numBlocks * blockSize);
        for (int i = 0; i < played.getNumSamples(); ++i)
            for (int channel = 0; channel < 2; ++channel)
                played.setSample (channel, i, 0.01f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate)));

        juce::MidiBuffer midi;
        for (int b = 0; b < numBlocks; ++b)
        {
            // The range is inclusive, so with no drag only block 94 sets Drive, straight to 0;
            // with a drag, blocks 94 to 141 move it in steps of 36/47.
            if (b >= moveAt && b <= moveAt + dragBlocks)
            {
                const double progress = dragBlocks == 0 ? 1.0 : static_cast<double> (b - moveAt) / dragBlocks;
                editor.driveKnob->setValue (-36.0 + 36.0 * progress, juce::sendNotificationSync);
            }
            // This buffer refers to the played buffer's own samples, so processing writes the
            // output back over the input in place.
            juce::AudioBuffer<float> block (played.getArrayOfWritePointers(), 2, b * blockSize, blockSize);
            processor->processBlock (block, midi);
            // One message loop pass per block, so Output trails Drive by a block or more, as it
            // would in a host.
            runMessageLoop (1); // Output follows Drive here, after the block
        }
        EXPECT_NEAR (parameterValue (*processor, ID::outputKnob), 0.0f, 1.0e-4f);

        const int moveStart = moveAt * blockSize, length = played.getNumSamples();
        // Levels over the 200 ms (9600 samples) just before the move and at the very end.
        const double before = windowDb (played, moveStart - 9600, 9600), after = windowDb (played, length - 9600, 9600);
        double highest = -300.0;
        // Every 10 ms window from the move to the end is checked for a level jump.
        for (int start = moveStart; start + window <= length; start += window)
            highest = std::max (highest, windowDb (played, start, window));
        std::printf ("Drive turned in the window %s: %.1f dB before, %.1f dB after, highest %.1f dB (%+.2f dB)\n",
                     dragBlocks == 0 ? "at once" : "over 0.5 s", before, after, highest, highest - std::max (before, after));
        EXPECT_LE (highest - std::max (before, after), 1.5);
        // The tone must still be audible at the end, so a silent result cannot pass the level
        // test.
        EXPECT_GT (after, -80.0);
        // The editor is closed before the next round replaces the processor.
        closeEditor();
    }
}

TEST_F (HandlersTest, ClosedEditorHandlesNothing)
{
    openEditor();
    closeEditor();
    processor->fadeBlocksRemaining = untouched;
    // With the editor closed, Power and Drive changes request no fade and do not move Output,
    // which stays at 36.
    setParameter (*processor, ID::powerButton, 1.0f);
    setParameter (*processor, ID::driveKnob, -36.0f);
    setParameter (*processor, ID::driveKnob, -10.0f);
    runMessageLoop (60);
    EXPECT_EQ (processor->fadeBlocksRemaining.load(), untouched);
    EXPECT_EQ (parameterValue (*processor, ID::outputKnob), 36.0f);
}

//==============================================================================
TEST_P (PresetSteps, SelectTheNeighbourWithWrapAroundLoadItAndFade)
{
    const auto& c = GetParam();
    writeFourPresets();
    makeCurrent (c.current, c.modified);
    auto& editor = openEditor();
    ASSERT_EQ (editor.presetBox.getNumItems(), 4);

    processor->fadeBlocksRemaining = untouched;
    click (editor.*c.button);
    // Stepping through presets requests a fade of 15 blocks.
    EXPECT_EQ (processor->fadeBlocksRemaining.load(), 15);
    EXPECT_EQ (editor.presetBox.getText(), c.expectedShown);
    EXPECT_EQ (parameterValue (*processor, ID::driveKnob), c.expectedDrive) << "the chosen preset is loaded";
    EXPECT_EQ (currentPreset(), c.expectedShown);
}

INSTANTIATE_TEST_SUITE_P (
    Menu, PresetSteps,
    testing::Values (PresetStepCase { "Default", false, &Editor::nextButton, "A", -30.0f }, // last to first
                     PresetStepCase { "A", false, &Editor::previousButton, "Default", -36.0f }, // first to last
                     PresetStepCase { "B", false, &Editor::nextButton, "C", -10.0f },
                     PresetStepCase { "B", false, &Editor::previousButton, "A", -30.0f },
                     PresetStepCase { "B", true, &Editor::nextButton, "A", -30.0f }, // "B*": nothing selected
                     PresetStepCase { "B", true, &Editor::previousButton, "Default", -36.0f }));

TEST_F (HandlersTest, OnePresetSelectedStaysSelectedWithoutReloading)
{
    auto& editor = openEditor();
    ASSERT_EQ (editor.presetBox.getNumItems(), 1);
    ASSERT_EQ (editor.presetBox.getSelectedItemIndex(), 0);
    setParameter (*processor, ID::driveKnob, -5.0f);

    // With a single preset, each button keeps it selected and still requests a fade.
    for (auto* button : { &editor.nextButton, &editor.previousButton })
    {
        processor->fadeBlocksRemaining = untouched;
        click (*button);
        EXPECT_EQ (processor->fadeBlocksRemaining.load(), 15);
        EXPECT_EQ (editor.presetBox.getText(), "Default");
        // Drive keeps the -5 set after opening, so the selected preset was not loaded again.
        EXPECT_EQ (parameterValue (*processor, ID::driveKnob), -5.0f) << "Default was not loaded again";
    }
}

TEST_F (HandlersTest, EmptyMenuNextDoesNothingPreviousFadesAndClearsTheName)
{
    // With the fixture's only preset removed, the menu is empty but the box still shows the
    // current name.
    presetFolder().getChildFile ("Default.rcp").deleteFile();
    auto& editor = openEditor();
    ASSERT_EQ (editor.presetBox.getNumItems(), 0);
    ASSERT_EQ (editor.presetBox.getText(), "Default") << "the current name, not in the menu";

    processor->fadeBlocksRemaining = untouched;
    click (editor.nextButton);
    // Next in an empty menu requests no fade and leaves the text as it was.
    EXPECT_EQ (processor->fadeBlocksRemaining.load(), untouched);
    EXPECT_EQ (editor.presetBox.getText(), "Default");

    click (editor.previousButton);
    // Previous still fades and clears the selection and the shown name.
    EXPECT_EQ (processor->fadeBlocksRemaining.load(), 15);
    EXPECT_EQ (editor.presetBox.getSelectedItemIndex(), -1);
    EXPECT_EQ (editor.presetBox.getText(), "");
}

TEST_F (HandlersTest, DeleteRemovesTheSelectedPresetAndClearsItsName)
{
    writeFourPresets();
    // A value no preset holds, so a later load would show up as a change to it.
    setParameter (*processor, ID::hpKnob, 300.0f); // no preset holds this
    runMessageLoop(); // mirrored into the state tree before the window opens
    makeCurrent ("B", false);
    auto& editor = openEditor();
    ASSERT_EQ (editor.presetBox.getText(), "B");
    processor->fadeBlocksRemaining = untouched;

    click (editor.deleteButton);
    EXPECT_FALSE (presetFolder().getChildFile ("B.rcp").exists());
    EXPECT_EQ (currentPreset(), "");
    EXPECT_FALSE (presetModified());
    EXPECT_EQ (editor.presetBox.getNumItems(), 3);
    EXPECT_EQ (editor.presetBox.getSelectedItemIndex(), -1);
    EXPECT_EQ (editor.presetBox.getText(), "") << "the box draws \"No Preset Selected\"";
    // Deleting requests no fade and loads nothing, so the 300 Hz value stays.
    EXPECT_EQ (processor->fadeBlocksRemaining.load(), untouched);
    EXPECT_EQ (parameterValue (*processor, ID::hpKnob), 300.0f) << "nothing is loaded";
}

TEST_F (HandlersTest, DeleteDoesNothingWithoutASelectedPlainFile)
{
    writeFourPresets();
    // The directory matches the extension and appears in the menu, but it is not a plain file, so
    // Delete must refuse it.
    presetFolder().getChildFile ("Folder.rcp").createDirectory(); // listed, as its name ends in the extension

    // A modified B leaves nothing selected, and Folder is a directory; in both cases Delete must
    // change nothing.
    for (const auto& [current, modified] : { std::pair { "B", true }, { "Folder", false } })
    {
        SCOPED_TRACE (current);
        makeCurrent (current, modified);
        auto& editor = openEditor();
        const auto shown = editor.presetBox.getText();
        click (editor.deleteButton);
        // Five items: A, B, C, Default and Folder, all still listed.
        EXPECT_EQ (editor.presetBox.getNumItems(), 5);
        EXPECT_EQ (editor.presetBox.getText(), shown);
        EXPECT_EQ (currentPreset(), current);
        EXPECT_TRUE (presetFolder().getChildFile ("B.rcp").existsAsFile());
        EXPECT_TRUE (presetFolder().getChildFile ("Folder.rcp").isDirectory());
    }
}

TEST_F (HandlersTest, SaveWritesWhereTheDialogSaysAndShowsIt)
{
    AnsweringDialog dialog;
    // The answering dialog replaces the native one; the end of the test puts the native one back
    // so later tests are unaffected.
    processor->presetManager->fileDialog = &dialog;
    auto& editor = openEditor();

    setParameter (*processor, ID::drymixKnob, -20.0f);
    dialog.answer = presetFolder().getChildFile ("Mine.rcp");
    click (editor.saveButton);
    runMessageLoop (60);
    EXPECT_EQ (dialog.asked, 1);
    EXPECT_TRUE (dialog.answer.existsAsFile());
    // Two items: Default and the new Mine.
    EXPECT_EQ (editor.presetBox.getNumItems(), 2);
    EXPECT_EQ (editor.presetBox.getText(), "Mine");
    EXPECT_EQ (currentPreset(), "Mine");
    EXPECT_FALSE (presetModified());
    EXPECT_EQ (parameterValue (*processor, ID::drymixKnob), -20.0f);

    // A cancelled dialog writes nothing; the menu is rebuilt all the same.
    dialog.answer = juce::File();
    click (editor.saveButton);
    EXPECT_EQ (dialog.asked, 2);
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFiles, false, "*.rcp").size(), 2);
    EXPECT_EQ (editor.presetBox.getText(), "Mine");
    processor->presetManager->fileDialog = &PresetFileDialog::native();
}

// A save that cannot be written (here a name longer than the file system allows) tells the user why,
// and the box still shows the preset that was current, with its mark.
TEST_F (HandlersTest, FailedSaveTellsTheUserAndKeepsTheCurrentPreset)
{
    AnsweringDialog dialog;
    processor->presetManager->fileDialog = &dialog;
    auto& editor = openEditor();
    setParameter (*processor, ID::drymixKnob, -20.0f);
    // 200 passes let the change mark the current preset as modified before the save.
    runMessageLoop (200); // the change marks "Default" as modified

    // A 300-character name, longer than file systems commonly allow for one name, so writing
    // fails.
    dialog.answer = presetFolder().getChildFile (juce::String::repeatedString ("x", 300) + ".rcp");
    click (editor.saveButton);

    EXPECT_EQ (dialog.asked, 1);
    ASSERT_EQ (dialog.failuresTold.size(), 1);
    // The reason passed to the user holds the system's error text.
    EXPECT_TRUE (dialog.failuresTold[0].contains ("File name too long")) << dialog.failuresTold[0];
    EXPECT_EQ (currentPreset(), "Default");
    EXPECT_TRUE (presetModified());
    // The box keeps showing the current preset with its asterisk mark after the failed save.
    EXPECT_EQ (editor.presetBox.getText(), "Default*");
    processor->presetManager->fileDialog = &PresetFileDialog::native();
}
