// hld720_editor_snapshot: builds the plug-in's processor and editor in this process and writes the
// editor, drawn offscreen, to a PNG.
//
//   hld720_editor_snapshot --out editor.png [--width 1413] [--height 610] [--meter 0.6] [--param driveKnob=-18 ...]
//
// The height defaults to the width's share of 610, as the window's aspect ratio gives it.
//
// It runs in a temporary home folder of its own (the processor stages its models and presets under the
// Documents folder, the editor writes its settings file), removed when it ends.
#include "processor/GuipluginAudioProcessor.h"
#include "editor/GuipluginAudioProcessorEditor.h"

#include <cstdlib>
#include <iostream>

namespace
{
// The snapshot's command line; a height of 0 means it is derived from the width after parsing.
struct Options
{
    juce::File output;
    int width = GuipluginAudioProcessorEditor::designWidth;
    int height = 0; // from the width
    float meter = 0.0f;
    std::vector<std::pair<juce::String, float>> parameters;
};

const char* const usage = "usage: hld720_editor_snapshot --out FILE.png [--width PIXELS] [--height PIXELS] [--meter LEVEL]"
                          " [--param ID=VALUE]...";

// Numbers are read with getIntValue and getFloatValue, so text that is not a number becomes 0
// instead of an error: "--width abc" gives 0, which then fails the width range. The meter level is
// not range-checked.
bool parse (const juce::StringArray& args, Options& options, juce::String& error)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& name = args[i];
        if (i + 1 >= args.size())
        {
            error = "missing value after " + name;
            return false;
        }
        const auto value = args[++i];
        if (name == "--out")
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (name == "--width")
            options.width = value.getIntValue();
        else if (name == "--height")
            options.height = value.getIntValue();
        else if (name == "--meter")
            options.meter = value.getFloatValue();
        else if (name == "--param" && value.containsChar ('='))
            options.parameters.emplace_back (value.upToFirstOccurrenceOf ("=", false, false),
                                             value.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
        else
        {
            error = "cannot read " + name + " " + value;
            return false;
        }
    }
    // The checks run after the loop, so the last of repeated options counts, and a height error
    // overwrites an earlier error, leaving only one message.
    if (options.output == juce::File())
        error = "no --out file";
    else if (options.width < GuipluginAudioProcessorEditor::minimumWidth || options.width > GuipluginAudioProcessorEditor::designWidth)
        error = "--width must lie within the window's limits";
    // The integer division rounds down: if designWidth is 1413 and designHeight is 610, a width of
    // 1000 gives 610000 / 1413 = 431. A derived height is not checked against the limits.
    if (options.height == 0)
        options.height = GuipluginAudioProcessorEditor::designHeight * options.width / GuipluginAudioProcessorEditor::designWidth;
    else if (options.height < GuipluginAudioProcessorEditor::minimumHeight || options.height > GuipluginAudioProcessorEditor::designHeight)
        error = "--height must lie within the window's limits";
    return error.isEmpty();
}

// Done before JUCE computes any path.
juce::File useTemporaryHome()
{
    // createTempFile names a path that does not exist yet, and createDirectory makes it a folder.
    auto home = juce::File::createTempFile ("hld720-snapshot");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("HLD720_SETTINGS_FOLDER", home.getChildFile ("settings").getFullPathName().toRawUTF8(), 1);
    // With the XDG variables unset, lookups that use them fall back to folders under the new HOME.
    for (const char* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        unsetenv (variable);
    return home;
}

// Values are in the parameter's own units and are mapped to 0..1 by convertTo0to1; the first
// unknown id returns false. Ids are used exactly as typed, without trimming.
bool applyParameters (GuipluginAudioProcessor& processor, const Options& options)
{
    for (const auto& [id, value] : options.parameters)
    {
        auto* parameter = processor.apvts->getParameter (id);
        if (parameter == nullptr)
        {
            std::cerr << "no parameter " << id << "\n";
            return false;
        }
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    return true;
}

bool render (const Options& options)
{
    // The parameters and the meter value are set before the editor is constructed.
    GuipluginAudioProcessor processor;
    if (! applyParameters (processor, options))
        return false;
    processor.meterValue = options.meter;

    auto editor = std::make_unique<GuipluginAudioProcessorEditor> (processor);
    editor->setSize (options.width, options.height);
    // Runs the message loop for 100 ms so that work posted to the message thread is done before
    // drawing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    // At scale 1.0 the image's pixel size matches the editor's size, for example 1000 x 431.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    // The processor is told about the editor before it is destroyed, in the order a host uses.
    processor.editorBeingDeleted (editor.get());
    editor.reset();

    // The old file is deleted first because a FileOutputStream appends to an existing file.
    options.output.deleteFile();
    juce::FileOutputStream stream (options.output);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << options.output.getFullPathName() << "\n";
        return false;
    }
    std::cout << options.output.getFullPathName() << ": " << image.getWidth() << " x " << image.getHeight() << "\n";
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    juce::String error;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    // Arguments are checked before any temporary home exists, so a usage error leaves nothing to
    // clean up.
    if (! parse (args, options, error))
    {
        std::cerr << error << "\n" << usage << "\n";
        return 2;
    }

    // The temporary home must be in place before the initialiser below starts JUCE.
    const auto home = useTemporaryHome();
    bool ok = false;
    {
        // This scope ends JUCE before the folder is removed, and the removal runs whether or not
        // rendering succeeded.
        juce::ScopedJuceInitialiser_GUI juce;
        ok = render (options);
    }
    home.deleteRecursively();
    return ok ? 0 : 1;
}
