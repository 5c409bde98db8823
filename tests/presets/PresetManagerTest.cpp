// The preset store: the preset folder and "Default" preset made at construction, saving through the
// save dialog, and what a save leaves in the state tree and on disk.

#include "processor/ParameterIDs.h"
#include "presets/PresetFileWriter.h"
#include "PresetTestSupport.h"

#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace plugin_test;
using namespace preset_test;

namespace
{
// Fixture for the preset store tests; PresetFixture's SetUp clears the test's Documents folder, so
// each test starts with no preset folder unless it makes one.
class PresetManager : public PresetFixture
{
protected:
    // The preset the store writes at construction; tests compare its bytes with stateOf (p) to
    // check which state it holds.
    static juce::File defaultPreset() { return presetFolder().getChildFile ("Default.rcp"); }
};

// The driveKnob value here (-7.5) differs from the -36 an instance has right after construction,
// so a saved or restored state can be told apart from the starting one.
const std::pair<const char*, float> someSettings[] = {
    { ID::driveKnob, -7.5f }, { ID::hpKnob, 120.0f }, { ID::boostButton, 1.0f }, { ID::linkOnOfFButton, 0.0f },
};

// Sets each pair through setParameter, in table order.
void applySettings (GuipluginAudioProcessor& p)
{
    for (const auto& [id, value] : someSettings)
        setParameter (p, id, value);
}

// A small file system of the test's own at a folder, taken away again at the end.
class ScopedMount
{
public:
    // Creates the folder first because mount needs an existing directory, then mounts a 64k tmpfs
    // over it; flags go straight to mount, for example MS_RDONLY for a read-only one.
    ScopedMount (const juce::File& folder, unsigned long flags) : at (folder)
    {
        at.createDirectory();
        // errno is read right after a failed mount, before another call can change it; the test
        // then skips and gives this reason.
        mounted = ::mount ("tmpfs", at.getFullPathName().toRawUTF8(), "tmpfs", flags, "size=64k") == 0;
        if (! mounted)
            error = std::strerror (errno);
    }
    // MNT_DETACH detaches the mount even while a file inside it is still open.
    ~ScopedMount()
    {
        if (mounted)
            ::umount2 (at.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    juce::File at;
    // Tells the test whether the small file system is really there; a test must check this before
    // relying on it.
    bool mounted = false;
    // The strerror text of a failed mount; it stays empty when the mount succeeds.
    std::string error;
};

// Everything in the folder, hidden files too.
juce::StringArray namesIn (const juce::File& folder)
{
    // Lists only direct children (the false asks for no recursion), hidden files included.
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (file.getFileName());
    // sort (false) sorts case-sensitively, so two listings compare as equal arrays whatever order
    // the file system returned.
    names.sort (false);
    return names;
}

// Used to fill the 64k file system from ScopedMount so that later saves into it fail.
void fillUp (const juce::File& folder)
{
    juce::FileOutputStream filler (folder.getChildFile ("filler"));
    juce::MemoryBlock kilobyte (1024, true);
    // Writes up to 1024 blocks of 1024 zero bytes (1 MiB), far more than the 64k mount holds; the
    // loop ends at the first write that fails, which is when the disk is full.
    for (int i = 0; i < 1024 && filler.write (kilobyte.getData(), kilobyte.getSize()); ++i)
        filler.flush();
}

// A failed save: the result says why, the state keeps the name and mark it had, the folder is as it was.
void expectFailedSaveChangesNothing (GuipluginAudioProcessor& p, const juce::File& target, const char* reason)
{
    // Values a failed save must leave exactly as they are, so any change to the name or the flag
    // shows up below.
    p.apvts->state.setProperty ("Current_Selected_Preset", "Before", nullptr);
    p.apvts->state.setProperty ("Preset_Has_Been_Modified", true, nullptr);
    const auto folder = target.getParentDirectory();
    const auto namesBefore = namesIn (folder);
    // fileBytes of a missing target is an empty block, so this also covers targets that do not
    // exist yet.
    const auto bytesBefore = fileBytes (target);

    // An explicit target with no excluded listener: no dialog is asked and every listener hears
    // any change.
    const auto result = p.presetManager->savePresetInternal (nullptr, target);

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (reason)) << result.getErrorMessage();
    EXPECT_EQ (currentPreset (p), "Before");
    EXPECT_TRUE (presetModified (p));
    // namesIn includes hidden files, so a leftover temporary named with a leading dot would fail
    // this check.
    EXPECT_EQ (namesIn (folder), namesBefore) << "no temporary file stays behind";
    // MemoryBlock's comparison hands memcmp the null data of an empty block: compare sizes first.
    const auto bytesAfter = fileBytes (target);
    EXPECT_EQ (bytesAfter.getSize(), bytesBefore.getSize());
    // Either both are empty (missing or empty target) or the content is the same byte for byte.
    EXPECT_TRUE (bytesAfter.isEmpty() || bytesAfter == bytesBefore);
}
} // namespace

TEST_F (PresetManager, FirstInstanceWritesTheDefaultPresetHoldingTheDefaultState)
{
    // Deleting the whole Documents folder removes the preset folder too, so construction must
    // create the folder as well as the file.
    documentsFolder().deleteRecursively(); // a machine that has never seen the plug-in
    GuipluginAudioProcessor p;

    ASSERT_TRUE (defaultPreset().existsAsFile());
    EXPECT_EQ (p.presetManager->presetFolder, presetFolder());
    EXPECT_EQ (p.presetManager->presetExtension, ".rcp");
    EXPECT_EQ (currentPreset (p), "Default");
    EXPECT_FALSE (presetModified (p));
    // The file equals getStateInformation of the fresh instance, so it also carries the "Default"
    // name and the cleared flag checked below.
    EXPECT_TRUE (fileBytes (defaultPreset()) == stateOf (p)) << "the file is the state the instance starts with";

    const auto stored = treeOf (fileBytes (defaultPreset()));
    EXPECT_EQ (stored.getProperty ("Current_Selected_Preset").toString(), "Default");
    EXPECT_FALSE (static_cast<bool> (stored.getProperty ("Preset_Has_Been_Modified")));

    // Loading the default preset into an instance whose values were changed must bring every
    // parameter back to its default, which shows the file holds defaults and not just any state.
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
        // Saving straight over Default.rcp replaces it with the changed settings, as a user would
        // do.
        first.presetManager->savePresetInternal (nullptr, defaultPreset());
        userDefault = fileBytes (defaultPreset());
    }

