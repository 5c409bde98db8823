#include "processor/StagedModelFiles.h"

#include "BinaryData.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct Document
{
    const char* fileName;
    const char* data;
    int size;
};

const Document documents[StagedModelFiles::numModels] = {
    { "HL1.json", BinaryData::HL1_json, BinaryData::HL1_jsonSize },
    { "HL2.json", BinaryData::HL2_json, BinaryData::HL2_jsonSize },
    { "HL1_ultra.json", BinaryData::HL1_ultra_json, BinaryData::HL1_ultra_jsonSize },
    { "HL2_ultra.json", BinaryData::HL2_ultra_json, BinaryData::HL2_ultra_jsonSize },
};

// All under usersLock: the live instances, the file each document was staged in (none when nowhere)
// and this process's own folder (none until one is needed).
std::mutex usersLock;
int liveUsers = 0;
juce::File stagedFiles[StagedModelFiles::numModels];
juce::File ownFolderPath;

juce::File documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

enum class Content
{
    missing,
    document,
    other
};

// Closes the descriptor on every way out.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
};

bool readsAs (int fd, const Document& document)
{
    std::string text (static_cast<size_t> (document.size) + 1, '\0'); // one byte more shows a longer file
    size_t used = 0;
    while (used < text.size())
    {
        const ssize_t got = ::read (fd, text.data() + used, text.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        used += static_cast<size_t> (got);
    }
    return used == static_cast<size_t> (document.size) && std::memcmp (text.data(), document.data, used) == 0;
}

// What the name holds now. Opened without following a link and without blocking (a FIFO waits for a
// writer otherwise); the type is checked on the opened descriptor.
Content contentOf (const juce::File& file, int index)
{
    const Descriptor opened { ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC) };
    if (opened.fd < 0)
        return errno == ENOENT ? Content::missing : Content::other;

    struct stat info {};
    if (::fstat (opened.fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size != documents[index].size)
        return Content::other;
    return readsAs (opened.fd, documents[index]) ? Content::document : Content::other;
}

// Writes beside the target, then links the result into place: the target appears whole or not at all,
// and a file someone made there meanwhile is never replaced.
bool writeNew (const juce::File& target, int index)
{
    if (! target.getParentDirectory().isDirectory())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream (temporary.getFile(), 16384);
        if (! stream.openedOk())
            return false;
        const auto& document = documents[index];
        if (! stream.write (document.data, static_cast<size_t> (document.size)))
            return false;
        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }
    return ::link (temporary.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

// The document in this folder: found there already, or written there; no file when neither works.
juce::File stageIn (const juce::File& folder, int index)
{
    const auto target = folder.getChildFile (documents[index].fileName);
    switch (contentOf (target, index))
    {
        case Content::document: return target;
        case Content::missing:
            if (writeNew (target, index) || contentOf (target, index) == Content::document)
                return target;
            return {};
        case Content::other: return {};
    }
    return {};
}

// A folder only this user can enter, made by this process: one that turned into anything else since
// (removed by a cleaner, replaced by someone) is given up for a new one.
bool isOwnFolder (const juce::File& folder)
{
    struct stat info {};
    return folder != juce::File() && ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
           && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

juce::File makeOwnFolder()
{
    if (isOwnFolder (ownFolderPath))
        return ownFolderPath;

    // mkdtemp makes a new folder with owner-only rights and fails rather than reuse an existing name.
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    std::string pattern = temp.getChildFile ("HLD-720-XXXXXX").getFullPathName().toStdString();
    ownFolderPath = ::mkdtemp (pattern.data()) != nullptr ? juce::File (pattern) : juce::File();
    return ownFolderPath;
}

juce::File stageOne (int index)
{
    auto file = stageIn (documentsFolder(), index);
    if (file == juce::File())
    {
        const auto folder = makeOwnFolder();
        if (folder != juce::File())
            file = stageIn (folder, index);
    }
    stagedFiles[index] = file;
    return file;
}

void removeIfOurs (const juce::File& file, int index)
{
    if (contentOf (file, index) != Content::document)
        return;
    const bool deleted = file.deleteFile();
    std::cerr << (deleted ? "Deleted file: " : "Failed to delete file: ") << file.getFullPathName() << std::endl;
}
} // namespace

std::vector<juce::File> StagedModelFiles::stage()
{
    const std::lock_guard<std::mutex> lock (usersLock);
    ++liveUsers;

    std::vector<juce::File> files;
    for (int index = 0; index < numModels; ++index)
    {
        const auto file = stageOne (index);
        files.push_back (file != juce::File() ? file : documentsFolder().getChildFile (documents[index].fileName));
    }
    return files;
}

void StagedModelFiles::release()
{
    const std::lock_guard<std::mutex> lock (usersLock);
    if (--liveUsers > 0)
        return;

    for (int index = 0; index < numModels; ++index)
    {
        if (stagedFiles[index] != juce::File())
            removeIfOurs (stagedFiles[index], index);
        stagedFiles[index] = juce::File();
    }

    if (isOwnFolder (ownFolderPath))
    {
        // A document staged here earlier and later staged elsewhere is still ours to remove.
        for (int index = 0; index < numModels; ++index)
            removeIfOurs (ownFolderPath.getChildFile (documents[index].fileName), index);
        ownFolderPath.deleteFile(); // only when empty
    }
    ownFolderPath = juce::File();
}

juce::File StagedModelFiles::restage (int index)
{
    const std::lock_guard<std::mutex> lock (usersLock);
    return stageOne (index);
}

const char* StagedModelFiles::fileName (int index)
{
    return documents[index].fileName;
}

juce::MemoryBlock StagedModelFiles::embeddedDocument (int index)
{
    return { documents[index].data, static_cast<size_t> (documents[index].size) };
}

juce::File StagedModelFiles::ownFolder()
{
    const std::lock_guard<std::mutex> lock (usersLock);
    return isOwnFolder (ownFolderPath) ? ownFolderPath : juce::File();
}
