// The preset store: the preset folder and "Default" preset made at construction, saving through the
// save dialog, and what a save leaves in the state tree and on disk.

#include "PresetTestSupport.h"

using namespace plugin_test;
using namespace preset_test;

namespace
{
class PresetManager : public PresetFixture
{
protected:
    static juce::File defaultPreset() { return presetFolder().getChildFile ("Default.rcp"); }
};

const std::pair<const char*, float> someSettings[] = {
    { "driveKnob", -7.5f }, { "hpKnob", 120.0f }, { "boostButton", 1.0f }, { "linkOnOfFButton", 0.0f },
};

void applySettings (GuipluginAudioProcessor& p)
{
    for (const auto& [id, value] : someSettings)
        setParameter (p, id, value);
}
} // namespace

TEST_F (PresetManager, FirstInstanceWritesTheDefaultPresetHoldingTheDefaultState)
{
    documentsFolder().deleteRecursively(); // a machine that has never seen the plug-in
    GuipluginAudioProcessor p;

    ASSERT_TRUE (defaultPreset().existsAsFile());
    EXPECT_EQ (p.presetManager->presetFolder, presetFolder());
    EXPECT_EQ (p.presetManager->presetExtension, ".rcp");
    EXPECT_EQ (currentPreset (p), "Default");
    EXPECT_FALSE (presetModified (p));
    EXPECT_TRUE (fileBytes (defaultPreset()) == stateOf (p)) << "the file is the state the instance starts with";

    const auto stored = treeOf (fileBytes (defaultPreset()));
    EXPECT_EQ (stored.getProperty ("Current_Selected_Preset").toString(), "Default");
    EXPECT_FALSE (static_cast<bool> (stored.getProperty ("Preset_Has_Been_Modified")));

    GuipluginAudioProcessor other;
    applySettings (other);
    const auto bytes = fileBytes (defaultPreset());
    other.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
    for (auto* parameter : other.getParameters())
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (64);
}

TEST_F (PresetManager, LaterInstancesKeepTheDefaultPresetAsTheUserSavedIt)
{
    juce::MemoryBlock userDefault;
    {
        GuipluginAudioProcessor first;
        applySettings (first);
        first.presetManager->savePresetInternal (nullptr, defaultPreset());
        userDefault = fileBytes (defaultPreset());
    }

    GuipluginAudioProcessor later;
    EXPECT_TRUE (fileBytes (defaultPreset()) == userDefault);
    EXPECT_EQ (currentPreset (later), "Default");
    EXPECT_FALSE (presetModified (later));
    EXPECT_EQ (parameterValue (later, "driveKnob"), -36.0f) << "construction loads no preset";
}

TEST_F (PresetManager, DefaultPresetThatIsAFolderIsLeftAlone)
{
    defaultPreset().getChildFile ("keep.txt").create();
    GuipluginAudioProcessor p;
    EXPECT_TRUE (defaultPreset().isDirectory());
    EXPECT_TRUE (defaultPreset().getChildFile ("keep.txt").existsAsFile());
    EXPECT_EQ (currentPreset (p), "Default");
    EXPECT_FALSE (presetModified (p));
}

TEST_F (PresetManager, SavingNamesThePresetAfterTheFileUpToItsLastDot)
{
    struct Case
    {
        const char* path; // below the Documents folder
        const char* name;
    };
    const Case cases[] = {
        { "Quillmark/Presets/HLD-720/My Lead.rcp", "My Lead" },
        { "Quillmark/Presets/HLD-720/Amp.v2.final.rcp", "Amp.v2.final" },
        { "Quillmark/Presets/HLD-720/Bass/Deep.rcp", "Deep" },
        { "Elsewhere/Outside.rcp", "Outside" },
    };

    GuipluginAudioProcessor p;
    applySettings (p);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto file = documentsFolder().getChildFile (c.path);
        file.getParentDirectory().createDirectory();
        p.apvts->state.setProperty ("Preset_Has_Been_Modified", true, nullptr);

        p.presetManager->savePresetInternal (nullptr, file);

        EXPECT_EQ (currentPreset (p), c.name);
        EXPECT_FALSE (presetModified (p));
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_TRUE (fileBytes (file) == stateOf (p));
        const auto stored = treeOf (fileBytes (file));
        EXPECT_EQ (stored.getProperty ("Current_Selected_Preset").toString(), c.name);
        EXPECT_FALSE (static_cast<bool> (stored.getProperty ("Preset_Has_Been_Modified")));
    }
}

TEST_F (PresetManager, SavingOverAPresetReplacesAllOfItsContent)
{
    GuipluginAudioProcessor p;
    const auto file = presetFolder().getChildFile ("Lead.rcp");
    juce::MemoryBlock longer (4 * stateOf (p).getSize(), true);
    longer.fillWith (0x41);
    writePreset (file, longer);

    applySettings (p);
    p.presetManager->savePresetInternal (nullptr, file);
    EXPECT_TRUE (fileBytes (file) == stateOf (p));
}

TEST_F (PresetManager, ATargetThatIsAFolderIsLeftAlone)
{
    GuipluginAudioProcessor p;
    const auto folder = presetFolder().getChildFile ("Drums.rcp");
    folder.getChildFile ("Kick.rcp").create();
    p.presetManager->savePresetInternal (nullptr, folder);
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (folder.getChildFile ("Kick.rcp").existsAsFile());
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2) << "Default and Drums only";
}

