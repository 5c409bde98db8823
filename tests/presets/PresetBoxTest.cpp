// The preset menu: what it lists and in which order, what it shows, loading a chosen preset, the
// modified mark, and a state tree replaced or taken by the host while the box exists.

#include "ExpectedJuceAssertions.h"
#include "processor/ParameterIDs.h"
#include "PresetTestSupport.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace plugin_test;
using namespace preset_test;

namespace
{
// The menu as text: "id text" per item, "name { ... }" per sub-menu, "(inactive)" on a disabled one.
juce::String describe (const juce::PopupMenu& menu)
{
    // Sub-menus recurse into describe, so nested folders show as nested braces; an empty sub-menu
    // joins nothing and yields "Empty (inactive) {  }" with two spaces.
    juce::StringArray parts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
            parts.add (item.text + (item.isEnabled ? "" : " (inactive)") + " { " + describe (*item.subMenu) + " }");
        else
            parts.add (juce::String (item.itemID) + " " + item.text);
    }
    return parts.joinIntoString (", ");
}

// Every item id i names the file at presetFilePaths[i - 1], whose name is the item's text.
void expectPathsFollowIds (PresetBox& box)
{
    // Item ids start at 1 while presetFilePaths starts at 0, so item i + 1 and path i must name
    // the same preset; the size check returns from this helper before the loop can index past the
    // paths.
    const auto& paths = box.presetManager.presetFilePaths;
    ASSERT_EQ (paths.size(), box.getNumItems());
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        EXPECT_EQ (box.getItemId (i), i + 1);
        EXPECT_EQ (box.getItemText (i), paths[i].getFileNameWithoutExtension());
    }
}

// Creates files and, for names ending in "/", folders below the preset folder.
void makeEntries (std::initializer_list<const char*> entries)
{
    // Each entry is copied into a juce::String so endsWith can tell folders from files; "Kit.rcp/"
    // therefore becomes a folder, not a file.
    for (juce::String entry : entries)
    {
        const auto file = presetFolder().getChildFile (entry);
        if (entry.endsWith ("/"))
            file.createDirectory();
        else
            file.create();
    }
}

// Every test gets a fresh processor whose preset manager asks the scripted dialog, so a load or
// save that needs a file dialog takes its answers from the test.
class PresetMenu : public PresetFixture
{
protected:
    void SetUp() override
    {
        PresetFixture::SetUp();
        processor = std::make_unique<GuipluginAudioProcessor>();
        processor->presetManager->fileDialog = &dialog;
    }

    // The preset folder holding only what the test puts there (construction wrote "Default").
    void emptyPresetFolder()
    {
        presetFolder().deleteRecursively();
        presetFolder().createDirectory();
    }

    // Saves the processor's state with these settings as a preset file.
    juce::File savePreset (const juce::String& relativePath, std::initializer_list<std::pair<const char*, float>> settings)
    {
        // A separate processor is used so the fixture's processor keeps its own values; passing a
        // file and no box saves straight to that file.
        GuipluginAudioProcessor source;
        for (const auto& [id, value] : settings)
            setParameter (source, id, value);
        const auto file = presetFolder().getChildFile (relativePath);
        // Paths such as "Kept/Elsewhere.rcp" need their folder before the save can write.
        file.getParentDirectory().createDirectory();
        source.presetManager->savePresetInternal (nullptr, file);
        return file;
    }

    // Chooses the item as the user does in the pop-up, and lets the box's notification arrive.
    void choose (PresetBox& box, int itemId)
    {
        // The asynchronous notification only arrives once the message loop runs, which is why the
        // loop is run straight after.
        box.setSelectedId (itemId, juce::sendNotificationAsync);
        runMessageLoop (50);
    }

    // Returns 0 after recording a failure when no item has that text; 0 is the id ComboBox uses
    // for no selection.
    int itemIdOf (PresetBox& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
                return box.getItemId (i);
        ADD_FAILURE() << "no item " << text;
        return 0;
    }

    std::unique_ptr<GuipluginAudioProcessor> processor;
    ScriptedFileDialog dialog;
};
} // namespace

