// The built plug-in's editor in real windows on an X display (run through with_private_display.sh):
// the host stand-in opens it, resizes it and compares a screenshot with the same editor drawn
// offscreen; and it opens and closes the editor many times while audio runs.
#include "HostedPlugin.h"
#include "OfflineRender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <ostream>
#include <thread>
#include <unistd.h>

namespace
{
// Rate and block length the bundles are loaded and prepared with. The audio thread's 110 Hz sine
// advances its phase by 2π·110/48000, about 0.0144 rad per sample, at this rate.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Format
{
    const char* name;
    const char* bundle;
    // How long each window stays open. JUCE 7.0.5's host side of LV2 X11 editors (XEmbedComponent)
    // answers the editor's first resize with a call queued on the message loop that holds a raw pointer
    // to itself: a window closed before that call has run crashes the host stand-in, not the plug-in.
    int openMs;
};

// Lets gtest name each parameterised case by the format's name rather than dumping the struct's
// bytes.
void PrintTo (const Format& format, std::ostream* out)
{
    *out << format.name;
}

// The third value is openMs: an LV2 window stays open 150 ms, ten times as long as a VST3 one.
const Format vst3 { "VST3", HLD_BUILT_VST3_BUNDLE, 15 };
const Format lv2 { "LV2", HLD_BUILT_LV2_BUNDLE, 150 };

// Both the screenshot and the offscreen render write their PNG here, each call overwriting the
// last.
juce::File workFolder()
{
    auto folder = juce::File ("~/editor-window"); // the test's own HOME
    folder.createDirectory();
    return folder;
}

// EXPECT_NE records a failure with the loader's error text but still returns null, so each caller
// must ASSERT on the result itself.
std::unique_ptr<HostedPlugin> load (const Format& format)
{
    juce::String error;
    auto hosted = HostedPlugin::load (juce::File (format.bundle), HLD_LV2_URI, sampleRate, blockSize, error);
    EXPECT_NE (hosted, nullptr) << error;
    return hosted;
}

// The plug-in's window as a host shows it: a top-level window holding the editor.
class PluginWindow
{
public:
    // When createEditorIfNeeded gives null the window shows nothing and the destructor does
    // nothing. Otherwise the editor becomes a top-level desktop window with no style flags.
    explicit PluginWindow (juce::AudioPluginInstance& p) : plugin (p), editor (p.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        editor->setTopLeftPosition (40, 30);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    ~PluginWindow()
    {
        // Tells the instance its editor is going before the unique_ptr member deletes it, because
        // members are destroyed after this body. Afterwards getActiveEditor is null, which the
        // last test checks.
        if (editor != nullptr)
            plugin.editorBeingDeleted (editor.get());
    }

    juce::AudioPluginInstance& plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// True only when the program started, finished within 60 s and exited with 0. The output is read
// before waiting, so `output` holds what it printed even on failure.
bool runProgram (const juce::StringArray& command, juce::String& output)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return false;
    output = process.readAllProcessOutput();
    return process.waitForProcessToFinish (60000) && process.getExitCode() == 0;
}

juce::Image readPng (const juce::File& file)
{
    // Both images are converted to RGB so that alpha takes no part in the comparison.
    return juce::ImageFileFormat::loadFrom (file).convertedToFormat (juce::Image::RGB);
}

juce::Image screenshotOf (juce::Rectangle<int> screenArea)
{
    const auto file = workFolder().getChildFile ("screen.png");
    juce::String output;
    // ImageMagick's import captures the whole X screen. Only the editor's screen bounds are cut
    // out of it.
    EXPECT_TRUE (runProgram ({ "import", "-window", "root", "png:" + file.getFullPathName() }, output)) << output;
    return readPng (file).getClippedImage (screenArea);
}

juce::Image offscreenRender (juce::Rectangle<int> size)
{
    const auto file = workFolder().getChildFile ("offscreen.png");
    juce::String output;
    // The snapshot tool draws the editor offscreen at the given width and height. Its PNG should
    // therefore match the on-screen crop pixel for pixel in size.
    EXPECT_TRUE (runProgram ({ HLD_EDITOR_SNAPSHOT_TOOL, "--width", juce::String (size.getWidth()), "--height",
                               juce::String (size.getHeight()), "--out", file.getFullPathName() },
                             output))
        << output;
    return readPng (file);
}

struct Difference
{
    double meanPerChannel = 0.0;
    double shareOfPixelsOff = 0.0; // pixels where some channel differs by more than 24 of 255
};

// Only the overlap of the two images is compared. For example, a pixel off by (30, 0, 0) adds 30
// to the sum and counts as off, since 30 > 24. The mean divides by 3·pixels, and jmax(1, …) keeps
// an empty overlap from dividing by zero.
Difference compare (const juce::Image& a, const juce::Image& b)
{
    const int width = juce::jmin (a.getWidth(), b.getWidth());
    const int height = juce::jmin (a.getHeight(), b.getHeight());
    double sum = 0.0;
    int off = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);
            const int dr = std::abs (p.getRed() - q.getRed());
            const int dg = std::abs (p.getGreen() - q.getGreen());
            const int db = std::abs (p.getBlue() - q.getBlue());
            sum += dr + dg + db;
            off += juce::jmax (dr, dg, db) > 24 ? 1 : 0;
        }
    const double pixels = juce::jmax (1, width * height);
    return { sum / (3.0 * pixels), off / pixels };
}