    // A later instance must find Default.rcp present and leave it unchanged.
    GuipluginAudioProcessor later;
    EXPECT_TRUE (fileBytes (defaultPreset()) == userDefault);
    EXPECT_EQ (currentPreset (later), "Default");
    EXPECT_FALSE (presetModified (later));
    // applySettings had set -7.5, so -36 shows the user's Default.rcp was not loaded into the new
    // instance.
    EXPECT_EQ (parameterValue (later, ID::driveKnob), -36.0f) << "construction loads no preset";
}

TEST_F (PresetManager, DefaultPresetThatIsAFolderIsLeftAlone)
{
    // Creating a child file also creates its parent, so Default.rcp exists as a folder holding
    // keep.txt.
    defaultPreset().getChildFile ("keep.txt").create();
    GuipluginAudioProcessor p;
    EXPECT_TRUE (defaultPreset().isDirectory());
    EXPECT_TRUE (defaultPreset().getChildFile ("keep.txt").existsAsFile());
    EXPECT_EQ (currentPreset (p), "Default");
    EXPECT_FALSE (presetModified (p));
}

// The name is the file name without its last extension: "Amp.v2.final.rcp" gives "Amp.v2.final".
// Subfolders and folders outside the preset folder are also saved to.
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
        // The flag is set each round, so the false check after the save shows that this save
        // cleared it.
        p.apvts->state.setProperty ("Preset_Has_Been_Modified", true, nullptr);

        p.presetManager->savePresetInternal (nullptr, file);

        EXPECT_EQ (currentPreset (p), c.name);
        EXPECT_FALSE (presetModified (p));
        ASSERT_TRUE (file.existsAsFile());
        // stateOf is taken after the save and includes the new name and the cleared flag, so
        // equality shows both were set before the bytes were written.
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
    // The old file is four times longer than the state and filled with 0x41 bytes; if the save
    // kept the old length, trailing bytes would remain and the comparison below would fail.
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
    // Only Default.rcp and the Drums.rcp folder: no file was written next to the folder either.
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2) << "Default and Drums only";
}