//==============================================================================
TEST_F (PresetMenu, ListsPresetsInCaseInsensitivePathOrder)
{
    // entries are created in an empty preset folder and menu is the expected describe() text.
    struct Case
    {
        const char* what;
        std::initializer_list<const char*> entries;
        const char* menu;
    };
    // In the first case "_old" sorts after the letters, and "Lead 2" before "Lead", since the
    // comparison is over the file name where the space comes before the dot of ".rcp". Other cases
    // show that ".rcp" matches in any letter case, that files with other or no extension are left
    // out, that a folder keeps only the part of its name before the dot, and that an empty folder
    // gives a disabled sub-menu that takes no id.
    const Case cases[] = {
        { "names", { "Lead.rcp", "Lead 2.rcp", "bass.rcp", "_old.rcp" }, "1 bass, 2 Lead 2, 3 Lead, 4 _old" },
        { "extensions and hidden files", { "Loud.RCP", ".Hidden.rcp", "NoExtension", "notes.txt", "Kit.rcp/" },
          "1 .Hidden, 2 Kit, 3 Loud" },
        { "a folder with a dot in its name", { "Drums.old/", "Drums.old/Snare.rcp", "Solo.rcp" }, "Drums { 1 Snare }, 2 Solo" },
        { "an empty sub-folder", { "Empty/", "Solo.rcp" }, "Empty (inactive) {  }, 1 Solo" },
        { "nothing", {}, "" },
    };
    // Each case starts from an empty folder and a new box, so no listing carries over.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        emptyPresetFolder();
        makeEntries (c.entries);
        PresetBox box (*processor->presetManager);
        EXPECT_EQ (describe (*box.getRootMenu()), c.menu);
        expectPathsFollowIds (box);
    }
}

// Sub-folders come before root presets, and their order follows the directory listing, which the
// filesystem decides; the expected text is therefore chosen from the actual listing order. Ids run
// on across sub-menus, so the first folder takes 1 onward.
TEST_F (PresetMenu, SubFoldersComeFirstInListingOrderAndTakeTheFirstIds)
{
    emptyPresetFolder();
    makeEntries ({ "Root B.rcp", "Root A.rcp", "Amp/", "Amp/Crunch.rcp", "Amp/Clean.rcp", "Fuzz/", "Fuzz/Wall.rcp" });

    juce::StringArray listed;
    for (const auto& entry : juce::RangedDirectoryIterator (presetFolder(), false, "*", juce::File::findDirectories))
        listed.add (entry.getFile().getFileName());
    const juce::String amp = "Amp { 1 Clean, 2 Crunch }", fuzz = "Fuzz { 3 Wall }";
    const juce::String expected = listed[0] == "Amp" ? amp + ", Fuzz { 3 Wall }, 4 Root A, 5 Root B"
                                                     : "Fuzz { 1 Wall }, Amp { 2 Clean, 3 Crunch }, 4 Root A, 5 Root B";

    PresetBox box (*processor->presetManager);
    EXPECT_EQ (describe (*box.getRootMenu()), expected);
    expectPathsFollowIds (box);
    // The last path is the last root preset, so root files are numbered after every folder.
    EXPECT_EQ (box.presetManager.presetFilePaths.getLast(), presetFolder().getChildFile ("Root B.rcp"));
}

TEST_F (PresetMenu, LinksBackToEnclosingFoldersAreNotFollowedAgain)
{
    emptyPresetFolder();
    makeEntries ({ "Amp/", "Amp/Crunch.rcp", "Top.rcp" });
    const auto amp = presetFolder().getChildFile ("Amp");
    // createSymbolicLink makes its argument a link to the file it is called on: "Back to top"
    // inside Amp points to the preset folder, "Itself" points to Amp, and "Twin of Amp" at the
    // root points to Amp.
    ASSERT_TRUE (presetFolder().createSymbolicLink (amp.getChildFile ("Back to top"), true));
    ASSERT_TRUE (amp.createSymbolicLink (amp.getChildFile ("Itself"), true));
    ASSERT_TRUE (amp.createSymbolicLink (presetFolder().getChildFile ("Twin of Amp"), true));

    PresetBox box (*processor->presetManager);
    const auto menu = describe (*box.getRootMenu());
    // Amp and its twin are the same folder; only one of them is listed, and which one depends on
    // which the listing reaches first.
    EXPECT_TRUE (menu == "Amp { 1 Crunch }, 2 Top" || menu == "Twin of Amp { 1 Crunch }, 2 Top") << menu;
    expectPathsFollowIds (box);
}

