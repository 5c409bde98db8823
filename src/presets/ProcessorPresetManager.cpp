/*
 * Keeps the preset folder and the two preset properties of the parameter tree, and writes the
 * processor's saved state into preset files. Construction creates the folder when it is missing,
 * names the state Default with a cleared flag, and writes Default.rcp if that file is absent. A
 * save mirrors the parameter values into the tree, sets the file's name and a cleared flag, takes
 * the processor's state bytes and hands them to PresetFileWriter. A failed write puts both
 * properties back.
 */
#include "presets/ProcessorPresetManager.h"

#include "presets/PresetFileWriter.h"

#include <juce_gui_basics/juce_gui_basics.h>

ProcessorPresetManager::ProcessorPresetManager (juce::AudioProcessor& processor,
                                                juce::AudioProcessorValueTreeState& parameterState, juce::File folder)
    : audioProcessor (processor), apvts (parameterState), presetFolder (std::move (folder))
{
    if (! presetFolder.exists())
        presetFolder.createDirectory();

    // Both properties are present from the start, so the first save finds earlier values to put
    // back rather than removing them.
    apvts.state.setProperty (currentPresetId, "Default", nullptr);
    apvts.state.setProperty (presetModifiedId, false, nullptr);

    const auto defaultPreset = presetFolder.getChildFile ("Default" + presetExtension);
    // A null listener to exclude means every listener of the tree hears the two property changes.
    if (! defaultPreset.existsAsFile())
        savePresetInternal (nullptr, defaultPreset);
}

juce::Result ProcessorPresetManager::savePresetInternal (juce::ValueTree::Listener* listenerToExclude, juce::File file)
{
    if (file == juce::File())
    {
        file = askForSaveTarget();
        // A cancelled dialog returns before anything in the tree is touched, so the name and the
        // flag stay as they were.
        if (file == juce::File())
            return juce::Result::ok();
    }

    // Values not yet mirrored into the tree are mirrored now, before the flag is cleared: otherwise the
    // mirroring inside getStateInformation would mark the preset as modified in the file itself.
    flushParameterValues();

    // The file carries its own name and a cleared flag; the state keeps them only once the file is written.
    const auto previousName = propertyIfPresent (currentPresetId);
    // An absent property is held as nullopt, which putBack turns into a removal rather than a void
    // value.
    const auto previousFlag = propertyIfPresent (presetModifiedId);
    auto& state = apvts.state;
    state.setPropertyExcludingListener (listenerToExclude, currentPresetId, file.getFileNameWithoutExtension(), nullptr);
    state.setPropertyExcludingListener (listenerToExclude, presetModifiedId, false, nullptr);

    juce::MemoryBlock content;
    audioProcessor.getStateInformation (content);

    PresetFileWriter::removeStaleTemporaries (file.getParentDirectory(), presetExtension);
    const auto written = PresetFileWriter::replaceContent (file, content);
    if (written.failed())
    {
        putBack (listenerToExclude, currentPresetId, previousName);
        putBack (listenerToExclude, presetModifiedId, previousFlag);
    }
    return written;
}

PresetFolderListing ProcessorPresetManager::refreshPresetFiles()
{
    auto listing = PresetFolderListing::read (presetFolder, presetExtension);
    // The cached list is replaced on every call, so files added or removed on disk show only after
    // the next refresh.
    presetFilePaths = listing.presetsInMenuOrder();
    return listing;
}

juce::File ProcessorPresetManager::askForSaveTarget()
{
    PresetFileDialog::Request request;
    request.title = "Choose output file location...";
    // Proposes New Preset.rcp in the preset folder, or a bracketed numbered name such as New
    // Preset (2).rcp when that file exists.
    request.initialFileOrDirectory = presetFolder.getNonexistentChildFile ("New Preset", presetExtension, true);
    request.filePattern = "*" + presetExtension;
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::warnAboutOverwriting;
    return fileDialog->choose (request);
}

void ProcessorPresetManager::flushParameterValues()
{
    // The returned copy is discarded; only the mirroring it does on the way is wanted.
    apvts.copyState(); // mirrors the current values into the tree under the parameter state's lock
}

std::optional<juce::var> ProcessorPresetManager::propertyIfPresent (const juce::Identifier& id) const
{
    if (! apvts.state.hasProperty (id))
        return std::nullopt;
    return apvts.state.getProperty (id);
}

void ProcessorPresetManager::putBack (juce::ValueTree::Listener* listenerToExclude, const juce::Identifier& id,
                                      const std::optional<juce::var>& value)
{
    if (value.has_value())
        apvts.state.setPropertyExcludingListener (listenerToExclude, id, *value, nullptr);
    else
        apvts.state.removeProperty (id, nullptr);
}
