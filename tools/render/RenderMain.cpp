// hld720_render: renders a plucked-guitar demo riff through the built (or an installed) plug-in.
#include "DemoClip.h"
#include "HostedPlugin.h"
#include "OfflineRender.h"
#include "ParameterAccess.h"
#include "RenderOptions.h"
#include "SignalLevels.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
// Enough silence for the first fade, the start from silence and the 0.5 s gain ramps to settle.
constexpr double prerollSeconds = 1.0;

// Copies the one mono riff into each of options.channels channels, so a stereo render gets
// identical left and right; the length is the riff's sample count, which scales with the rate.
juce::AudioBuffer<float> makeInput (const RenderOptions& options)
{
    const auto riff = DemoClip::makeRiff (options.sampleRate);
    juce::AudioBuffer<float> input (options.channels, static_cast<int> (riff.size()));
    for (int channel = 0; channel < options.channels; ++channel)
        input.copyFrom (channel, 0, riff.data(), static_cast<int> (riff.size()));
    return input;
}

// Returns false if the stream does not open, no writer can be made, or the write itself fails.
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile(); // a FileOutputStream would append to an old file
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    // 32-bit float keeps any level above full scale that the settings produce.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), 32, {}, 0));
    if (writer == nullptr)
        return false;
    // The stream is released only after the null check, so on that failure path the unique_ptr
    // still deletes it.
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Sets the values in the order given and prints the plug-in's own text for the value it kept
// beside the number asked, so clamping or snapping shows up. The first unknown id returns false
// and leaves earlier values already set.
bool applyParameters (juce::AudioPluginInstance& plugin, const RenderOptions& options)
{
    for (const auto& [id, value] : options.parameters)
    {
        auto* parameter = ParameterAccess::find (plugin, id);
        if (parameter == nullptr)
        {
            std::cerr << "no parameter " << id << " in " << plugin.getName() << "\n";
            return false;
        }
        ParameterAccess::setPlainValue (*parameter, value);
        std::cout << "  " << id << " = " << parameter->getText (parameter->getValue(), 64) << " (asked "
                  << value << ")\n";
    }
    return true;
}

void printLevels (const char* what, const juce::AudioBuffer<float>& audio)
{
    std::cout << what << ": peak " << juce::String (SignalLevels::peakDb (audio), 1) << " dBFS, RMS "
              << juce::String (SignalLevels::rmsDb (audio), 1) << " dBFS\n";
}

// Steps run as load, prepare, set parameters, render, check, write, and the first failure returns
// 1 with a message on stderr.
int run (const RenderOptions& options)
{
    juce::String error;
    auto hosted = HostedPlugin::load (options.plugin, options.lv2Uri, options.sampleRate, options.blockSize, error);
    if (hosted == nullptr)
    {
        std::cerr << "cannot load " << options.plugin.getFullPathName() << ": " << error << "\n";
        return 1;
    }
    auto& plugin = hosted->instance();
    std::cout << "plug-in: " << plugin.getName() << " (" << hosted->description().pluginFormatName << ") from "
              << options.plugin.getFullPathName() << "\n";

    if (! OfflineRender::prepare (plugin, options.sampleRate, options.blockSize, options.channels))
    {
        std::cerr << "the plug-in refuses " << options.channels << " channel(s) in and out\n";
        return 1;
    }
    if (! applyParameters (plugin, options))
        return 1;

    const auto input = makeInput (options);
    // 1.0 s of preroll at 48000 Hz is 48000 samples of silence fed before the riff.
    const auto preroll = static_cast<int> (prerollSeconds * options.sampleRate);
    const auto result = OfflineRender::process (plugin, input, options.blockSize, preroll);
    plugin.releaseResources();

    std::cout << "rendered " << juce::String (input.getNumSamples() / options.sampleRate, 2) << " s at "
              << options.sampleRate << " Hz in blocks of " << options.blockSize << " after "
              << result.prerollSamples << " samples of silence (the first fade and gain ramps); latency "
              << result.latencySamples << " samples, taken out\n";
    printLevels ("in ", input);
    printLevels ("out", result.output);

    // Non-finite output returns 1 before either file is written.
    if (! SignalLevels::allFinite (result.output))
    {
        std::cerr << "the output holds samples that are not finite\n";
        return 1;
    }
    // The input file is written first; if that fails, the || skips the output, and the message
    // names both files.
    if (! writeWav (options.inputWav, input, options.sampleRate)
        || ! writeWav (options.outputWav, result.output, options.sampleRate))
    {
        std::cerr << "cannot write " << options.inputWav.getFullPathName() << " or "
                  << options.outputWav.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "wrote " << options.inputWav.getFullPathName() << " and " << options.outputWav.getFullPathName()
              << "\n";
    return 0;
}
} // namespace

// Exit codes are 0 for help or success, 2 for bad arguments and 1 for a failure inside run.
int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    // Any argument equal to -h counts, even one given as a value: "--uri -h" prints the usage.
    if (arguments.contains ("--help") || arguments.contains ("-h"))
    {
        std::cout << RenderOptions::usage();
        return 0;
    }

    RenderOptions options;
    // These defaults are set before parse so that --plugin and --uri replace them.
    options.plugin = juce::File (HLD_BUILT_VST3_BUNDLE);
    options.lv2Uri = HLD_LV2_URI;
    juce::String error;
    if (! options.parse (arguments, error))
    {
        std::cerr << error << "\n" << RenderOptions::usage();
        return 2;
    }

    // Created only after parsing, so help and argument errors return without starting JUCE; it
    // lives until run returns.
    const juce::ScopedJuceInitialiser_GUI juce; // the message thread that hosting needs
    return run (options);
}
