#pragma once

#include <juce_core/juce_core.h>

// Where the preset manager and the preset box get a file from the user, and where the user is told that a
// preset could not be saved. The default shows the native dialog modally and an alert window; tests
// install their own so that no window is needed.
class PresetFileDialog
{
public:
    struct Request
    {
        juce::String title;
        juce::File initialFileOrDirectory;
        juce::String filePattern;
        int flags = 0; // juce::FileBrowserComponent::FileChooserFlags
    };

    virtual ~PresetFileDialog() = default;

    // Returns once the user has answered: the chosen file, or an empty juce::File when cancelled.
    virtual juce::File choose (const Request& request) = 0;

    // Tells the user why a save failed. Returns at once; call on the message thread.
    virtual void tellSaveFailed (const juce::String& reason) = 0;

    // The native dialog, shared by every instance.
    static PresetFileDialog& native();
};
