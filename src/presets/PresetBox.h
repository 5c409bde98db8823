#pragma once

#include "ProcessorPresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <set>
#include <string>

// The preset menu: lists the preset folder (sub-folders as sub-menus), loads the chosen preset into the
// processor, and marks the current preset as modified when anything else in the state changes while it
// exists. The "*" of a modified preset shows from the next rebuild of the menu.
class PresetBox : public juce::ComboBox, public juce::ValueTree::Listener
{
public:
    explicit PresetBox (ProcessorPresetManager& manager);
    ~PresetBox() override;

    // Rebuilds the menu from disk and shows the current preset, with "*" when it has been modified.
    void refreshMenu();
    // Fills menu with folder's sub-folders (as sub-menus) and then its own presets.
    void populateMenu (juce::PopupMenu& menu, const juce::File& folder);
    // Binds the two values to the properties of the tree the parameter state holds now.
    void updateValueRefs();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    ProcessorPresetManager& presetManager;
    bool isLoadingPreset = false;
    int nextItemId = 1;
    juce::File presetFolder;
    juce::String presetExtension;
    juce::Value presetModifiedValue;
    juce::Value currentPresetValue;

private:
    // Hosts save and restore the state on threads of their own, and the tree tells its listeners on that
    // thread; the work is handed to the message thread, where the box lives.
    class MessageThreadHandoff : public juce::AsyncUpdater
    {
    public:
        explicit MessageThreadHandoff (PresetBox& b) : box (b) {}
        void handleAsyncUpdate() override { box.runHandedOffWork(); }

    private:
        PresetBox& box;
    };

    void loadSelectedPreset();
    juce::File askForPresetToOpen();
    void markAsModified();
    void rebindIfTreeReplaced();
    void runHandedOffWork();
    bool enterFolderOnce (const juce::File& folder);

    std::atomic<bool> rebindPending { false };
    std::atomic<bool> markPending { false };
    std::set<std::string> foldersEntered;
    MessageThreadHandoff handoff { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
};
