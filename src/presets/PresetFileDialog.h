#pragma once

#include <juce_core/juce_core.h>

// Where the preset manager and the preset box get a file from the user. The default shows the native
// dialog modally; tests install their own so that no window is needed.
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

    // The native dialog, shared by every instance.
    static PresetFileDialog& native();
};
