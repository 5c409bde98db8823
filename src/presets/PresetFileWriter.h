#pragma once

#include <juce_core/juce_core.h>

// Writes preset files so that a file ends up holding exactly the new content or stays as it was: the
// content goes into a hidden temporary file beside the target (".NAME.rcp.saving", numbered when taken),
// which is synced and then renamed over the target. Every failure on the way (a full disk, a read-only
// folder, a name the file system refuses) is returned, and the temporary file is removed.
//
// A save that is killed leaves its temporary file behind; removeStaleTemporaries clears such leftovers
// when the folder is next listed or saved to.
class PresetFileWriter
{
public:
    // Replaces target's content with content. On failure the result says what went wrong.
    static juce::Result replaceContent (const juce::File& target, const juce::MemoryBlock& content);

    // Removes the leftovers of killed saves of presets with this extension in folder (not in its
    // sub-folders): regular files named as our temporary files, untouched for longer than
    // staleAfterSeconds and not locked by a writer.
    static void removeStaleTemporaries (const juce::File& folder, const juce::String& extension);

    // The temporary file name for a target name and an attempt number (0: unnumbered): never longer in
    // bytes than the longest name that the folder allows, so a target whose name fits gets one too. A
    // name too long is shortened before its extension, which stays.
    static juce::String temporaryName (const juce::String& targetName, int attempt, size_t longestName);

    // Whether a file name is one of our temporary names for a target with this extension: a dot, the
    // name, the extension, an optional number and ".saving".
    static bool isTemporaryName (const juce::String& fileName, const juce::String& extension);

    // How long a temporary file stays untouched before it counts as a leftover. A save writes its few
    // kilobytes in well under a second.
    static constexpr int staleAfterSeconds = 60;
};