TEST_F (PresetManager, SaveDialogAsksForANewPresetInThePresetFolder)
{
    GuipluginAudioProcessor p;
    ScriptedFileDialog dialog;
    // With an empty target, savePresetInternal asks this dialog for the file.
    p.presetManager->fileDialog = &dialog;
    const auto chosen = presetFolder().getChildFile ("Chosen.rcp");
    // Two answers are queued; the third call finds the queue empty and gets an empty File, which
    // is a cancel.
    dialog.answers = { chosen, presetFolder().getChildFile ("Second.rcp") };

    p.presetManager->savePresetInternal (nullptr, {});
    p.presetManager->savePresetInternal (nullptr, {});
    // Takes the name the first request proposed, so the third request has to propose a different
    // one.
    presetFolder().getChildFile ("New Preset.rcp").create();
    p.presetManager->savePresetInternal (nullptr, {}); // cancelled

    ASSERT_EQ (dialog.requests.size(), 3u);
    const auto& first = dialog.requests[0];
    EXPECT_EQ (first.title, "Choose output file location...");
    EXPECT_EQ (first.initialFileOrDirectory, presetFolder().getChildFile ("New Preset.rcp"));
    EXPECT_EQ (first.filePattern, "*.rcp");
    EXPECT_EQ (first.flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                | juce::FileBrowserComponent::warnAboutOverwriting);

    // Chosen.rcp, Second.rcp and New Preset.rcp exist by now, so the proposal must be a new name
    // in the preset folder, numbered "(2)".
    const auto proposed = dialog.requests[2].initialFileOrDirectory;
    EXPECT_EQ (proposed.getParentDirectory(), presetFolder());
    EXPECT_TRUE (proposed.getFileName().startsWith ("New Preset")) << proposed.getFileName();
    EXPECT_TRUE (proposed.getFileName().contains ("(2)")) << proposed.getFileName();
    EXPECT_TRUE (proposed.hasFileExtension (".rcp"));
    EXPECT_FALSE (proposed.exists());

    EXPECT_TRUE (chosen.existsAsFile());
    // The current name follows the last save that succeeded; the cancel did not reset it.
    EXPECT_EQ (currentPreset (p), "Second");
}

TEST_F (PresetManager, CancelledSaveChangesNothing)
{
    GuipluginAudioProcessor p;
    ScriptedFileDialog dialog; // no answer queued: the user cancels
    p.presetManager->fileDialog = &dialog;
    p.apvts->state.setProperty ("Current_Selected_Preset", "Lead", nullptr);
    p.apvts->state.setProperty ("Preset_Has_Been_Modified", true, nullptr);
    // A recursive listing, so a file written anywhere below the preset folder would also show.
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
    // Both probes listen to the same tree; only excluded is passed to the save.
    TreeProbe excluded (p.apvts->state), other (p.apvts->state);

    // The save's property changes must skip the excluded listener.
    p.presetManager->savePresetInternal (&excluded, presetFolder().getChildFile ("Lead.rcp"));

    EXPECT_TRUE (excluded.changes.empty());
    const std::vector<juce::String> expected { "Current_Selected_Preset", "Preset_Has_Been_Modified" };
    // Order matters: the name change is reported before the modified flag.
    EXPECT_EQ (other.changes, expected);
}

