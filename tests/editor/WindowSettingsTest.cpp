// The remembered window scale: where the settings file lives, the size a window opens at, what a
// resize stores and when it reaches the disk.
#include "EditorTestSupport.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace editor_test;

namespace
{
using Editor = GuipluginAudioProcessorEditor;

// The text written as the stored ratio, and the size the editor must open at with it.
struct StoredRatioCase
{
    const char* stored;
    int width, height;
};

// Quotes the stored text so cases such as "not a number" read clearly in test names.
void PrintTo (const StoredRatioCase& c, std::ostream* out)
{
    *out << "\"" << c.stored << "\"";
}

class OpeningSize : public EditorTest, public testing::WithParamInterface<StoredRatioCase>
{
};

// Width over 1413 divided in float, then widened to double. The on-disk value is compared with
// exactly this, so a double division could differ in the last bits. For example, 494 gives about
// 0.3496.
double ratioStoredFor (int width)
{
    return static_cast<double> (static_cast<float> (width) / 1413.0f);
}
} // namespace

TEST (WindowSettingsOptions, ProductionOptionsPutTheFileInJucesPlacesForThisPlatform)
{
    // 3000 ms before saving is the delay the resize test below waits out.
    const auto options = Editor::productionSettingsOptions();
    EXPECT_EQ (options.applicationName, "HLD-720");
    EXPECT_EQ (options.filenameSuffix, "settings");
    EXPECT_EQ (options.folderName, "");
    EXPECT_EQ (options.osxLibrarySubFolder, "Application Support");
    EXPECT_TRUE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.doNotSave);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.processLock, nullptr);

    // With commonToAllUsers set, JUCE on this platform puts the file under /var. The copy with it
    // cleared lands in the home folder.
    EXPECT_EQ (options.getDefaultFile().getFullPathName(), "/var/.HLD-720/HLD-720.settings");
    auto userOptions = options;
    userOptions.commonToAllUsers = false;
    EXPECT_EQ (userOptions.getDefaultFile(), juce::File ("~/.HLD-720/HLD-720.settings"));
}

TEST (WindowSettingsOptions, OnlyTheTestFolderVariableMovesTheFile)
{
    // The test environment sets this variable, and it must point inside HOME.
    const auto testFolder = juce::SystemStats::getEnvironmentVariable ("HLD720_SETTINGS_FOLDER", {});
    ASSERT_TRUE (testFolder.startsWith (juce::File ("~").getFullPathName())) << "tests keep it in their HOME";
    EXPECT_EQ (Editor::windowSettingsOptions().getDefaultFile(), juce::File (testFolder).getChildFile ("HLD-720.settings"));

    // An empty or relative value is ignored, and the production location applies.
    for (const char* ignored : { "", "relative/folder" })
    {
        setenv ("HLD720_SETTINGS_FOLDER", ignored, 1);
        EXPECT_EQ (Editor::windowSettingsOptions().getDefaultFile(), Editor::productionSettingsOptions().getDefaultFile())
            << "\"" << ignored << "\"";
    }
    // Restores the variable for later tests. A failed ASSERT above returns before the variable was
    // changed at all.
    setenv ("HLD720_SETTINGS_FOLDER", testFolder.toRawUTF8(), 1);
}

// With no settings file the editor opens at the 494 by 213 default, and closing writes that
// width's ratio.
TEST_F (EditorTest, FirstOpeningIs494By213AndStoresItsRatio)
{
    ASSERT_FALSE (settingsFile().exists());
    auto& editor = openEditor();
    EXPECT_EQ (editor.getWidth(), 494);
    EXPECT_EQ (editor.getHeight(), 213);
    closeEditor();
    EXPECT_DOUBLE_EQ (storedRatioOnDisk(), ratioStoredFor (494));
}

TEST_P (OpeningSize, StoredRatioIsBroughtIntoTheLimits)
{
    const auto& c = GetParam();
    // The text goes into the settings file before the editor opens and reads it.
    writeStoredRatio (c.stored);
    auto& editor = openEditor();
    EXPECT_EQ (editor.getWidth(), c.width);
    EXPECT_EQ (editor.getHeight(), c.height);
    closeEditor();
    EXPECT_DOUBLE_EQ (storedRatioOnDisk(), ratioStoredFor (c.width)) << "what is stored again is usable";
}

// 0.5 opens at 706 by 305 and 1.0 at the 1413 by 610 maximum. Ratios too small or unparsable open
// at the 353 by 152 minimum, larger ones at the maximum. nan and the infinities fall back to the
// 494 by 213 default.
INSTANTIATE_TEST_SUITE_P (
    Stored, OpeningSize,
    testing::Values (StoredRatioCase { "1.0", 1413, 610 }, StoredRatioCase { "0.25", 353, 152 },
                     StoredRatioCase { "0.5", 706, 305 }, StoredRatioCase { "0", 353, 152 },
                     StoredRatioCase { "-3", 353, 152 }, StoredRatioCase { "1e-300", 353, 152 },
                     StoredRatioCase { "7.5", 1413, 610 }, StoredRatioCase { "1e308", 1413, 610 },
                     StoredRatioCase { "nan", 494, 213 }, StoredRatioCase { "inf", 494, 213 },
                     StoredRatioCase { "-inf", 494, 213 }, StoredRatioCase { "not a number", 353, 152 }));

