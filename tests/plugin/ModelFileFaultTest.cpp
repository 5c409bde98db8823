// Odd things where the model files go: a Documents folder that cannot take them, a user's own file of a
// model file's name, and a FIFO, folder or device in place of a staged file. The effect still loads its
// models, nothing of the user's is touched, the audio thread never waits, and nothing of ours is left.

#include "processor/ParameterIDs.h"
#include "PluginTestSupport.h"

#include <chrono>
#include <filesystem>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace plugin_test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

class ModelFileFaults : public testing::Test
{
protected:
    void SetUp() override { restoreDocuments(); }
    void TearDown() override { restoreDocuments(); }

    static void restoreDocuments()
    {
        ::chmod (documentsFolder().getFullPathName().toRawUTF8(), 0755);
        clearDocuments();
    }
};

juce::File documentsChild (const char* name)
{
    return documentsFolder().getChildFile (name);
}

bool holdsDocument (const juce::File& file, int index)
{
    juce::MemoryBlock bytes;
    return file.existsAsFile() && file.loadFileAsData (bytes) && bytes == StagedModelFiles::embeddedDocument (index);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

mode_t typeOf (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

mode_t rightsOf (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

void makeSymbolicLink (const juce::File& at, const char* target)
{
    ASSERT_EQ (::symlink (target, at.getFullPathName().toRawUTF8()), 0) << at.getFullPathName();
}

// Runs the call on a thread of its own. A call stuck on a FIFO (the fault under test) is released by
// becoming the FIFO's writer, and reported, so the suite never hangs.
void runUnblocked (const std::function<void()>& call, const juce::File& fifo)
{
    auto done = std::async (std::launch::async, call);
    if (done.wait_for (std::chrono::seconds (30)) == std::future_status::ready)
        return;
    const int writer = ::open (fifo.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK);
    done.wait();
    if (writer >= 0)
        ::close (writer);
    ADD_FAILURE() << "blocked on " << fifo.getFullPathName();
}

// The model of this index is loaded into both networks and the effect is heard once the fade is over.
void expectSounding (GuipluginAudioProcessor& p, int index)
{
    ASSERT_TRUE (p.hasLoadedModel());
    const auto expected = networkFromEmbedded (index);
    EXPECT_TRUE (sameWeights (p.getLeftNetwork(), *expected));
    EXPECT_TRUE (sameWeights (p.getRightNetwork(), *expected));
    const auto input = testSignal (2, blockSize * 20, rate, 0.7f);
    const auto output = process (p, input, blockSize);
    // At the default knobs the chain is near unity and its gains are still ramping up from 0 here (about
    // -50 dB); a network path that stayed cleared would give exact silence.
    EXPECT_GT (rmsDb (slice (output, blockSize * 16, blockSize * 4)), -80.0);
}

std::string deletedLines (const std::vector<juce::File>& files)
{
    std::string lines;
    for (const auto& f : files)
        lines += "Deleted file: " + f.getFullPathName().toStdString() + "\n";
    return lines;
}
} // namespace

// Documents that cannot take the files: they go to a folder of the instance's own, which only this user
// can enter; the effect sounds from the first block on; at close the files and that folder are gone, and
// Documents is as it was.
TEST_F (ModelFileFaults, UnusableDocumentsFolderStagesInAFolderOfOurOwn)
{
    struct Case
    {
        const char* what;
        void (*make)();
    };
    const Case cases[] = {
        { "missing", [] { documentsFolder().deleteRecursively(); } },
        { "a file", [] { documentsFolder().deleteRecursively(); documentsFolder().replaceWithText ("not a folder"); } },
        { "a symbolic-link loop", [] { documentsFolder().deleteRecursively(); makeSymbolicLink (documentsFolder(), documentsFolder().getFullPathName().toRawUTF8()); } },
        { "read-only without the files", [] { ::chmod (documentsFolder().getFullPathName().toRawUTF8(), 0555); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        restoreDocuments();
        c.make();
        const auto documentsType = typeOf (documentsFolder());
        // Root writes into a read-only folder all the same; then the normal road is the right one.
        const bool documentsWritable = documentsType == S_IFDIR && ::access (documentsFolder().getFullPathName().toRawUTF8(), W_OK) == 0;

        std::vector<juce::File> files;
        juce::File ownFolder;
        std::string closing;
        {
            auto p = preparedProcessor (rate, blockSize);
            files = p->getModelFiles();
            ownFolder = StagedModelFiles::ownFolder();
            for (int i = 0; i < StagedModelFiles::numModels; ++i)
            {
                EXPECT_TRUE (holdsDocument (files[static_cast<size_t> (i)], i)) << StagedModelFiles::fileName (i);
                EXPECT_EQ (files[static_cast<size_t> (i)].getParentDirectory(), documentsWritable ? documentsFolder() : ownFolder);
            }
            if (! documentsWritable)
            {
                ASSERT_NE (ownFolder, juce::File());
                EXPECT_EQ (rightsOf (ownFolder), 0700u);
                EXPECT_TRUE (ownFolder.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)));
            }

            runBlock (*p, testSignal (2, blockSize, rate));
            expectSounding (*p, 0);

            StandardErrorCapture capture;
            p.reset();
            closing = capture.text();
        }
        EXPECT_EQ (closing, deletedLines (files));
        for (const auto& f : files)
            EXPECT_FALSE (f.exists()) << f.getFullPathName();
        if (ownFolder != juce::File())
        {
            EXPECT_FALSE (ownFolder.exists());
        }
        // Documents as it was, or a folder where it was missing (the plug-in may need one for other files).
        EXPECT_TRUE (typeOf (documentsFolder()) == documentsType || (documentsType == 0 && typeOf (documentsFolder()) == S_IFDIR));
        for (int i = 0; i < StagedModelFiles::numModels; ++i)
            EXPECT_EQ (typeOf (documentsChild (StagedModelFiles::fileName (i))), 0u) << StagedModelFiles::fileName (i);
    }
}

// A file of a model file's name that does not hold exactly that model's document is the user's: it
// survives the instance's whole life byte for byte, and the model comes from our own folder instead.
TEST_F (ModelFileFaults, UsersOwnFileOfAModelFilesNameIsNeverTouched)
{
    struct Case
    {
        const char* what;
        bool afterConstruction;
        void (*make) (const juce::File&);
    };
    const Case cases[] = {
        { "text of their own", false, [] (const juce::File& f) { f.replaceWithText ("my own notes, not a model"); } },
        { "another model's document", false,
          [] (const juce::File& f) { f.replaceWithData (StagedModelFiles::embeddedDocument (1).getData(), StagedModelFiles::embeddedDocument (1).getSize()); } },
        { "a link to a copy of the very document", false,
          [] (const juce::File& f) {
              const auto copy = documentsChild ("copy.json");
              copy.replaceWithData (StagedModelFiles::embeddedDocument (0).getData(), StagedModelFiles::embeddedDocument (0).getSize());
              makeSymbolicLink (f, copy.getFullPathName().toRawUTF8());
          } },
        { "written over the staged file while the instance runs", true, [] (const juce::File& f) { f.replaceWithText ("{ \"mine\": true }"); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        restoreDocuments();
        const auto users = documentsChild (StagedModelFiles::fileName (0));
        if (! c.afterConstruction)
            c.make (users);

        auto p = preparedProcessor (rate, blockSize);
        runBlock (*p, testSignal (2, blockSize, rate));
        expectSounding (*p, 0);
        if (c.afterConstruction)
            c.make (users);
        const auto before = bytesOf (users);
        const auto linkType = typeOf (users);

        // Every model once, so each is loaded while the user's file sits there.
        for (const auto& [boost, ultra] : { std::pair { 1.0f, 0.0f }, { 0.0f, 1.0f }, { 1.0f, 1.0f }, { 0.0f, 0.0f } })
        {
            setParameter (*p, ID::boostButton, boost);
            setParameter (*p, ID::ultraButton, ultra);
            runBlock (*p, testSignal (2, blockSize, rate));
            EXPECT_TRUE (p->hasLoadedModel());
        }
        const auto files = p->getModelFiles();
        {
            const StandardErrorCapture quiet;
            p.reset();
        }

        EXPECT_EQ (typeOf (users), linkType);
        EXPECT_TRUE (bytesOf (users) == before) << "the user's file changed";
        if (! c.afterConstruction)
        {
            EXPECT_NE (files[0].getParentDirectory(), documentsFolder());
        }
        for (const auto& f : files)
            EXPECT_TRUE (f == users || ! f.exists()) << f.getFullPathName();
    }
}

// Something that is not a regular file where a staged file should be: found at construction, no call
// waits on it, it stays as it is, and the model is read from our own folder; put there after
// construction, nothing reads it, as the models were read before.
TEST_F (ModelFileFaults, SpecialFileInPlaceOfAModelFileNeverBlocks)
{
    struct Special
    {
        const char* what;
        mode_t type;
        void (*make) (const juce::File&);
    };
    const Special specials[] = {
        { "FIFO", S_IFIFO, [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); } },
        { "folder", S_IFDIR, [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); } },
        { "device", S_IFLNK, [] (const juce::File& f) { makeSymbolicLink (f, "/dev/zero"); } },
    };
    const auto block = testSignal (2, blockSize, rate);
    for (const auto& special : specials)
    {
        for (const bool atConstruction : { true, false })
        {
            SCOPED_TRACE (juce::String (special.what) + (atConstruction ? ", there at construction" : ", put there later"));
            restoreDocuments();
            const auto hl2 = documentsChild (StagedModelFiles::fileName (1));
            if (atConstruction)
                special.make (hl2);

            std::unique_ptr<GuipluginAudioProcessor> p;
            runUnblocked ([&] { p = preparedProcessor (rate, blockSize); }, hl2);
            ASSERT_NE (p, nullptr);
            runBlock (*p, block);
            if (! atConstruction)
            {
                ASSERT_TRUE (hl2.deleteFile());
                special.make (hl2);
            }

            setParameter (*p, ID::boostButton, 1.0f); // this block switches to the model of "HL2.json"
            runUnblocked ([&] { runBlock (*p, block); }, hl2);
            expectSounding (*p, 1);
            const auto files = p->getModelFiles();
            if (atConstruction)
            {
                EXPECT_EQ (files[1].getParentDirectory(), StagedModelFiles::ownFolder());
                EXPECT_TRUE (holdsDocument (files[1], 1));
            }
            else
            {
                EXPECT_EQ (files[1], hl2);
            }

            const auto ownFolder = StagedModelFiles::ownFolder();
            {
                const StandardErrorCapture quiet;
                p.reset();
            }
            EXPECT_EQ (typeOf (hl2), special.type);
            EXPECT_FALSE (ownFolder.exists());
        }
    }
}

// A file far larger than any model document where a staged one was (a wrong file, a damaged disk): the
// networks were read at construction, so a Boost switch never reads it (read whole, the 8 GB sparse file
// would hold the audio thread for over a minute), the effect sounds, and the file stays.
TEST_F (ModelFileFaults, HugeFileInPlaceOfAModelFileIsNotRead)
{
    const auto block = testSignal (2, blockSize, rate);
    auto p = preparedProcessor (rate, blockSize);
    runBlock (*p, block);

    const auto hl2 = documentsChild (StagedModelFiles::fileName (1));
    ASSERT_TRUE (hl2.deleteFile());
    ASSERT_TRUE (hl2.create());
    constexpr auto hugeSize = std::uintmax_t { 8 } << 30;
    std::filesystem::resize_file (hl2.getFullPathName().toStdString(), hugeSize); // sparse: no disk used

    setParameter (*p, ID::boostButton, 1.0f); // switches to the network read from "HL2.json" at construction
    runBlock (*p, block);
    expectSounding (*p, 1);

    {
        const StandardErrorCapture quiet;
        p.reset();
    }
    EXPECT_EQ (std::filesystem::file_size (hl2.getFullPathName().toStdString()), hugeSize);
}

// Documents turns unusable while an instance lives and its files are gone: the models were read at
// construction, so the effect carries on with each of them, and the instance has nothing left to remove.
TEST_F (ModelFileFaults, DocumentsLostDuringTheInstancesLife)
{
    auto p = preparedProcessor (rate, blockSize);
    runBlock (*p, testSignal (2, blockSize, rate));
    documentsFolder().deleteRecursively();
    documentsFolder().replaceWithText ("a file where the folder was");

    setParameter (*p, ID::ultraButton, 1.0f);
    runBlock (*p, testSignal (2, blockSize, rate));
    expectSounding (*p, 2);

    StandardErrorCapture capture;
    p.reset();
    EXPECT_EQ (capture.text(), "");
    EXPECT_EQ (documentsFolder().loadFileAsString(), "a file where the folder was");
}