TEST_F (PresetManager, PresetCarriesValuesNotYetMirroredAndStaysUnmodified)
{
    GuipluginAudioProcessor p;
    // Lets messages pending from construction be delivered before the box is made.
    runMessageLoop();
    PresetBox box (*p.presetManager); // it marks the preset as modified when the values reach the tree
    // The parameter changes now, but the tree only hears of it through the message loop; the save
    // must still carry -3.
    setParameter (p, ID::driveKnob, -3.0f); // no message loop runs before the save

    const auto file = presetFolder().getChildFile ("Fresh.rcp");
    // The box is the excluded listener, so it does not hear the save's own property changes.
    p.presetManager->savePresetInternal (&box, file);

    const auto stored = treeOf (fileBytes (file));
    EXPECT_FALSE (static_cast<bool> (stored.getProperty ("Preset_Has_Been_Modified")));
    EXPECT_EQ (stored.getProperty ("Current_Selected_Preset").toString(), "Fresh");
    EXPECT_FALSE (presetModified (p));

    GuipluginAudioProcessor restored;
    const auto bytes = fileBytes (file);
    restored.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
    EXPECT_EQ (parameterValue (restored, ID::driveKnob), -3.0f);

    // The pending update now reaches the tree; the flag must stay false because the value matches
    // what was saved.
    runMessageLoop();
    EXPECT_FALSE (presetModified (p)) << "the change was saved, so the preset is not modified";
}

TEST_F (PresetManager, AReaderNeverSeesAHalfWrittenPreset)
{
    GuipluginAudioProcessor p;
    const auto file = presetFolder().getChildFile ("Busy.rcp");
    p.presetManager->savePresetInternal (nullptr, file);
    const auto plain = fileBytes (file);
    // 40 properties of 200 characters add over 8000 bytes, so padded is much longer than plain and
    // each write lasts longer, which makes a torn read more likely to be caught.
    for (int i = 0; i < 40; ++i) // a much longer state: a longer write
        p.apvts->state.setProperty (juce::Identifier ("padding" + juce::String (i)), juce::String::repeatedString ("x", 200), nullptr);
    p.presetManager->savePresetInternal (nullptr, file);
    const auto padded = fileBytes (file);

    // The reader reads in a loop; any content other than one of the two complete versions counts
    // as torn.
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
    // 200 rounds of two saves switch the file between the two versions 400 times while the reader
    // runs.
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
    // Two children, Default.rcp and Busy.rcp, whether hidden files are counted or not, so no
    // temporary file stays behind.
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 2)
        << "no temporary file stays behind";
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

// Names near the file system's limit of 255 bytes: a target whose name fits is written (its temporary
// file's name is shortened to fit too), one that does not fit fails and says so.
TEST_F (PresetManager, NamesUpToTheLimitSaveAndLongerOnesFailAndSaySo)
{
    GuipluginAudioProcessor p;
    // nameBytes is the whole file name including ".rcp": 247 gives 243 n's plus the extension. 255
    // is the limit, and a temporary name for such a target has to be shortened.
    for (const int nameBytes : { 247, 248, 251, 255 })
    {
        SCOPED_TRACE (nameBytes);
        const auto name = juce::String::repeatedString ("n", nameBytes - 4);
        const auto target = presetFolder().getChildFile (name + ".rcp");
        p.apvts->state.setProperty ("Preset_Has_Been_Modified", true, nullptr);
        EXPECT_TRUE (p.presetManager->savePresetInternal (nullptr, target).wasOk());
        EXPECT_EQ (currentPreset (p), name);
        EXPECT_FALSE (presetModified (p));
        EXPECT_TRUE (fileBytes (target) == stateOf (p));
    }

    // 252 n's plus ".rcp" make 256 bytes, one over the limit.
    expectFailedSaveChangesNothing (p, presetFolder().getChildFile (juce::String::repeatedString ("n", 252) + ".rcp"),
                                    "File name too long");
    // The parent folder Gone does not exist.
    expectFailedSaveChangesNothing (p, presetFolder().getChildFile ("Gone/Lead.rcp"), "does not exist");
}