// Reads the second field of /proc/self/statm, the resident pages, and multiplies by the page size.
// For example, 25600 pages of 4096 bytes give 100 MB. It gives 0 when the file can't be opened or
// parsed.
double residentMegabytes()
{
    long pages = 0, resident = 0;
    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (statm);
    }
    return static_cast<double> (resident) * static_cast<double> (sysconf (_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Empty fixture; it only carries the Format parameter to each TEST_P.
class EditorWindow : public testing::TestWithParam<Format>
{
};
} // namespace

TEST (EditorWindowVst3, ResizedWindowLooksLikeTheEditorDrawnOffscreen)
{
    const auto hosted = load (vst3);
    ASSERT_NE (hosted, nullptr);
    PluginWindow window (hosted->instance());
    ASSERT_NE (window.editor, nullptr);
    // Half a second of message loop lets the window appear and its first sizing settle before the
    // size is read.
    HostedPlugin::runMessageLoopFor (500);
    EXPECT_EQ (window.editor->getWidth(), 494) << "first opening";
    EXPECT_EQ (window.editor->getHeight(), 213);

    // 706 by 305 is half the 1413 by 610 maximum.
    window.editor->setSize (706, 305);
    HostedPlugin::runMessageLoopFor (800);
    const auto bounds = window.editor->getScreenBounds();
    EXPECT_EQ (bounds.getWidth(), 706);
    EXPECT_NEAR (bounds.getHeight(), 305, 1);

    const auto onScreen = screenshotOf (bounds);
    // Drawn at the screen bounds' size, so the two images can be compared pixel for pixel. The
    // bounds check below confirms they match.
    const auto offscreen = offscreenRender (bounds);
    ASSERT_TRUE (onScreen.isValid());
    ASSERT_TRUE (offscreen.isValid());
    EXPECT_EQ (offscreen.getBounds(), onScreen.getBounds());

    const auto difference = compare (onScreen, offscreen);
    std::cout << "window " << bounds.toString() << ": mean difference " << difference.meanPerChannel << " of 255, "
              << 100.0 * difference.shareOfPixelsOff << " % of pixels off\n";
    // Mean under 0.5 of 255 per channel, and fewer than 0.1 % of pixels off by more than 24.
    EXPECT_LT (difference.meanPerChannel, 0.5);
    EXPECT_LT (difference.shareOfPixelsOff, 0.001);

    // Nothing like the background alone: the screenshot shows the controls too.
    const auto blank = juce::Image (juce::Image::RGB, onScreen.getWidth(), onScreen.getHeight(), true);
    // The blank image is all zero (black). A mean above 10 shows the screenshot isn't just an
    // empty window.
    EXPECT_GT (compare (onScreen, blank).meanPerChannel, 10.0);
}

TEST_P (EditorWindow, OpensAndClosesManyTimesWhileAudioRuns)
{
    const auto hosted = load (GetParam());
    ASSERT_NE (hosted, nullptr);
    auto& plugin = hosted->instance();
    // The instance is prepared for two channels before the audio thread starts calling
    // processBlock.
    ASSERT_TRUE (OfflineRender::prepare (plugin, sampleRate, blockSize, 2));

    std::atomic<bool> running { true }, allFinite { true };
    std::atomic<int> blocks { 0 };
    // Plays a 0.3-amplitude sine through processBlock under the instance's callback lock, as a
    // host does. It flags any non-finite output, counts blocks and sleeps 2 ms between blocks.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;
        while (running)
        {
            for (int i = 0; i < blockSize; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 110.0 / sampleRate)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, static_cast<float> (0.3 * std::sin (phase)));
            {
                const juce::ScopedLock lock (plugin.getCallbackLock());
                plugin.processBlock (buffer, midi);
            }
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        allFinite = false;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    // Each window is destroyed at the end of its turn after openMs of message loop. ASSERT_NE
    // inside the lambda leaves only the lambda, not the test.
    const auto openAndClose = [&] (int times) {
        for (int i = 0; i < times; ++i)
        {
            PluginWindow window (plugin);
            ASSERT_NE (window.editor, nullptr);
            HostedPlugin::runMessageLoopFor (GetParam().openMs);
        }
    };

    // Ten openings first, so memory the first openings take is already counted in `before`. The
    // comparison then sees only growth over the following 100.
    openAndClose (10);
    HostedPlugin::runMessageLoopFor (200);
    const double before = residentMegabytes();
    const int blocksBefore = blocks;
    constexpr int cycles = 100;
    openAndClose (cycles);
    HostedPlugin::runMessageLoopFor (200);
    const double after = residentMegabytes();
    // Blocks processed while the 100 windows came and went.
    const int blocksDuring = blocks - blocksBefore;

    running = false;
    audio.join();

    std::cout << GetParam().name << ": " << cycles << " openings, " << blocksDuring << " blocks meanwhile, resident "
              << before << " MB -> " << after << " MB\n";
    EXPECT_TRUE (allFinite);
    // More than 100 blocks means, on average, at least one block per opening.
    EXPECT_GT (blocksDuring, cycles) << "audio ran all along";
    // Growth under 8 MB over 100 openings, which is under about 80 KB per opening on average.
    EXPECT_LT (after - before, 8.0) << "memory grows with every opening";
    EXPECT_EQ (plugin.getActiveEditor(), nullptr);
}

// Each TEST_P here runs once per bundle, named VST3 and LV2 through PrintTo.
INSTANTIATE_TEST_SUITE_P (BuiltBundles, EditorWindow, testing::Values (vst3, lv2));