//==============================================================================
TEST_F (PresetMenu, ShowsTheCurrentPresetAfterARebuild)
{
    struct Case
    {
        // A void var removes the property, which is a different case from an empty string.
        juce::var name; // void: the property is missing
        bool modified;
        const char* text;
        const char* selected; // item text, or empty for none
    };
    // The mark only selects an item when there is no mark: "Lead" not modified selects Lead,
    // "Lead" modified shows "Lead*" with nothing selected, and a missing or modified name with no
    // match, such as "Gone" modified, shows just "*".
    const Case cases[] = {
        { "Lead", false, "Lead", "Lead" },
        { "Lead", true, "Lead*", "" },
        { "", false, "", "" },
        { juce::var(), false, "", "" },
        { "Gone", false, "Gone", "" },
        { "", true, "*", "" },
        { "Gone", true, "*", "" },
        { "lead", false, "lead", "" }, // names match with their letter case
    };
    emptyPresetFolder();
    makeEntries ({ "Bass.rcp", "Lead.rcp" });
    PresetBox box (*processor->presetManager);
    // These are the texts the box shows with no selection and with an empty list.
    EXPECT_EQ (box.getTextWhenNothingSelected(), "No Preset Selected");
    EXPECT_EQ (box.getTextWhenNoChoicesAvailable(), "No Presets In Directory");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.toString() + (c.modified ? " modified" : ""));
        // The properties are written straight into the processor's tree; refreshMenu reads them
        // when it rebuilds.
        auto& state = processor->apvts->state;
        if (c.name.isVoid())
            state.removeProperty ("Current_Selected_Preset", nullptr);
        else
            state.setProperty ("Current_Selected_Preset", c.name, nullptr);
        state.setProperty ("Preset_Has_Been_Modified", c.modified, nullptr);

        box.refreshMenu();
        runMessageLoop (20);
        EXPECT_EQ (box.getText(), c.text);
        EXPECT_EQ (box.getSelectedItemIndex() >= 0 ? box.getItemText (box.getSelectedItemIndex()) : juce::String(), c.selected);
    }
}

TEST_F (PresetMenu, ASubFolderPresetWinsOverTheSameNameAtTheRoot)
{
    emptyPresetFolder();
    makeEntries ({ "Lead.rcp", "Amp/", "Amp/Lead.rcp" });
    processor->apvts->state.setProperty ("Current_Selected_Preset", "Lead", nullptr);
    PresetBox box (*processor->presetManager);
    // Amp/Lead takes id 1 because sub-folders are numbered first, and the name "Lead" selects the
    // first matching item.
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (box.presetManager.presetFilePaths[0], presetFolder().getChildFile ("Amp/Lead.rcp"));
}

// Next says whether it had anything to step to: with no items it changes nothing, where Previous
// clears the shown name.
TEST_F (PresetMenu, StepsWrapAtTheEndsAndNextSaysWhenThereIsNothingToStepTo)
{
    struct Case
    {
        std::initializer_list<const char*> entries;
        const char* current;
        bool next;
        bool stepped;
        const char* shown;
    };
    // From B, Next gives C; from C it wraps to A, and from no name it takes the first item;
    // Previous mirrors this, wrapping from A to C and taking the last item from no name. In an
    // empty menu Next returns false and keeps "Gone", while Previous clears it.
    const Case cases[] = {
        { { "A.rcp", "B.rcp", "C.rcp" }, "B", true, true, "C" },
        { { "A.rcp", "B.rcp", "C.rcp" }, "C", true, true, "A" },
        { { "A.rcp", "B.rcp", "C.rcp" }, "", true, true, "A" },
        { { "A.rcp", "B.rcp", "C.rcp" }, "B", false, true, "A" },
        { { "A.rcp", "B.rcp", "C.rcp" }, "A", false, true, "C" },
        { { "A.rcp", "B.rcp", "C.rcp" }, "", false, true, "C" },
        { {}, "Gone", true, false, "Gone" },
        { {}, "Gone", false, true, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.next ? "Next from " : "Previous from ") + c.current
                      + (c.entries.size() == 0 ? " in an empty menu" : ""));
        emptyPresetFolder();
        makeEntries (c.entries);
        processor->apvts->state.setProperty ("Current_Selected_Preset", c.current, nullptr);
        PresetBox box (*processor->presetManager);

        // Starts at true because selectPreviousPreset returns nothing, so only Next cases can
        // report false.
        bool stepped = true;
        if (c.next)
            stepped = box.selectNextPreset();
        else
            box.selectPreviousPreset();
        EXPECT_EQ (stepped, c.stepped);
        EXPECT_EQ (box.getText(), c.shown);
        runMessageLoop (20); // the empty files load nothing
    }
}

