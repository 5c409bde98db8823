#include "presets/PresetFolderListing.h"

#include "presets/PresetFileWriter.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace
{
// Presets are ordered by full path, letters compared in upper case; equal paths keep their listing order.
bool comesBefore (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
}

void insertSorted (std::vector<juce::File>& files, const juce::File& file)
{
    files.insert (std::upper_bound (files.begin(), files.end(), file, comesBefore), file);
}
} // namespace

PresetFolderListing PresetFolderListing::read (const juce::File& folder, const juce::String& extension)
{
    FoldersEntered entered;
    enterOnce (folder, entered);
    return readOnce (folder, extension, entered);
}

PresetFolderListing PresetFolderListing::readOnce (const juce::File& folder, const juce::String& extension,
                                                   FoldersEntered& entered)
{
    PresetFileWriter::removeStaleTemporaries (folder, extension);

    PresetFolderListing listing;
    listing.name = folder.getFileNameWithoutExtension();
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::yes))
    {
        const auto file = entry.getFile();
        // The extension is tested first: a folder named as a preset is listed as one.
        if (file.hasFileExtension (extension))
            insertSorted (listing.presets, file);
        else if (entry.isDirectory() && enterOnce (file, entered))
            listing.subFolders.push_back (readOnce (file, extension, entered));
    }
    return listing;
}

// A link back to an enclosing folder would make the scan descend without end, and two links to one
// folder would list it twice: each real folder is entered once per reading.
bool PresetFolderListing::enterOnce (const juce::File& folder, FoldersEntered& entered)
{
    std::error_code error;
    const auto real = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
    return entered.insert (error ? folder.getFullPathName().toStdString() : real.string()).second;
}

juce::Array<juce::File> PresetFolderListing::presetsInMenuOrder() const
{
    juce::Array<juce::File> files;
    appendInMenuOrder (files);
    return files;
}

void PresetFolderListing::appendInMenuOrder (juce::Array<juce::File>& files) const
{
    for (const auto& subFolder : subFolders)
        subFolder.appendInMenuOrder (files);
    for (const auto& preset : presets)
        files.add (preset);
}