TEST_F (EditorTest, WindowReopensAtTheWidthItWasClosedWith)
{
    // Widths across the whole range. The height is the integer 610·width/1413; for example, 999
    // gives 431.
    for (const int width : { 494, 353, 500, 706, 999, 1000, 1234, 1412, 1413 })
    {
        SCOPED_TRACE (width);
        auto& editor = openEditor();
        editor.setSize (width, 610 * width / 1413);
        closeEditor();
        // Three reopenings show the stored value gives the same width each round trip rather than
        // drifting.
        for (int reopening = 0; reopening < 3; ++reopening)
        {
            auto& reopened = openEditor();
            EXPECT_EQ (reopened.getWidth(), width);
            EXPECT_EQ (reopened.getHeight(), 610 * width / 1413);
            closeEditor();
        }
    }
}

TEST_F (EditorTest, ResizeReachesTheDiskAfterThreeSecondsOrWhenTheWindowCloses)
{
    // A first opening and closing writes the 494 ratio, so the readings below start from a known
    // value.
    openEditor();
    runMessageLoop (50);
    closeEditor();
    ASSERT_DOUBLE_EQ (storedRatioOnDisk(), ratioStoredFor (494));

    auto& resized = openEditor();
    resized.setSize (706, 304);
    EXPECT_EQ (resized.getWidth(), 706);
    // At 1.5 s the disk still holds the old ratio; by 3.5 s the 3000 ms save delay has passed.
    runMessageLoop (1500);
    EXPECT_DOUBLE_EQ (storedRatioOnDisk(), ratioStoredFor (494)) << "kept in memory for now";
    runMessageLoop (2000);
    EXPECT_DOUBLE_EQ (storedRatioOnDisk(), ratioStoredFor (706)) << "written once the value rested for 3 s";

    resized.setSize (1000, 431);
    // Closing writes the pending ratio at once, without waiting for the delay.
    closeEditor();
    EXPECT_DOUBLE_EQ (storedRatioOnDisk(), ratioStoredFor (1000)) << "written on closing";
}

// Something other than a file where the settings file goes: the editor must not wait on it (the
// framework's blocking open would wait for a FIFO's writer for good), opens at the default size, keeps
// its scale in memory and leaves the thing as it was.
TEST_F (EditorTest, SettingsPathThatIsNoFileIsNeitherReadNorReplaced)
{
    // The thing to put at the path, its expected file type afterwards, and the function that makes
    // it.
    struct Case
    {
        const char* what;
        mode_t type;
        bool (*make) (const juce::File&);
    };
    const Case cases[] = {
        { "a FIFO", S_IFIFO, [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; } },
        { "a folder", S_IFDIR, [] (const juce::File& f) { return f.createDirectory().wasOk(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto path = settingsFile();
        path.getParentDirectory().createDirectory();
        // Whatever an earlier case or test left at the path is removed before the odd entry
        // replaces it.
        path.deleteFile();
        ASSERT_TRUE (c.make (path));

        // A reader stuck on the FIFO is released by writers (the framework opens it more than once), and
        // the test fails rather than hangs.
        std::atomic<bool> opened { false };
        std::atomic<bool> released { false };
        // Polls every 100 ms. After 100 turns, about 10 s, with the editor still not open, and
        // only for the FIFO, it opens the FIFO for writing without blocking. It repeats this each
        // turn until the editor opens.
        std::thread watchdog ([&] {
            for (int i = 0; ! opened; ++i)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
                if (i >= 100 && ! opened && c.type == S_IFIFO)
                {
                    released = true;
                    ::close (::open (path.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK));
                }
            }
        });
        auto& editor = openEditor();
        opened = true;
        watchdog.join();
        // `released` set means openEditor was still blocked after 10 s.
        EXPECT_FALSE (released) << "the editor waited on the settings path";

        // Default size, and a resize still takes effect while the scale is kept only in memory.
        EXPECT_EQ (editor.getWidth(), 494);
        EXPECT_EQ (editor.getHeight(), 213);
        editor.setSize (706, 304);
        EXPECT_EQ (editor.getWidth(), 706);
        closeEditor();

        struct stat info {};
        // lstat checks the entry at the path itself, which must still be a FIFO or folder, not
        // replaced by a regular file.
        ASSERT_EQ (::lstat (path.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & S_IFMT, c.type);
        path.deleteFile();
    }
}

TEST_F (EditorTest, ResizingCornerKeepsTheAspectRatioAndLimits)
{
    auto& editor = openEditor();
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // 1413/610, about 2.316, the same proportion as both the minimum and maximum sizes.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1413.0 / 610.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 353);
    EXPECT_EQ (constrainer->getMinimumHeight(), 152);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1413);
    EXPECT_EQ (constrainer->getMaximumHeight(), 610);
    EXPECT_TRUE (editor.isResizable());

    // As the resizing corner drags: the constrainer keeps the proportions and the limits.
    for (const auto& [asked, expectedWidth] : { std::pair { juce::Rectangle<int> (0, 0, 2000, 900), 1413 },
                                                { juce::Rectangle<int> (0, 0, 100, 40), 353 } })
    {
        // Constrained as the resizing corner would be: 2000 by 900 comes down to 1413 wide, and
        // 100 by 40 goes up to 353.
        editor.setBoundsConstrained (asked);
        EXPECT_EQ (editor.getWidth(), expectedWidth);
        EXPECT_NEAR (editor.getWidth() / static_cast<double> (editor.getHeight()), 1413.0 / 610.0, 0.01);
    }
}