// A full disk: a small file system of the test's own, filled up (mounting it needs root).
TEST_F (PresetManager, SavesOnAFullDiskFailAndSaySo)
{
    GuipluginAudioProcessor p;
    // Flags 0 give a writable file system.
    ScopedMount full (presetFolder().getChildFile ("Full"), 0);
    if (! full.mounted)
        GTEST_SKIP() << "cannot mount a small file system here (" << full.error << "), which the full disk needs";
    // The first save succeeds while space is left, so the next checks cover overwriting an
    // existing file as well as creating one.
    ASSERT_TRUE (p.presetManager->savePresetInternal (nullptr, full.at.getChildFile ("Lead.rcp")).wasOk());
    fillUp (full.at);
    // Overwriting the existing Lead.rcp must leave its old bytes.
    expectFailedSaveChangesNothing (p, full.at.getChildFile ("Lead.rcp"), "No space left on device");
    // A new file must not appear at all.
    expectFailedSaveChangesNothing (p, full.at.getChildFile ("New.rcp"), "No space left on device");
}

// A read-only folder: a read-only file system of the test's own where it can mount one, otherwise a
// folder without write permission (which does not stop root).
TEST_F (PresetManager, SavesIntoAReadOnlyFolderFailAndSaySo)
{
    GuipluginAudioProcessor p;
    const auto folder = presetFolder().getChildFile ("ReadOnly");
    // MS_RDONLY mounts an empty, read-only file system over the folder.
    ScopedMount readOnly (folder, MS_RDONLY);
    if (! readOnly.mounted)
    {
        // Root ignores permission bits, so without a mount the folder cannot be made read-only.
        if (::geteuid() == 0)
            GTEST_SKIP() << "root that cannot mount (" << readOnly.error << ") writes into any folder";
        // 0555 removes write permission for everyone; the reason then is "Permission denied".
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
    }
    expectFailedSaveChangesNothing (p, folder.getChildFile ("Lead.rcp"),
                                    readOnly.mounted ? "Read-only file system" : "Permission denied");
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
}

