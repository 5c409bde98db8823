#pragma once

// Shared pieces of the preset tests: a file dialog answered by the test, the preset folder of the test's
// own Documents folder, file helpers and a listener that records what the state tree tells it.

#include "../plugin/PluginTestSupport.h"
#include "presets/PresetBox.h"
#include "presets/PresetFileDialog.h"

#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

namespace preset_test
{
// Answers each dialog with the next queued answer (an empty file is a cancel) and keeps the requests and
// the failures the user would be told of.
class ScriptedFileDialog : public PresetFileDialog
{
public:
    void tellSaveFailed (const juce::String& reason) override { failuresTold.push_back (reason); }

    juce::File choose (const Request& request) override
    {
        requests.push_back (request);
        if (answers.empty())
            return {};
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<juce::File> answers;
    std::vector<Request> requests;
    std::vector<juce::String> failuresTold;
};

inline juce::File presetFolder()
{
    return plugin_test::documentsFolder().getChildFile ("Quillmark/Presets/HLD-720");
}

// Reads until the end of what was opened (the framework's own loader stops at the length the path
// has now, which another writer may have changed meanwhile).
inline juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
    char buffer[4096];
    while (in.read (buffer, sizeof (buffer)) || in.gcount() > 0)
        bytes.append (buffer, static_cast<size_t> (in.gcount()));
    return bytes;
}

inline juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline juce::ValueTree treeOf (const juce::MemoryBlock& bytes)
{
    juce::MemoryInputStream stream (bytes, false);
    return juce::ValueTree::readFromStream (stream);
}

inline juce::String currentPreset (GuipluginAudioProcessor& p)
{
    return p.apvts->state.getProperty ("Current_Selected_Preset").toString();
}

inline bool presetModified (GuipluginAudioProcessor& p)
{
    return p.apvts->state.getProperty ("Preset_Has_Been_Modified");
}

// Writes a preset file holding the given bytes (none: an empty file), making the folders on its way.
inline juce::File writePreset (const juce::File& file, const juce::MemoryBlock& state)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    file.create();
    file.appendData (state.getData(), state.getSize());
    return file;
}

// Records the property changes and replacements the state tree reports, with the thread they came on.
class TreeProbe : public juce::ValueTree::Listener
{
public:
    explicit TreeProbe (juce::ValueTree& treeToWatch) : tree (treeToWatch) { tree.addListener (this); }
    ~TreeProbe() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        changes.push_back (property.toString());
        if (! juce::MessageManager::existsAndIsCurrentThread())
            offMessageThread.push_back (property.toString());
    }

    void valueTreeRedirected (juce::ValueTree&) override { ++replacements; }

    std::vector<juce::String> changesOf (const juce::String& property) const
    {
        std::vector<juce::String> found;
        for (const auto& c : changes)
            if (c == property)
                found.push_back (c);
        return found;
    }

    juce::ValueTree& tree;
    std::mutex mutex;
    std::vector<juce::String> changes;
    std::vector<juce::String> offMessageThread;
    std::atomic<int> replacements { 0 };
};

class PresetFixture : public testing::Test
{
protected:
    void SetUp() override { plugin_test::clearDocuments(); }
};
} // namespace preset_test
