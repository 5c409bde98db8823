/*
 * Supplies the default PresetFileDialog: a modal native file chooser and an asynchronous warning
 * alert. native() hands out one instance for the whole program.
 */
#include "presets/PresetFileDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class NativeFileDialog final : public PresetFileDialog
{
public:
    juce::File choose (const Request& request) override
    {
        // Uses the operating system's native dialog, with no parent component.
        juce::FileChooser chooser (request.title, request.initialFileOrDirectory, request.filePattern,
                                   true, false, nullptr);
        if (chooser.showDialog (request.flags, nullptr))
            return chooser.getResult();
        // showDialog returns false when the user cancels, and the empty File reports that.
        return {};
    }

    void tellSaveFailed (const juce::String& reason) override
    {
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle ("Preset not saved")
                                          .withMessage (reason)
                                          .withButton ("OK"),
                                      nullptr);
    }
};
} // namespace

PresetFileDialog& PresetFileDialog::native()
{
    // Built on the first call, with the thread-safe start-up of any function-local static, and
    // kept until the program ends.
    static NativeFileDialog dialog;
    return dialog;
}
