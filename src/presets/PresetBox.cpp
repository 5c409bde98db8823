#include "PresetBox.h"

#include "PresetFileWriter.h"
#include "readRegularFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace
{
// Presets are ordered by full path, letters compared in upper case; equal paths keep their listing order.
bool comesBefore (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
}

void insertSorted (std::vector<juce::File>& files, const juce::File& file)
{
    files.insert (std::upper_bound (files.begin(), files.end(), file, comesBefore), file);
}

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
    updateValueRefs();
    presetManager.apvts.state.addListener (this);
    refreshMenu();
}

PresetBox::~PresetBox()
{
    presetManager.apvts.state.removeListener (this);
}

//==============================================================================
void PresetBox::updateValueRefs()
{
    auto& state = presetManager.apvts.state;
    currentPresetValue.referTo (state.getPropertyAsValue (presetManager.currentPresetId, nullptr, true));
    presetModifiedValue.referTo (state.getPropertyAsValue (presetManager.presetModifiedId, nullptr, true));
}

void PresetBox::refreshMenu()
{
    presetManager.presetFilePaths.clear();
    clear (juce::sendNotificationAsync);

    foldersEntered.clear();
    enterFolderOnce (presetFolder);
    populateMenu (*getRootMenu(), presetFolder);
    nextItemId = 1;

    setText (currentPresetValue.toString(), juce::dontSendNotification);
    if (static_cast<bool> (presetModifiedValue.getValue()))
        setText (getItemText (getSelectedItemIndex()) + "*", juce::dontSendNotification);
}

void PresetBox::populateMenu (juce::PopupMenu& menu, const juce::File& folder)
{
    PresetFileWriter::removeStaleTemporaries (folder, presetExtension);

    std::vector<juce::File> presets;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::yes))
    {
        const auto file = entry.getFile();
        if (file.hasFileExtension (presetExtension))
        {
            insertSorted (presets, file);
        }
        else if (entry.isDirectory() && enterFolderOnce (file))
        {
            juce::PopupMenu subMenu;
            populateMenu (subMenu, file);
            menu.addSubMenu (file.getFileNameWithoutExtension(), subMenu, true);
        }
    }

    for (const auto& file : presets)
    {
        menu.addItem (nextItemId++, file.getFileNameWithoutExtension(), true, false);
        presetManager.presetFilePaths.add (file);
    }
}

// A link back to an enclosing folder would make the scan descend without end, and two links to one
// folder would list it twice: each real folder is entered once per rebuild.
bool PresetBox::enterFolderOnce (const juce::File& folder)
{
    std::error_code error;
    const auto real = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
    return foldersEntered.insert (error ? folder.getFullPathName().toStdString() : real.string()).second;
}

//==============================================================================
void PresetBox::loadSelectedPreset()
{
    const bool wasLoading = isLoadingPreset;
    isLoadingPreset = true;

    const int index = getSelectedItemIndex();
    if (index >= 0)
    {
        auto file = presetManager.presetFilePaths[index]; // an empty file beyond the end
        if (! file.exists())
            file = askForPresetToOpen();

        // Only a regular file, opened without blocking: a FIFO chosen as a preset would otherwise hold the
        // message thread until something writes to it.
        const auto content = readRegularFile (file.getFullPathName().toRawUTF8(), largestPresetFile);
        if (! content.empty())
        {
            presetManager.audioProcessor.setStateInformation (content.data(), static_cast<int> (content.size()));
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
    if (static_cast<bool> (state.getProperty (presetManager.presetModifiedId)))
        return;
    state.getPropertyAsValue (presetManager.presetModifiedId, nullptr) = true;
}
