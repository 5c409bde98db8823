#include "ProcessorPresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

ProcessorPresetManager::ProcessorPresetManager (juce::AudioProcessor& processor,
                                                juce::AudioProcessorValueTreeState& parameterState, juce::File folder)
    : audioProcessor (processor), apvts (parameterState), presetFolder (std::move (folder))
{
    if (! presetFolder.exists())
        presetFolder.createDirectory();

    apvts.state.setProperty (currentPresetId, "Default", nullptr);
    apvts.state.setProperty (presetModifiedId, false, nullptr);

    const auto defaultPreset = presetFolder.getChildFile ("Default" + presetExtension);
    if (! defaultPreset.existsAsFile())
        savePresetInternal (nullptr, defaultPreset);
}

void ProcessorPresetManager::savePresetInternal (juce::ValueTree::Listener* listenerToExclude, juce::File file)
{
    if (file == juce::File())
    {
        file = askForSaveTarget();
        if (file == juce::File())
            return;
    }

    // Values not yet mirrored into the tree are mirrored now, before the flag is cleared: otherwise the
    // mirroring inside getStateInformation would mark the preset as modified in the file itself.
    flushParameterValues();

    auto& state = apvts.state;
    state.setPropertyExcludingListener (listenerToExclude, currentPresetId, file.getFileNameWithoutExtension(), nullptr);
    state.setPropertyExcludingListener (listenerToExclude, presetModifiedId, false, nullptr);

    juce::MemoryBlock content;
    audioProcessor.getStateInformation (content);

    if (! file.isDirectory())
        replaceFileContent (file, content);
}

juce::File ProcessorPresetManager::askForSaveTarget()
{
    PresetFileDialog::Request request;
    request.title = "Choose output file location...";
    request.initialFileOrDirectory = presetFolder.getNonexistentChildFile ("New Preset", presetExtension, true);
    request.filePattern = "*" + presetExtension;
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::warnAboutOverwriting;
    return fileDialog->choose (request);
}

void ProcessorPresetManager::flushParameterValues()
{
    apvts.copyState(); // mirrors the current values into the tree under the parameter state's lock
}

// The file ends up holding exactly the new content or stays as it was: the content goes into a
// temporary file beside it, which then takes its place in one rename.
void ProcessorPresetManager::replaceFileContent (const juce::File& file, const juce::MemoryBlock& content)
{
    const auto folder = file.getParentDirectory();
    juce::TemporaryFile temporary (file, folder.getNonexistentChildFile ("." + file.getFileName(), ".saving", false));
    {
        juce::FileOutputStream out (temporary.getFile(), 16384);
        if (! out.openedOk())
            return;
        if (! content.isEmpty() && ! out.write (content.getData(), content.getSize()))
            return;
        out.flush();
        if (out.getStatus().failed())
            return;
    }
    temporary.overwriteTargetFileWithTemporary();
}