//==============================================================================
TEST_F (PresetMenu, ChoosingAPresetRestoresItsValuesAndStoredName)
{
    const auto lead = savePreset ("Lead.rcp", { { ID::driveKnob, -6.0f }, { ID::ultraButton, 1.0f } });
    const auto renamed = presetFolder().getChildFile ("Renamed.rcp");
    // The Crunch preset is moved so its file name, Renamed, differs from the name stored inside
    // it.
    ASSERT_TRUE (savePreset ("Crunch.rcp", { { ID::hpKnob, 300.0f } }).moveFileTo (renamed));
    // The preset is marked before loading to show that a load clears the mark.
    processor->apvts->state.setProperty ("Preset_Has_Been_Modified", true, nullptr);
    PresetBox box (*processor->presetManager);
    // The probe watches the processor's tree from here on; one load is expected to count as one
    // replacement.
    TreeProbe probe (processor->apvts->state);

    choose (box, itemIdOf (box, "Lead"));
    EXPECT_EQ (probe.replacements, 1);
    EXPECT_EQ (parameterValue (*processor, ID::driveKnob), -6.0f);
    EXPECT_EQ (parameterValue (*processor, ID::ultraButton), 1.0f);
    EXPECT_EQ (currentPreset (*processor), "Lead");
    EXPECT_FALSE (presetModified (*processor)) << "the load itself does not mark the preset";

    choose (box, itemIdOf (box, "Lead"));
    EXPECT_EQ (probe.replacements, 1) << "choosing the shown item again loads nothing";

    choose (box, itemIdOf (box, "Renamed"));
    EXPECT_EQ (parameterValue (*processor, ID::hpKnob), 300.0f);
    // Lead set driveKnob to -6; after loading Renamed it is -36, the value the Crunch source had,
    // so nothing from the previous preset is kept.
    EXPECT_EQ (parameterValue (*processor, ID::driveKnob), -36.0f);
    EXPECT_EQ (currentPreset (*processor), "Crunch") << "the name stored in the file";
    // The box keeps the chosen item's text until refreshMenu, which then shows the name stored in
    // the file; that name matches no item, so nothing is selected.
    EXPECT_EQ (box.getText(), "Renamed") << "until the next rebuild";
    box.refreshMenu();
    EXPECT_EQ (box.getText(), "Crunch");
    EXPECT_EQ (box.getSelectedItemIndex(), -1);
    EXPECT_TRUE (lead.existsAsFile());
}

TEST_F (PresetMenu, TheShownPresetReloadsWhenItsNameCarriesTheMark)
{
    savePreset ("Lead.rcp", { { ID::driveKnob, -6.0f } });
    processor->apvts->state.setProperty ("Current_Selected_Preset", "Lead", nullptr);
    PresetBox box (*processor->presetManager);
    ASSERT_EQ (box.getText(), "Lead");

    setParameter (*processor, ID::driveKnob, -20.0f);
    runMessageLoop();
    ASSERT_TRUE (presetModified (*processor));
    box.refreshMenu();
    runMessageLoop (50);
    ASSERT_EQ (box.getText(), "Lead*");
    // A rebuild that shows "Lead*" selects no item, so it triggers no load and the changed value
    // stays.
    EXPECT_EQ (parameterValue (*processor, ID::driveKnob), -20.0f) << "the rebuild with a mark loads nothing";

    // Choosing Lead while "Lead*" shows is a real change of selection and reloads the file, which
    // clears the mark.
    choose (box, itemIdOf (box, "Lead"));
    EXPECT_EQ (parameterValue (*processor, ID::driveKnob), -6.0f);
    EXPECT_FALSE (presetModified (*processor));
}

