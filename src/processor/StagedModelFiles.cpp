#include "StagedModelFiles.h"

#include "BinaryData.h"

#include <iostream>
#include <mutex>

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

std::mutex usersLock;
int liveUsers = 0;

juce::File stagedFile (int index)
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (documents[index].fileName);
}

// Writes beside the target and moves into place, so the file ends up holding exactly the document
// whatever was there before, and a reader never sees half a file.
bool writeDocument (int index)
{
    const auto target = stagedFile (index);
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
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

std::vector<juce::File> StagedModelFiles::stage()
{
    const std::lock_guard<std::mutex> lock (usersLock);
    ++liveUsers;

    std::vector<juce::File> files;
    for (int index = 0; index < numModels; ++index)
    {
        writeDocument (index);
        files.push_back (stagedFile (index));
    }
    return files;
}

void StagedModelFiles::release (const std::vector<juce::File>& files)
{
    const std::lock_guard<std::mutex> lock (usersLock);
    if (--liveUsers > 0)
        return;

    for (const auto& file : files)
    {
        if (! file.existsAsFile())
            continue;
        const bool deleted = file.deleteFile();
        std::cerr << (deleted ? "Deleted file: " : "Failed to delete file: ") << file.getFullPathName() << std::endl;
    }
}

bool StagedModelFiles::restage (int index)
{
    const std::lock_guard<std::mutex> lock (usersLock);
    stagedFile (index).getParentDirectory().createDirectory();
    return writeDocument (index);
}

const char* StagedModelFiles::fileName (int index)
{
    return documents[index].fileName;
}

juce::MemoryBlock StagedModelFiles::embeddedDocument (int index)
{
    return { documents[index].data, static_cast<size_t> (documents[index].size) };
}