TEST_F (PresetManager, SaveDialogAsksForANewPresetInThePresetFolder)
{
    GuipluginAudioProcessor p;
    ScriptedFileDialog dialog;
    p.presetManager->fileDialog = &dialog;
    const auto chosen = presetFolder().getChildFile ("Chosen.rcp");
    dialog.answers = { chosen, presetFolder().getChildFile ("Second.rcp") };

    p.presetManager->savePresetInternal (nullptr, {});
    p.presetManager->savePresetInternal (nullptr, {});
    presetFolder().getChildFile ("New Preset.rcp").create();
    p.presetManager->savePresetInternal (nullptr, {}); // cancelled

    ASSERT_EQ (dialog.requests.size(), 3u);
    const auto& first = dialog.requests[0];
    EXPECT_EQ (first.title, "Choose output file location...");
    EXPECT_EQ (first.initialFileOrDirectory, presetFolder().getChildFile ("New Preset.rcp"));
    EXPECT_EQ (first.filePattern, "*.rcp");
    EXPECT_EQ (first.flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                | juce::FileBrowserComponent::warnAboutOverwriting);

    const auto proposed = dialog.requests[2].initialFileOrDirectory;
    EXPECT_EQ (proposed.getParentDirectory(), presetFolder());
    EXPECT_TRUE (proposed.getFileName().startsWith ("New Preset")) << proposed.getFileName();
    EXPECT_TRUE (proposed.getFileName().contains ("(2)")) << proposed.getFileName();
    EXPECT_TRUE (proposed.hasFileExtension (".rcp"));
    EXPECT_FALSE (proposed.exists());

    EXPECT_TRUE (chosen.existsAsFile());
    EXPECT_EQ (currentPreset (p), "Second");
}

TEST_F (PresetManager, CancelledSaveChangesNothing)
{
    GuipluginAudioProcessor p;
    ScriptedFileDialog dialog; // no answer queued: the user cancels
    p.presetManager->fileDialog = &dialog;
    p.apvts->state.setProperty ("Current_Selected_Preset", "Lead", nullptr);
    p.apvts->state.setProperty ("Preset_Has_Been_Modified", true, nullptr);
    const auto folderBefore = presetFolder().findChildFiles (juce::File::findFilesAndDirectories, true);

    p.presetManager->savePresetInternal (nullptr, {});

    EXPECT_EQ (dialog.requests.size(), 1u);
    EXPECT_EQ (currentPreset (p), "Lead");
    EXPECT_TRUE (presetModified (p));
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFilesAndDirectories, true), folderBefore);
}

TEST_F (PresetManager, TheExcludedListenerHearsNothingAndOthersHearTheNameFirst)
{
    GuipluginAudioProcessor p;
    p.apvts->state.setProperty ("Preset_Has_Been_Modified", true, nullptr);
    TreeProbe excluded (p.apvts->state), other (p.apvts->state);

    p.presetManager->savePresetInternal (&excluded, presetFolder().getChildFile ("Lead.rcp"));

    EXPECT_TRUE (excluded.changes.empty());
    const std::vector<juce::String> expected { "Current_Selected_Preset", "Preset_Has_Been_Modified" };
    EXPECT_EQ (other.changes, expected);
}

TEST_F (PresetManager, PresetCarriesValuesNotYetMirroredAndStaysUnmodified)
{
    GuipluginAudioProcessor p;
    runMessageLoop();
    PresetBox box (*p.presetManager); // it marks the preset as modified when the values reach the tree
    setParameter (p, "driveKnob", -3.0f); // no message loop runs before the save

    const auto file = presetFolder().getChildFile ("Fresh.rcp");
    p.presetManager->savePresetInternal (&box, file);

    const auto stored = treeOf (fileBytes (file));
    EXPECT_FALSE (static_cast<bool> (stored.getProperty ("Preset_Has_Been_Modified")));
    EXPECT_EQ (stored.getProperty ("Current_Selected_Preset").toString(), "Fresh");
    EXPECT_FALSE (presetModified (p));

    GuipluginAudioProcessor restored;
    const auto bytes = fileBytes (file);
    restored.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
    EXPECT_EQ (parameterValue (restored, "driveKnob"), -3.0f);

    runMessageLoop();
    EXPECT_FALSE (presetModified (p)) << "the change was saved, so the preset is not modified";
}

TEST_F (PresetManager, AReaderNeverSeesAHalfWrittenPreset)
{
    GuipluginAudioProcessor p;
    const auto file = presetFolder().getChildFile ("Busy.rcp");
    p.presetManager->savePresetInternal (nullptr, file);
    const auto plain = fileBytes (file);
    for (int i = 0; i < 40; ++i) // a much longer state: a longer write
        p.apvts->state.setProperty (juce::Identifier ("padding" + juce::String (i)), juce::String::repeatedString ("x", 200), nullptr);
    p.presetManager->savePresetInternal (nullptr, file);
    const auto padded = fileBytes (file);

    std::atomic<bool> done { false };
    int reads = 0, torn = 0;
    std::thread reader ([&] {
        while (! done)
        {
            const auto seen = fileBytes (file);
            ++reads;
            if (! (seen == plain || seen == padded))
                ++torn;
        }
    });
    for (int i = 0; i < 200; ++i)
    {
        for (int j = 0; j < 40; ++j)
            p.apvts->state.removeProperty (juce::Identifier ("padding" + juce::String (j)), nullptr);
        p.presetManager->savePresetInternal (nullptr, file);
        for (int j = 0; j < 40; ++j)
            p.apvts->state.setProperty (juce::Identifier ("padding" + juce::String (j)), juce::String::repeatedString ("x", 200), nullptr);
        p.presetManager->savePresetInternal (nullptr, file);
    }
    done = true;
    reader.join();

    EXPECT_GT (reads, 0);
    EXPECT_EQ (torn, 0) << "of " << reads << " reads";
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 2)
        << "no temporary file stays behind";
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}
