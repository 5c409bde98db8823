/*
 * Runs the preset combo box. It rebuilds the menu from the manager's listing, numbering items
 * depth first so that loadSelectedPreset can use the selected index as an index into
 * presetFilePaths. Choosing an item loads that file through setStateInformation; stepping and
 * deleting only change the selection and let the change notification do the loading. It listens to
 * the parameter state tree and marks the preset modified on any other property change, while
 * isLoadingPreset keeps a load's own changes from counting.
 */
#include "presets/PresetBox.h"

#include "model/readRegularFile.h"

namespace
{
// No preset of ours comes near this size; a larger file is not a preset and is not read into memory.
constexpr size_t largestPresetFile = 16 * 1024 * 1024;
} // namespace

PresetBox::PresetBox (ProcessorPresetManager& manager)
    : juce::ComboBox (juce::String()),
      presetManager (manager),
      presetFolder (manager.presetFolder),
      presetExtension (manager.presetExtension)
{
    setTextWhenNothingSelected ("No Preset Selected");
    setTextWhenNoChoicesAvailable ("No Presets In Directory");
    onChange = [this] { loadSelectedPreset(); };
    // The values are bound before the menu is built, because refreshMenu reads them for the shown
    // name and the star.
    updateValueRefs();
    presetManager.apvts.state.addListener (this);
    refreshMenu();
}

PresetBox::~PresetBox()
{
    // Unregisters, so that the state tree makes no further calls to this box once it is gone.
    presetManager.apvts.state.removeListener (this);
}

//==============================================================================
void PresetBox::updateValueRefs()
{
    auto& state = presetManager.apvts.state;
    // The true argument makes each Value follow its property synchronously, so the name and flag
    // are current when refreshMenu reads them.
    currentPresetValue.referTo (state.getPropertyAsValue (presetManager.currentPresetId, nullptr, true));
    presetModifiedValue.referTo (state.getPropertyAsValue (presetManager.presetModifiedId, nullptr, true));
}

void PresetBox::refreshMenu()
{
    clear (juce::sendNotificationAsync);
    populateMenu (*getRootMenu(), presetManager.refreshPresetFiles());
    // Reset only after populating, so that each rebuild numbers its items from 1 again.
    nextItemId = 1;

    // setText selects the item whose text equals the name, which is what getSelectedItemIndex
    // reads next; a name not in the menu leaves nothing selected.
    setText (currentPresetValue.toString(), juce::dontSendNotification);
    if (static_cast<bool> (presetModifiedValue.getValue()))
        setText (getItemText (getSelectedItemIndex()) + "*", juce::dontSendNotification);
}

// Ids follow the order of the manager's list: sub-menus first, depth first, then the folder's own presets.
void PresetBox::populateMenu (juce::PopupMenu& menu, const PresetFolderListing& folder)
{
    for (const auto& subFolder : folder.subFolders)
    {
        juce::PopupMenu subMenu;
        populateMenu (subMenu, subFolder);
        menu.addSubMenu (subFolder.name, subMenu, true);
    }

    for (const auto& file : folder.presets)
        menu.addItem (nextItemId++, file.getFileNameWithoutExtension(), true, false);
}

//==============================================================================
void PresetBox::selectPreviousPreset()
{
    const int selected = getSelectedItemIndex();
    // With nothing selected (-1) this goes to the last item. With no items, getItemId(-1) gives 0,
    // and selecting id 0 clears the box.
    const int previous = selected > 0 ? selected - 1 : getNumItems() - 1;
    setSelectedId (getItemId (previous), juce::sendNotificationAsync);
}

bool PresetBox::selectNextPreset()
{
    const int count = getNumItems();
    if (count == 0)
        return false;
    // From no selection, (-1 + 1) % count picks the first item; from the last item it wraps to 0.
    setSelectedId (getItemId ((getSelectedItemIndex() + 1) % count), juce::sendNotificationAsync);
    return true;
}

void PresetBox::deleteSelectedPreset()
{
    const int index = getSelectedItemIndex();
    const auto& files = presetManager.presetFilePaths;
    if (index < 0 || index >= files.size())
        return;

    const auto file = files[index];
    // A folder listed because its name has the preset extension fails this check and is not
    // deleted.
    if (! file.existsAsFile())
        return;

    file.deleteFile();
    presetModifiedValue = false;
    currentPresetValue = juce::String();
    refreshMenu();
    // The synchronous notification runs loadSelectedPreset at once with index -1, which loads
    // nothing.
    setSelectedItemIndex (-1, juce::sendNotificationSync);
}

//==============================================================================
void PresetBox::loadSelectedPreset()
{
    const bool wasLoading = isLoadingPreset;
    // The previous flag is restored at the end rather than cleared, so a load inside another keeps
    // the outer one's suppression.
    isLoadingPreset = true;

    const int index = getSelectedItemIndex();
    if (index >= 0)
    {
        auto file = presetManager.presetFilePaths[index]; // an empty file beyond the end
        // A file removed since the menu was built, or an index past the list, makes the box ask
        // the user instead. A cancelled dialog gives an empty File, whose read fails and loads
        // nothing.
        if (! file.exists())
            file = askForPresetToOpen();

        // Only a regular file, opened without blocking: a FIFO chosen as a preset would otherwise hold the
        // message thread until something writes to it.
        const auto content = readRegularFile (file.getFullPathName().toRawUTF8(), largestPresetFile);
        if (! content.empty())
        {
            presetManager.audioProcessor.setStateInformation (content.data(), static_cast<int> (content.size()));
            // Rebinds the two values in case the restore left the parameter state holding a
            // different tree.
            updateValueRefs();
        }
    }

    isLoadingPreset = wasLoading;
}

juce::File PresetBox::askForPresetToOpen()
{
    PresetFileDialog::Request request;
    request.title = "Choose preset...";
    request.initialFileOrDirectory = presetManager.presetFolder;
    request.filePattern = "*" + presetManager.presetExtension;
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    return presetManager.fileDialog->choose (request);
}

//==============================================================================
void PresetBox::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Changes to the two preset properties themselves are ignored; otherwise writing the flag
    // would mark the preset again.
    if (isLoadingPreset || property == presetManager.currentPresetId || property == presetManager.presetModifiedId)
        return;
    markAsModified();
}

void PresetBox::valueTreeRedirected (juce::ValueTree&)
{
    updateValueRefs();
}

void PresetBox::markAsModified()
{
    auto& state = presetManager.apvts.state;
    // Writes only when the flag is not yet set, so a run of parameter changes sets it once.
    if (static_cast<bool> (state.getProperty (presetManager.presetModifiedId)))
        return;
    state.getPropertyAsValue (presetManager.presetModifiedId, nullptr) = true;
}
