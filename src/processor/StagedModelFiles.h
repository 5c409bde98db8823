#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The four embedded model documents, staged as files in the user's Documents folder because the network
// loads models only from files. Index = boost + 2 * ultra.
//
// Every instance in a process shares the same four files: each staging replaces a file whole (written
// beside it, then moved into place), and the files are removed only when the last live instance of the
// process releases them.
class StagedModelFiles
{
public:
    static constexpr int numModels = 4;

    // Writes the four documents (where the Documents folder allows) and counts one more user of them.
    // Returns the four files in index order, written or not.
    static std::vector<juce::File> stage();

    // Counts one user less; the last one removes the files, reporting each on the standard error stream.
    static void release (const std::vector<juce::File>& files);

    // Writes one document again, e.g. after another process removed it. Returns true when it was written.
    static bool restage (int index);

    static const char* fileName (int index);
    static juce::MemoryBlock embeddedDocument (int index);
};