TEST_F (PresetMenu, AVanishedPresetOpensTheDialogAndACancelChangesNothing)
{
    const auto gone = savePreset ("Gone.rcp", { { ID::driveKnob, -6.0f } });
    const auto elsewhere = savePreset ("Kept/Elsewhere.rcp", { { ID::driveKnob, -9.0f } });
    PresetBox box (*processor->presetManager);
    ASSERT_TRUE (gone.deleteFile());
    const auto before = stateOf (*processor);

    choose (box, itemIdOf (box, "Gone")); // cancelled
    // With no answers queued, the scripted dialog cancels; the request is still recorded so its
    // title, folder, pattern and flags can be checked.
    ASSERT_EQ (dialog.requests.size(), 1u);
    const auto& request = dialog.requests[0];
    EXPECT_EQ (request.title, "Choose preset...");
    EXPECT_EQ (request.initialFileOrDirectory, presetFolder());
    EXPECT_EQ (request.filePattern, "*.rcp");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    EXPECT_TRUE (stateOf (*processor) == before);
    // A cancelled load leaves the state as it was and clears the loading flag.
    EXPECT_FALSE (box.isLoadingPreset);

    dialog.answers = { elsewhere };
    // Choosing Default first makes the next selection of Gone a change, so the box reacts to it
    // again.
    choose (box, itemIdOf (box, "Default"));
    box.setSelectedId (itemIdOf (box, "Gone"), juce::sendNotificationSync);
    EXPECT_EQ (dialog.requests.size(), 2u);
    EXPECT_EQ (parameterValue (*processor, ID::driveKnob), -9.0f) << "the chosen file takes the vanished one's place";
    EXPECT_EQ (currentPreset (*processor), "Elsewhere");
}

// The box restores whatever isLoadingPreset held before the load, both false and true.
TEST_F (PresetMenu, LoadingKeepsAnEarlierLoadingFlag)
{
    savePreset ("Lead.rcp", { { ID::driveKnob, -6.0f } });
    PresetBox box (*processor->presetManager);
    for (const bool earlier : { false, true })
    {
        box.isLoadingPreset = earlier;
        // Clearing the selection without notification makes the following choice of Lead a change
        // that loads.
        box.setSelectedId (0, juce::dontSendNotification);
        box.setSelectedId (itemIdOf (box, "Lead"), juce::sendNotificationSync);
        EXPECT_EQ (parameterValue (*processor, ID::driveKnob), -6.0f);
        EXPECT_EQ (box.isLoadingPreset, earlier);
        // driveKnob goes back to -36 so the next round's -6 can only come from a new load.
        setParameter (*processor, ID::driveKnob, -36.0f);
        runMessageLoop();
    }
}

TEST_F (PresetMenu, ALoadDoesNotMarkThePresetWhileTheStateIsCompleted)
{
    // A preset without some parameters: the load adds them and writes their values into the tree,
    // which the box hears while it loads.
    juce::ValueTree partial ("HLD-720", { { "Current_Selected_Preset", "Partial" }, { "Preset_Has_Been_Modified", false } },
                             { juce::ValueTree ("PARAM", { { "id", ID::driveKnob }, { "value", -8.0 } }) });
    juce::MemoryOutputStream bytes;
    partial.writeToStream (bytes);
    writePreset (presetFolder().getChildFile ("Partial.rcp"), bytes.getMemoryBlock());
    // hpKnob is set to 500 before the load; the preset lacks it, so after loading it reads 20,
    // which the check below expects.
    setParameter (*processor, ID::hpKnob, 500.0f);
    runMessageLoop();

    PresetBox box (*processor->presetManager);
    TreeProbe probe (processor->apvts->state);
    choose (box, itemIdOf (box, "Partial"));
    ASSERT_FALSE (probe.changesOf ("value").empty()) << "the load wrote values into the tree";
    EXPECT_EQ (parameterValue (*processor, ID::driveKnob), -8.0f);
    EXPECT_EQ (parameterValue (*processor, ID::hpKnob), 20.0f);
    // The mark is checked both right after the load and after the message loop has run, so a late
    // change notification cannot set it.
    EXPECT_FALSE (presetModified (*processor));
    runMessageLoop();
    EXPECT_FALSE (presetModified (*processor));
}