// A killed save leaves its temporary file. Saving to a folder or listing it removes the stale ones of
// ours: hidden, named as our temporary files of presets, untouched for over a minute and not locked by a
// writer.
TEST_F (PresetManager, LeftoversOfKilledSavesGoWhenTheFolderIsSavedToOrListed)
{
    GuipluginAudioProcessor p;
    const auto sub = presetFolder().getChildFile ("Sub");
    sub.createDirectory();
    // An hour ago is well past the one-minute age after which a leftover counts as stale.
    const auto anHourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    // Writes content to the file and, when old is true, sets its modification time back an hour.
    const auto make = [&] (const juce::File& file, bool old) {
        file.replaceWithText ("partial");
        if (old)
            file.setLastModificationTime (anHourAgo);
        return file;
    };
    // Each file tests one rule: the two old ".Lead" files (one with a retry number) are ours and
    // go; .Fresh is too recent, Visible is not hidden, .notes has another extension, .Hidden.rcp
    // lacks ".saving", .Held is locked, and .Folder.saving is a folder.
    make (presetFolder().getChildFile (".Lead.rcp2.saving"), true);
    make (presetFolder().getChildFile (".Lead.rcp.saving"), true);
    make (presetFolder().getChildFile (".Fresh.rcp.saving"), false);
    make (presetFolder().getChildFile ("Visible.rcp.saving"), true);
    make (presetFolder().getChildFile (".notes.txt.saving"), true); // another program's
    make (presetFolder().getChildFile (".Hidden.rcp"), true);
    const auto held = make (presetFolder().getChildFile (".Held.rcp.saving"), true);
    make (sub.getChildFile (".Deep.rcp.saving"), true);
    presetFolder().getChildFile (".Folder.saving").createDirectory();

    // A read-only descriptor is enough to hold an exclusive flock.
    const int writer = ::open (held.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (writer, 0);
    ASSERT_EQ (::flock (writer, LOCK_EX), 0); // as a save under way holds it

    // Both old ".Lead" leftovers go when Lead.rcp is saved to the folder; the rest stay, as
    // afterSave lists.
    ASSERT_TRUE (p.presetManager->savePresetInternal (nullptr, presetFolder().getChildFile ("Lead.rcp")).wasOk());
    const juce::StringArray afterSave { ".Folder.saving", ".Fresh.rcp.saving", ".Held.rcp.saving", ".Hidden.rcp",
                                        ".notes.txt.saving", "Default.rcp", "Lead.rcp", "Sub", "Visible.rcp.saving" };
    EXPECT_EQ (namesIn (presetFolder()), afterSave);
    EXPECT_EQ (namesIn (sub), juce::StringArray { ".Deep.rcp.saving" }) << "a folder not saved to is left alone";

    ::close (writer);
    {
        // Making the box lists the presets; per afterListing, .Held goes now that it is unlocked,
        // and so does Sub's leftover.
        PresetBox box (*p.presetManager);
    }
    const juce::StringArray afterListing { ".Folder.saving", ".Fresh.rcp.saving", ".Hidden.rcp", ".notes.txt.saving",
                                           "Default.rcp", "Lead.rcp", "Sub", "Visible.rcp.saving" };
    EXPECT_EQ (namesIn (presetFolder()), afterListing);
    EXPECT_TRUE (namesIn (sub).isEmpty());
}

TEST (PresetFileWriterNames, TemporaryNamesFitWheneverTheTargetsDoAndKeepTheExtension)
{
    // 251 n's plus ".rcp" is exactly 255 bytes; the leading dot and ".saving" would push the
    // temporary name over the limit, so it must be shortened. A null expected means only the
    // limits below are checked.
    const auto longStem = juce::String::repeatedString ("n", 251);
    // 125 two-byte letters plus ".rcp" make 254 bytes; a shortening that cut a letter in half
    // would fail the isValidString check.
    const auto wideStem = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 125); // two-byte letters
    struct Case
    {
        juce::String target;
        int attempt;
        const char* expected;
    };
    // Attempt 0 adds no number; attempt 3 puts "3" right after the extension, before ".saving".
    const Case cases[] = {
        { "Lead.rcp", 0, ".Lead.rcp.saving" },
        { "Lead.rcp", 3, ".Lead.rcp3.saving" },
        { "Amp.v2.rcp", 0, ".Amp.v2.rcp.saving" },
        { longStem + ".rcp", 0, nullptr },
        { longStem + ".rcp", 12, nullptr },
        { wideStem + ".rcp", 0, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target.substring (0, 20) + " #" + juce::String (c.attempt));
        // The last argument is the byte limit the temporary name must fit.
        const auto name = PresetFileWriter::temporaryName (c.target, c.attempt, 255);
        if (c.expected != nullptr)
        {
            EXPECT_EQ (name, c.expected);
        }
        EXPECT_LE (name.getNumBytesAsUTF8(), 255u);
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (name.toRawUTF8(), 1000));
        // The name keeps the dot and at least the first ten characters of the target.
        EXPECT_TRUE (name.startsWith ("." + c.target.substring (0, 10)));
        EXPECT_TRUE (PresetFileWriter::isTemporaryName (name, ".rcp"));
        EXPECT_FALSE (PresetFileWriter::isTemporaryName (name, ".txt"));
    }

    // Not ours: no leading dot, no ".saving", no stem, a different extension, or ".saving" alone.
    for (const char* notOurs : { "Lead.rcp.saving", ".Lead.rcp", ".rcp.saving", ".Lead.rcpx.saving", ".saving" })
        EXPECT_FALSE (PresetFileWriter::isTemporaryName (notOurs, ".rcp")) << notOurs;
    // The extension matches without regard to case, and a retry number after it is allowed.
    EXPECT_TRUE (PresetFileWriter::isTemporaryName (".Lead.RCP2.saving", ".rcp"));
}
