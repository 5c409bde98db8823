#pragma once

#include <juce_core/juce_core.h>

#include <set>
#include <string>
#include <vector>

// A preset folder as found on disk, shaped as its menu: the sub-folders in the order the listing returns
// them, each listed the same way, then the folder's own presets sorted by full path, letter case ignored.
// Reading a folder also removes the leftovers of killed saves from it.
class PresetFolderListing
{
public:
    static PresetFolderListing read (const juce::File& folder, const juce::String& extension);

    // Every preset of the folder and its sub-folders, depth first, as the menu numbers its items.
    juce::Array<juce::File> presetsInMenuOrder() const;

    juce::String name; // the folder's name without extension
    std::vector<PresetFolderListing> subFolders;
    std::vector<juce::File> presets;

private:
    using FoldersEntered = std::set<std::string>;

    static PresetFolderListing readOnce (const juce::File& folder, const juce::String& extension,
                                         FoldersEntered& entered);
    static bool enterOnce (const juce::File& folder, FoldersEntered& entered);
    void appendInMenuOrder (juce::Array<juce::File>& files) const;
};
