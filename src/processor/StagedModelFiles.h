#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The four embedded model documents, staged as files because the network loads models only from files.
// Index = boost + 2 * ultra.
//
// A document goes into the user's Documents folder. Where that cannot be done (no usable folder, or a
// file of that name that does not hold exactly the document, which may be the user's own), it goes into
// a folder of this process's own below the temporary folder, made owner-only. A file of that name that
// holds exactly the document is used as it is. Nothing else is ever overwritten or removed.
//
// Every instance in a process shares the staged files; they are removed when the last live instance of
// the process releases them, and only when they still hold exactly their document.
class StagedModelFiles
{
public:
    static constexpr int numModels = 4;

    // Stages the four documents and counts one more user of them. Returns the four files in index order:
    // where each was staged, or its place in Documents when it could be staged nowhere.
    static std::vector<juce::File> stage();

    // Counts one user less; the last one removes the files this process staged, reporting each on the
    // standard error stream, and its own folder.
    static void release();

    // Stages one document again after a load from its file failed (the file was removed, damaged or
    // replaced). Returns the file to load from, or no file when the document could be staged nowhere.
    static juce::File restage (int index);

    static const char* fileName (int index);
    static juce::MemoryBlock embeddedDocument (int index);

    // The folder of this process's own, while it exists; no file otherwise.
    static juce::File ownFolder();
};
