#pragma once

#include "presets/PresetFileDialog.h"
#include "presets/PresetFolderListing.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// The processor's keeper of presets: where preset files live and which of them the menu lists, the two
// state properties that name the current preset and say whether it has changed, and the writing of the
// state into a preset file. A preset file holds exactly the bytes of the processor's saved state.
class ProcessorPresetManager
{
public:
    ProcessorPresetManager (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameterState,
                            juce::File folder);
    ~ProcessorPresetManager() = default;

    // Sets the two preset properties (without telling listenerToExclude) and writes the state to file.
    // With an empty file the user chooses one in the save dialog; a cancelled dialog changes nothing.
    // Returns once the dialog has closed and the file is written. A write that fails (a full disk, a
    // read-only folder, a name the file system refuses) puts both properties back as they were and
    // returns what went wrong; telling the user is the caller's part.
    juce::Result savePresetInternal (juce::ValueTree::Listener* listenerToExclude, juce::File file);

    // Reads the preset folder from disk, keeps its presets in menu order in presetFilePaths and returns
    // the listing for the menu. Message thread only.
    PresetFolderListing refreshPresetFiles();

    juce::AudioProcessor& audioProcessor;
    juce::AudioProcessorValueTreeState& apvts;
    juce::Identifier presetModifiedId { "Preset_Has_Been_Modified" };
    juce::Identifier currentPresetId { "Current_Selected_Preset" };
    // The preset files in menu order, as the last refreshPresetFiles found them; read by the preset box.
    juce::Array<juce::File> presetFilePaths;
    juce::File presetFolder;
    juce::String presetExtension { ".rcp" };

    // Answers the save dialog here and the open dialog of the preset box. Must outlive its use.
    PresetFileDialog* fileDialog = &PresetFileDialog::native();

private:
    juce::File askForSaveTarget();
    void flushParameterValues();
    std::optional<juce::var> propertyIfPresent (const juce::Identifier& id) const;
    void putBack (juce::ValueTree::Listener* listenerToExclude, const juce::Identifier& id,
                  const std::optional<juce::var>& value);

    JUCE_DECLARE_NON_COPYABLE (ProcessorPresetManager)
};
