// Measures the shipped voicing as a user hears it: the built VST3 loaded as a host loads it, at 48 kHz,
// with Drive and Output linked (Output = -Drive) in each of the four modes. Prints, for each linked pair,
// the demo riff's level (output RMS - input RMS, riff at -12 dBFS peak), and for 220 Hz sines at -12 and
// -6 dBFS the chain's gain at the fundamental and the THD (harmonics below 20 kHz).
//
//   hld_chain_report [path to HLD-720.vst3]
#include "DemoClip.h"
#include "HostedPlugin.h"
#include "OfflineRender.h"
#include "ParameterAccess.h"
#include "processor/ParameterIDs.h"
#include "SignalLevels.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double pi = 3.14159265358979323846;
// Each value goes to Drive with Output set to its negative, giving the seven columns of every
// table.
const double drives[] = { -36, -30, -24, -18, -12, -6, 0 };

struct Mode
{
    const char* name;
    bool boost, ultra;
};
// Table rows follow this order, and the index m in the printing loop relies on it.
const Mode modes[] = { { "normal", false, false }, { "boost", true, false }, { "ultra", false, true },
                       { "boost+ultra", true, true } };

juce::AudioBuffer<float> sine (double peakDb)
{
    // 1.5 s is 72000 samples; analyse reads only the last 48000, so the first half second lets the
    // chain settle.
    juce::AudioBuffer<float> out (1, static_cast<int> (1.5 * sampleRate));
    for (int i = 0; i < out.getNumSamples(); ++i)
        out.setSample (0, i, static_cast<float> (std::pow (10.0, peakDb / 20.0) * std::sin (2.0 * pi * 220.0 * i / sampleRate)));
    return out;
}

// Over the last second (220 whole cycles): fundamental amplitude and THD in %.
std::pair<double, double> analyse (const juce::AudioBuffer<float>& y)
{
    // One second holds 220 whole cycles of 220 Hz and of every harmonic, so each correlation picks
    // out a single frequency without leakage.
    const int n = static_cast<int> (sampleRate), start = y.getNumSamples() - n;
    auto amplitude = [&] (double f) {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double phase = 2.0 * pi * f * i / sampleRate;
            re += y.getSample (0, start + i) * std::cos (phase);
            im += y.getSample (0, start + i) * std::sin (phase);
        }
        // Over whole cycles a sine of peak A correlates to A * n / 2, so 2 * |sum| / n recovers
        // the peak.
        return 2.0 * std::hypot (re, im) / n;
    };
    const double fundamental = amplitude (220.0);
    double harmonics = 0.0;
    // The harmonics run from k = 2 to 90, since 90 * 220 = 19800 Hz and 91 * 220 = 20020 Hz.
    for (int k = 2; k * 220.0 < 20000.0; ++k)
        harmonics += std::pow (amplitude (k * 220.0), 2.0);
    // THD is the root of the summed harmonic powers over the fundamental's amplitude, in percent.
    return { fundamental, 100.0 * std::sqrt (harmonics) / fundamental };
}

void set (juce::AudioPluginInstance& plugin, const char* id, double value)
{
    // An id the plug-in does not expose leaves the parameter untouched, with no message.
    if (auto* parameter = ParameterAccess::find (plugin, id))
        ParameterAccess::setPlainValue (*parameter, static_cast<float> (value));
}

void printRow (const char* name, const std::vector<double>& values, const char* format)
{
    std::printf ("| %s |", name);
    for (double v : values)
        std::printf (format, v);
    std::printf ("\n");
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File bundle (argc > 1 ? juce::String (argv[1]) : juce::String (HLD_BUILT_VST3_BUNDLE));

    const auto riffSamples = DemoClip::makeRiff (sampleRate);
    juce::AudioBuffer<float> riff (1, static_cast<int> (riffSamples.size()));
    riff.copyFrom (0, 0, riffSamples.data(), riff.getNumSamples());

    std::vector<std::vector<double>> level, gain12, thd12, thd6;
    for (const auto& mode : modes)
    {
        juce::String error;
        // Each mode gets a freshly loaded instance, so no state from the previous mode carries
        // into its measurements.
        auto hosted = HostedPlugin::load (bundle, {}, sampleRate, blockSize, error);
        if (hosted == nullptr)
        {
            std::fprintf (stderr, "cannot load %s: %s\n", bundle.getFullPathName().toRawUTF8(), error.toRawUTF8());
            return 1;
        }
        auto& plugin = hosted->instance();
        OfflineRender::prepare (plugin, sampleRate, blockSize, 1);
        set (plugin, ID::boostButton, mode.boost);
        set (plugin, ID::ultraButton, mode.ultra);
        // One empty row per mode is added here; back() in the drive loop fills this mode's row.
        level.emplace_back();
        gain12.emplace_back();
        thd12.emplace_back();
        thd6.emplace_back();
        for (double drive : drives)
        {
            set (plugin, ID::driveKnob, drive);
            set (plugin, ID::outputKnob, -drive);
            const auto out = OfflineRender::process (plugin, riff, blockSize, 48000).output;
            level.back().push_back (SignalLevels::rmsDb (out) - SignalLevels::rmsDb (riff));
            const auto [fundamental, thd] = analyse (OfflineRender::process (plugin, sine (-12.0), blockSize, 48000).output);
            // The input peak is 10^(-12/20), about 0.251, so an output fundamental of 0.251 reads
            // as 0 dB.
            gain12.back().push_back (20.0 * std::log10 (fundamental / std::pow (10.0, -12.0 / 20.0)));
            thd12.back().push_back (thd);
            thd6.back().push_back (analyse (OfflineRender::process (plugin, sine (-6.0), blockSize, 48000).output).second);
        }
        plugin.releaseResources();
    }

    const char* titles[] = { "demo riff at -12 dBFS peak: output RMS - input RMS (dB)",
                             "220 Hz sine at -12 dBFS: gain at the fundamental (dB)",
                             "220 Hz sine at -12 dBFS: THD (%)", "220 Hz sine at -6 dBFS: THD (%)" };
    const std::vector<std::vector<double>>* tables[] = { &level, &gain12, &thd12, &thd6 };
    for (size_t t = 0; t < 4; ++t)
    {
        std::printf ("\n%s\n\n| Drive/Output |", titles[t]);
        for (double d : drives)
            std::printf (" %.0f/%.0f |", d, d == 0 ? 0.0 : -d);
        std::printf ("\n| --- |");
        for (size_t i = 0; i < std::size (drives); ++i)
            std::printf (" --- |");
        std::printf ("\n");
        for (size_t m = 0; m < std::size (modes); ++m)
            printRow (modes[m].name, (*tables[t])[m], t == 0 || t == 1 ? " %+.1f |" : " %.2f |");
    }
    return 0;
}
