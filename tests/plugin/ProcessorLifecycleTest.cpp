// Construction and destruction: staging the embedded model documents, removing them again, layouts and
// the fixed answers the processor gives its host.

#include "ModeTable.h"
#include "PluginTestSupport.h"
#include "processor/StagedModelFiles.h"

using namespace plugin_test;

namespace
{
// Runs clearDocuments before every test, so each test starts from the same Documents folder no
// matter what an earlier test staged or removed.
class ProcessorLifecycle : public testing::Test
{
protected:
    void SetUp() override { clearDocuments(); }

    // Reads the whole file into memory so it can be compared byte for byte with
    // StagedModelFiles::embeddedDocument.
    static juce::MemoryBlock fileBytes (const juce::File& f)
    {
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        return bytes;
    }

    // Mode index i maps to the Documents folder child named by mode_table::modes[i].fileName, the
    // place where construction is expected to stage that mode's document.
    static juce::File stagedFile (int index)
    {
        return documentsFolder().getChildFile (mode_table::modes[index].fileName);
    }

    // The ASSERT here returns only from this helper, so a missing file ends the check of the
    // remaining indexes, while the calling test goes on.
    static void expectStagedExactly()
    {
        for (int i = 0; i < mode_table::numModes; ++i)
        {
            const auto file = stagedFile (i);
            ASSERT_TRUE (file.existsAsFile()) << file.getFileName();
            EXPECT_TRUE (fileBytes (file) == StagedModelFiles::embeddedDocument (i)) << file.getFileName();
        }
    }
};
} // namespace

// Each index's document is the shipped model of the mode table's file, so a mode loads its own network.
TEST_F (ProcessorLifecycle, StagesEachDocumentByteForByteInIndexOrder)
{
    // Constructing the processor is what stages the documents; nothing else runs before
    // expectStagedExactly.
    GuipluginAudioProcessor p;
    expectStagedExactly();
    // Counts are checked first so the index loop below cannot read past either table.
    ASSERT_EQ (StagedModelFiles::numModels, mode_table::numModes);
    ASSERT_EQ (p.getModelFiles().size(), static_cast<size_t> (mode_table::numModes));
    for (int i = 0; i < mode_table::numModes; ++i)
    {
        SCOPED_TRACE (mode_table::modes[i].fileName);
        EXPECT_EQ (p.getModelFiles()[static_cast<size_t> (i)], stagedFile (i));
        EXPECT_STREQ (StagedModelFiles::fileName (i), mode_table::modes[i].fileName);
        // The embedded bytes are also compared with the model files in HLD_MODELS_DIR, so a stale
        // embedded copy is caught and not just a bad staging.
        EXPECT_TRUE (StagedModelFiles::embeddedDocument (i)
                     == fileBytes (juce::File (HLD_MODELS_DIR).getChildFile (mode_table::modes[i].fileName)));
    }
}

TEST_F (ProcessorLifecycle, LeftoverCopiesOfTheDocumentsAreUsedAndRemovedAtClose)
{
    for (int i = 0; i < mode_table::numModes; ++i) // left over from an instance that crashed
        stagedFile (i).replaceWithData (StagedModelFiles::embeddedDocument (i).getData(),
                                        StagedModelFiles::embeddedDocument (i).getSize());
    // The leftover files already hold the right bytes; the processor accepts them and reports them
    // as its model files.
    auto p = std::make_unique<GuipluginAudioProcessor>();
    expectStagedExactly();
    EXPECT_EQ (p->getModelFiles()[0], stagedFile (0));

    auto second = std::make_unique<GuipluginAudioProcessor>(); // a second instance uses the same files
    EXPECT_EQ (second->getModelFiles(), p->getModelFiles());
    expectStagedExactly();

    // The deletion reports are swallowed here; their text is checked in
    // LastInstanceRemovesTheFilesAndReportsEach.
    const StandardErrorCapture quiet;
    p.reset();
    second.reset();
    // Files are removed only once both instances are gone.
    for (int i = 0; i < mode_table::numModes; ++i)
        EXPECT_FALSE (stagedFile (i).exists()) << stagedFile (i).getFileName();
}

// The staged files are shared: destroying one of two instances leaves every file in place and
// prints nothing, and destroying the last one deletes each file and prints one "Deleted file:"
// line per file, in getModelFiles order.
TEST_F (ProcessorLifecycle, LastInstanceRemovesTheFilesAndReportsEach)
{
    auto first = std::make_unique<GuipluginAudioProcessor>();
    auto second = std::make_unique<GuipluginAudioProcessor>();
    const auto files = first->getModelFiles();

    {
        StandardErrorCapture capture;
        first.reset();
        EXPECT_EQ (capture.text(), "");
    }
    for (const auto& f : files)
        EXPECT_TRUE (f.existsAsFile()) << "a live instance still reads " << f.getFullPathName();

    // The expected text is built in the same order as files, so a report in any other order fails.
    std::string expected;
    for (const auto& f : files)
        expected += "Deleted file: " + f.getFullPathName().toStdString() + "\n";
    {
        StandardErrorCapture capture;
        second.reset();
        EXPECT_EQ (capture.text(), expected);
    }
    for (const auto& f : files)
        EXPECT_FALSE (f.exists());
}

// The files are deleted before destruction, so the last instance finds nothing to remove and
// prints nothing.
TEST_F (ProcessorLifecycle, DestroyingWithFilesAlreadyGoneSaysNothing)
{
    auto p = std::make_unique<GuipluginAudioProcessor>();
    for (const auto& f : p->getModelFiles())
        f.deleteFile();
    StandardErrorCapture capture;
    p.reset();
    EXPECT_EQ (capture.text(), "");
}

// A layout is accepted only when input and output are the same set and that set is mono or stereo;
// a disabled bus on either side, mismatched widths and multichannel sets are all rejected.
TEST_F (ProcessorLifecycle, AcceptsOnlyMatchingMonoOrStereo)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool accepted; };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
    };
    GuipluginAudioProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

// fadeBlocksRemaining starts at 3 and meterValue at 0, and no model is loaded right after
// construction, before any preparation.
TEST_F (ProcessorLifecycle, FixedAnswersToTheHost)
{
    GuipluginAudioProcessor p;
    EXPECT_EQ (p.getName(), "HLD-720");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.fadeBlocksRemaining.load(), 3);
    EXPECT_EQ (p.meterValue.load(), 0.0f);
    EXPECT_FALSE (p.hasLoadedModel());
}
