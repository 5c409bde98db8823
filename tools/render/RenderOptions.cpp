/*
 * Turns the renderer's command line into a RenderOptions and supplies the usage text printed on
 * help or after a mistake. parse reads the arguments strictly as option and value pairs and writes
 * each accepted value over the struct's defaults as it goes. At the first bad pair it stops with
 * the reason in error, so fields set before that point stay changed.
 */
#include "RenderOptions.h"

juce::String RenderOptions::usage()
{
    return "usage: hld720_render [--plugin BUNDLE] [--uri LV2_URI] [--param ID=VALUE]... [--in IN.wav]\n"
           "                     [--out OUT.wav] [--sample-rate HZ] [--block SAMPLES] [--channels 1|2]\n"
           "Makes a short plucked-guitar riff, renders it through the plug-in bundle (.vst3 or .lv2) with the\n"
           "given parameter values (plain units: dB, Hz, 0/1 for switches) and writes both clips as WAV.\n"
           "Defaults: the VST3 bundle of this build, demo-in.wav, demo-out.wav, 48000 Hz, 512, stereo.\n";
}

namespace
{
// Checks only the character set, so malformed text such as "1-2" or "e" passes and is left to
// getFloatValue to convert; empty or all-blank text fails.
bool isNumber (const juce::String& text)
{
    return text.trim().containsOnly ("+-.0123456789eE") && text.trim().isNotEmpty();
}
} // namespace

bool RenderOptions::parse (const juce::StringArray& arguments, juce::String& error)
{
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& option = arguments[i];
        // Every option takes a value, so a lone trailing option fails: ["--in"] gives "--in needs
        // a value".
        if (i + 1 >= arguments.size())
        {
            error = option + " needs a value";
            return false;
        }
        // Pre-incrementing consumes the value, so the loop advances two arguments per option.
        const auto value = arguments[++i];

        // Relative paths are resolved against the working directory, and getChildFile keeps
        // absolute ones as given.
        if (option == "--plugin")
            plugin = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (option == "--uri")
            lv2Uri = value;
        else if (option == "--in")
            inputWav = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (option == "--out")
            outputWav = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (option == "--param")
        {
            // Splits at the first '=': "gain=3=4" gives id "gain" and number "3=4", which isNumber
            // rejects because of the second '='.
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto number = value.fromFirstOccurrenceOf ("=", false, false);
            if (id.isEmpty() || ! value.contains ("=") || ! isNumber (number))
            {
                error = "--param wants ID=VALUE with a number, not " + value;
                return false;
            }
            parameters.emplace_back (id, number.getFloatValue());
        }
        else if (option == "--sample-rate" && isNumber (value) && value.getDoubleValue() >= 8000.0)
            sampleRate = value.getDoubleValue();
        else if (option == "--block" && value.containsOnly ("0123456789") && value.getIntValue() > 0)
            blockSize = value.getIntValue();
        else if (option == "--channels" && (value == "1" || value == "2"))
            channels = value.getIntValue();
        else
        {
            // Options whose value fails their guard also land here: "--sample-rate 4000", "--block
            // 0" and "--channels 3" are all reported as an unknown option or bad value.
            error = "unknown option or bad value: " + option + " " + value;
            return false;
        }
    }
    // An empty argument list succeeds and leaves every default in place.
    return true;
}