// Each damaged or foreign file loaded through the box must leave the processor exactly as a twin
// processor given the same bytes by setStateInformation: whichever state one ends up with, the
// other must match it.
TEST_F (PresetMenu, HostilePresetFilesActAsTheHostsStateWouldOrNotAtAll)
{
    GuipluginAudioProcessor reference;
    const auto valid = stateOf (reference);
    juce::MemoryBlock random (4096);
    juce::Random generator (7);
    generator.fillBitsRandomly (random.getData(), random.getSize());

    juce::MemoryOutputStream otherProduct;
    juce::ValueTree ("OTHER-PRODUCT", {}, { juce::ValueTree ("PARAM", { { "id", ID::hpKnob }, { "value", 400.0 } }) })
        .writeToStream (otherProduct);
    juce::MemoryOutputStream hostileCounts;
    hostileCounts.writeString ("HLD-720");
    // After the tag, these counts give no properties and then 0x7fffffff children, with no child
    // data following.
    hostileCounts.writeCompressedInt (0);
    hostileCounts.writeCompressedInt (0x7fffffff);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "random bytes", random },
        { "a truncated state", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
        { "another product's state", otherProduct.getMemoryBlock() },
        { "billions of children promised", hostileCounts.getMemoryBlock() },
        { "an empty file", {} },
        { "a leading zero byte", juce::MemoryBlock (1, true) },
    };
    for (const auto& [what, bytes] : cases)
    {
        SCOPED_TRACE (what);
        processor = std::make_unique<GuipluginAudioProcessor>();
        GuipluginAudioProcessor twin;
        // Both processors get the same starting value and preset name, so any difference
        // afterwards comes from the load.
        for (auto* p : { processor.get(), &twin })
        {
            setParameter (*p, ID::driveKnob, -5.0f);
            p->apvts->state.setProperty ("Current_Selected_Preset", "Before", nullptr);
        }
        runMessageLoop(); // the change reaches both trees before the box listens
        writePreset (presetFolder().getChildFile ("Odd.rcp"), bytes);
        PresetBox box (*processor->presetManager);
        {
            const ExpectedJuceAssertions damaged; // JUCE's readers assert on some of these bytes
            twin.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
            box.setSelectedId (itemIdOf (box, "Odd"), juce::sendNotificationSync);
        }
        // The whole state is compared, then every parameter's normalised value, index by index.
        EXPECT_TRUE (stateOf (*processor) == stateOf (twin)) << "the same as the host handing over these bytes";
        for (auto* parameter : processor->getParameters())
            EXPECT_EQ (parameter->getValue(), twin.getParameters()[parameter->getParameterIndex()]->getValue());
    }
}

TEST_F (PresetMenu, AHugeFileIsNotRead)
{
    const auto huge = presetFolder().getChildFile ("Huge.rcp");
    huge.create();
    // 3ull << 30 is 3,221,225,472 bytes; choosing this file changes nothing and clears the loading
    // flag.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), 3ull << 30); // sparse: no disk used
    setParameter (*processor, ID::driveKnob, -5.0f);
    const auto before = stateOf (*processor);

    PresetBox box (*processor->presetManager);
    box.setSelectedId (itemIdOf (box, "Huge"), juce::sendNotificationSync);
    EXPECT_TRUE (stateOf (*processor) == before);
    EXPECT_FALSE (box.isLoadingPreset);
}

