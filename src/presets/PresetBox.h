#pragma once

#include "presets/PresetFolderListing.h"
#include "presets/ProcessorPresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The preset menu: lists the preset folder (sub-folders as sub-menus), loads the chosen preset into the
// processor, steps through the presets and deletes the selected one for the editor's buttons, and marks
// the current preset as modified when anything else in the state changes while it exists. The "*" of a
// modified preset shows from the next rebuild of the menu. Lives on the message thread, and so do the
// state tree's changes it hears of: the processor hands restores made on other threads over to the
// message thread, and takes states without touching the tree.
class PresetBox : public juce::ComboBox, public juce::ValueTree::Listener
{
public:
    explicit PresetBox (ProcessorPresetManager& manager);
    ~PresetBox() override;

    // Rebuilds the menu from disk and shows the current preset, with "*" when it has been modified.
    void refreshMenu();
    // Fills menu with folder's sub-folders (as sub-menus) and then its own presets.
    void populateMenu (juce::PopupMenu& menu, const PresetFolderListing& folder);
    // Binds the two values to the properties of the tree the parameter state holds now.
    void updateValueRefs();

    // Select the neighbouring item, wrapping at the ends (from no selection: the first, or the last); the
    // preset loads when the notification arrives. Previous with no items clears the shown name. Next with
    // no items does nothing and returns false.
    void selectPreviousPreset();
    bool selectNextPreset();
    // Deletes the selected preset's file, clears the current preset's name and flag and rebuilds the
    // menu, loading nothing. Does nothing unless the selection names an existing plain file.
    void deleteSelectedPreset();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    ProcessorPresetManager& presetManager;
    bool isLoadingPreset = false;
    int nextItemId = 1;
    // Copies of the manager's, taken at construction; the manager lists the folder for the menu.
    juce::File presetFolder;
    juce::String presetExtension;
    juce::Value presetModifiedValue;
    juce::Value currentPresetValue;

private:
    void loadSelectedPreset();
    juce::File askForPresetToOpen();
    void markAsModified();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
};