// A FIFO named like a preset is listed; choosing it must not wait for a writer on the message thread.
TEST_F (PresetMenu, AFifoChosenAsAPresetIsNotWaitedOn)
{
    const auto fifo = presetFolder().getChildFile ("fifo.rcp");
    // mkfifo must succeed, or the test would be checking an ordinary file.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    setParameter (*processor, ID::driveKnob, -5.0f);
    const auto before = stateOf (*processor);

    // A load stuck on the FIFO is released by a writer, and the test fails rather than hangs.
    std::atomic<bool> chosen { false };
    std::atomic<bool> released { false };
    // After 100 rounds of 100 ms with no choice made, the watchdog opens and closes the FIFO's
    // write end, which releases a load stuck on it, and records that in released.
    std::thread watchdog ([&] {
        for (int i = 0; ! chosen; ++i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            if (i >= 100 && ! chosen)
            {
                released = true;
                ::close (::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK));
            }
        }
    });
    PresetBox box (*processor->presetManager);
    box.setSelectedId (itemIdOf (box, "fifo"), juce::sendNotificationSync);
    // chosen is set only after setSelectedId returns, which ends the watchdog loop.
    chosen = true;
    watchdog.join();

    EXPECT_FALSE (released) << "the load waited on the FIFO";
    EXPECT_TRUE (stateOf (*processor) == before);
    EXPECT_FALSE (box.isLoadingPreset);
}

//==============================================================================
TEST_F (PresetMenu, ParameterChangesMarkThePresetOnlyWhileTheBoxExists)
{
    // Without a box the change is not marked.
    setParameter (*processor, ID::hpKnob, 200.0f);
    runMessageLoop();
    EXPECT_FALSE (presetModified (*processor)) << "no box: nothing marks";

    PresetBox box (*processor->presetManager);
    // Writing the preset properties themselves must not count as a modification.
    processor->apvts->state.setProperty ("Current_Selected_Preset", "Other", nullptr);
    processor->apvts->state.setProperty ("Preset_Has_Been_Modified", false, nullptr);
    EXPECT_FALSE (presetModified (*processor)) << "the preset properties themselves do not mark";

    setParameter (*processor, ID::hpKnob, 300.0f);
    runMessageLoop();
    EXPECT_TRUE (presetModified (*processor));
    // The mark appears in the text only after refreshMenu, and a marked name selects no item.
    EXPECT_EQ (box.getText(), "Default") << "the mark shows from the next rebuild";
    processor->apvts->state.setProperty ("Current_Selected_Preset", "Default", nullptr);
    box.refreshMenu();
    EXPECT_EQ (box.getText(), "Default*");
    EXPECT_EQ (box.getSelectedItemIndex(), -1);
}

TEST_F (PresetMenu, SavingThroughTheBoxReloadsTheSavedPresetOnce)
{
    struct Case
    {
        const char* what;
        const char* shownName; // what the state names before Save
        const char* answer;    // the file chosen in the dialog below the Documents folder; empty: cancel
        int loads;
        const char* textAfter;
    };
    // Saving inside the preset folder while a name shows reloads the saved preset once; with no
    // name shown it reloads nothing; a save outside the folder reloads nothing and is not listed;
    // a cancel with Default shown reloads Default, which is why driveKnob goes back to -36.
    const Case cases[] = {
        { "a save while a name shows", "Default", "Quillmark/Presets/HLD-720/Lead.rcp", 1, "Lead" },
        { "a save while nothing shows", "", "Quillmark/Presets/HLD-720/Lead.rcp", 0, "Lead" },
        { "a save outside the folder", "Default", "Elsewhere/Away.rcp", 0, "Away" },
        { "a cancelled save", "Default", "", 1, "Default" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setParameter (*processor, ID::driveKnob, -11.0f);
        runMessageLoop();
        processor->apvts->state.setProperty ("Current_Selected_Preset", c.shownName, nullptr);
        processor->apvts->state.setProperty ("Preset_Has_Been_Modified", false, nullptr);
        PresetBox box (*processor->presetManager);

        // An empty answer becomes a default File, which the scripted dialog returns as a cancel.
        const auto target = juce::String (c.answer).isEmpty() ? juce::File() : documentsFolder().getChildFile (c.answer);
        target.getParentDirectory().createDirectory();
        dialog.answers = { target };
        TreeProbe probe (processor->apvts->state);
        // No file is passed, so the save asks the scripted dialog for one and receives the queued
        // target.
        processor->presetManager->savePresetInternal (&box, {});
        box.refreshMenu();
        runMessageLoop (50);

        EXPECT_EQ (probe.replacements, c.loads);
        EXPECT_EQ (box.getText(), c.textAfter);
        EXPECT_EQ (box.presetManager.presetFilePaths.contains (target), target.isAChildOf (presetFolder()))
            << "listed only inside the preset folder";
        EXPECT_EQ (parameterValue (*processor, ID::driveKnob), c.loads == 1 && target == juce::File() ? -36.0f : -11.0f)
            << "a cancel with an unmodified preset reloads it from its file";
        // The saved file is removed and driveKnob reset, so the next case starts from the same
        // folder and value.
        processor->presetManager->presetFolder.getChildFile ("Lead.rcp").deleteFile();
        setParameter (*processor, ID::driveKnob, -36.0f);
        runMessageLoop();
    }
}

//==============================================================================
TEST_F (PresetMenu, AHostRestoreBindsTheValuesToTheNewTree)
{
    // The source's state carries the name "Restored" and the mark, so the restore's effect on the
    // box can be seen.
    GuipluginAudioProcessor source;
    source.apvts->state.setProperty ("Current_Selected_Preset", "Restored", nullptr);
    source.apvts->state.setProperty ("Preset_Has_Been_Modified", true, nullptr);
    const auto restoredState = stateOf (source);

    // The restore is run once on the message thread and once on a separate thread that is joined
    // before the message loop runs.
    for (const bool fromHostThread : { false, true })
    {
        SCOPED_TRACE (fromHostThread ? "restored on a host thread" : "restored on the message thread");
        processor = std::make_unique<GuipluginAudioProcessor>();
        PresetBox box (*processor->presetManager);
        const auto restore = [&] { processor->setStateInformation (restoredState.getData(), static_cast<int> (restoredState.getSize())); };
        if (fromHostThread)
            std::thread (restore).join();
        else
            restore();
        runMessageLoop (50);

        // The box's values follow the restored tree: they read "Restored", and writing them below
        // changes the processor's own properties.
        EXPECT_EQ (box.currentPresetValue.toString(), "Restored");
        EXPECT_EQ (box.getText(), "Default") << "the text stays until the next rebuild";
        box.presetModifiedValue = false; // what the editor's Delete does
        box.currentPresetValue = "";
        EXPECT_EQ (currentPreset (*processor), "");
        EXPECT_FALSE (presetModified (*processor));
        box.refreshMenu();
        EXPECT_EQ (box.getText(), "");
    }
}

TEST_F (PresetMenu, AStateTakenOnAHostThreadLeavesTheTreeAloneAndTheChangeIsMarkedWhenMirrored)
{
    runMessageLoop();
    PresetBox box (*processor->presetManager);
    TreeProbe probe (processor->apvts->state);
    // setParameter changes the parameter, but the tree gets the value only when the message loop
    // runs.
    setParameter (*processor, ID::outtrimKnob, 4.0f); // not mirrored yet

    juce::MemoryBlock state;
    // Taking the state on another thread must still report 4.0 while leaving the tree untouched.
    std::thread ([&] { processor->getStateInformation (state); }).join();

    EXPECT_EQ (treeOf (state).getChildWithProperty ("id", ID::outtrimKnob).getProperty ("value"), juce::var (4.0))
        << "the state carries the current value";
    EXPECT_TRUE (probe.changes.empty()) << "taking the state changed the tree";
    EXPECT_FALSE (presetModified (*processor));
    runMessageLoop (); // the parameter state mirrors the value on the message thread
    // The mark comes only from the message-thread update that mirrors the value into the tree.
    EXPECT_TRUE (presetModified (*processor)) << "the box marks the change once the tree has it";
    // The probe saw no change of the tree made off the message thread.
    EXPECT_TRUE (probe.offMessageThread.empty());
}
