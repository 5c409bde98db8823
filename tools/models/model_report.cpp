// Measures the shipped model documents through the plug-in's own network (RT_LSTM): error-to-signal
// ratio on the held-out test pairs and on the held-out sustained tones, DC on silence, the output's bound
// at +12 dBFS, the small-signal gain against the one the processor's gain table wants, and how hard each
// network distorts a -20 dBFS sine.
//
//   hld_model_report <models dir> <pairs dir>

#include "processor/GainTargets.h"
#include "model/RT_LSTM.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// In index order, as the processor's gain table lists the modes.
struct ModelInfo
{
    const char* name;
    double rate;
};

const std::array<ModelInfo, GainTargets::numModes> models { {
    { "HL1", 44100.0 },
    { "HL2", 44100.0 },
    { "HL1_ultra", 176400.0 },
    { "HL2_ultra", 176400.0 },
} };

// The small-signal gain that gives unity on the linked knobs: -(input + output offset).
double unityGainDb (size_t index)
{
    const auto& offsets = GainTargets::modeOffsets[index];
    return -(static_cast<double> (offsets.inputDb) + static_cast<double> (offsets.outputDb));
}

std::vector<float> readFloats (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    std::vector<float> out;
    float value;
    while (file.read (reinterpret_cast<char*> (&value), sizeof value))
        out.push_back (value);
    return out;
}

std::vector<float> run (RT_LSTM& net, const std::vector<float>& in)
{
    net.reset();
    std::vector<float> out (in.size());
    for (size_t i = 0; i < in.size(); i += 512)
    {
        const int n = static_cast<int> (std::min<size_t> (512, in.size() - i));
        net.process (in.data() + i, out.data() + i, n);
    }
    return out;
}

double esr (const std::vector<float>& out, const std::vector<float>& target)
{
    double err = 0.0, energy = 0.0;
    for (size_t i = 0; i < target.size(); ++i)
    {
        const double d = static_cast<double> (out[i]) - target[i];
        err += d * d;
        energy += static_cast<double> (target[i]) * target[i];
    }
    return err / energy;
}

std::vector<float> sine (double rate, double freq, double peak, double seconds)
{
    std::vector<float> out (static_cast<size_t> (rate * seconds));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float> (peak * std::sin (2.0 * pi * freq * static_cast<double> (i) / rate));
    return out;
}

// Harmonic distortion (harmonics 2..20 against the fundamental) and the even harmonics' share, over the
// last second of a 441 Hz sine, where every harmonic falls on a DFT bin.
std::pair<double, double> distortion (const std::vector<float>& y, double rate)
{
    const size_t n = static_cast<size_t> (rate);
    const size_t start = y.size() - n;
    std::vector<double> power (21, 0.0);
    for (int k = 1; k <= 20; ++k)
    {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double phase = 2.0 * pi * 441.0 * k * static_cast<double> (i) / rate;
            re += y[start + i] * std::cos (phase);
            im += y[start + i] * std::sin (phase);
        }
        power[static_cast<size_t> (k)] = re * re + im * im;
    }
    double harmonics = 0.0, even = 0.0;
    for (size_t k = 2; k <= 20; ++k)
    {
        harmonics += power[k];
        if (k % 2 == 0)
            even += power[k];
    }
    return { 100.0 * std::sqrt (harmonics / power[1]), 100.0 * std::sqrt (even / power[1]) };
}

// Gain at a frequency for a sine at -60 dBFS, over the last second (whole cycles at both rates).
double smallSignalDb (RT_LSTM& net, double rate, double freq)
{
    const std::vector<float> y = run (net, sine (rate, freq, 1e-3, 1.5));
    const size_t n = static_cast<size_t> (rate), start = y.size() - n;
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double phase = 2.0 * pi * freq * static_cast<double> (i) / rate;
        re += y[start + i] * std::cos (phase);
        im += y[start + i] * std::sin (phase);
    }
    return 20.0 * std::log10 (2.0 * std::hypot (re, im) / static_cast<double> (n) / 1e-3);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: hld_model_report <models dir> <pairs dir>\n");
        return 2;
    }
    const std::string modelsDir = argv[1], pairsDir = argv[2];

    static RT_LSTM nets[4];
    std::printf ("%-10s %6s %9s %10s %9s %9s %7s %7s %7s %7s %7s\n", "model", "input", "test ESR", "sustained",
                 "DC(0)", "max@+12", "THD %", "even %", "110 Hz", "220 Hz", "1 kHz");
    for (size_t m = 0; m < models.size(); ++m)
    {
        const ModelInfo& info = models[m];
        RT_LSTM& net = nets[m];
        net.load_json ((modelsDir + "/" + info.name + ".json").c_str());

        const std::string pair = pairsDir + "/" + info.name + "/";
        const std::vector<float> in = readFloats (pair + "test_in.f32"), target = readFloats (pair + "test_out.f32");
        const double testEsr = esr (run (net, in), target);
        const double sustainedEsr = esr (run (net, readFloats (pair + "sustained_in.f32")),
                                         readFloats (pair + "sustained_out.f32"));

        const std::vector<float> silence (static_cast<size_t> (info.rate), 0.0f);
        const std::vector<float> quiet = run (net, silence);
        double dc = 0.0;
        for (size_t i = quiet.size() / 2; i < quiet.size(); ++i)
            dc += std::fabs (quiet[i]);
        dc /= static_cast<double> (quiet.size() - quiet.size() / 2);

        double loudest = 0.0;
        std::vector<float> hot (in);
        double inPeak = 0.0;
        for (float v : in)
            inPeak = std::fmax (inPeak, std::fabs (v));
        for (float& v : hot)
            v = static_cast<float> (v * 3.98 / inPeak);
        for (const auto& signal : { hot, sine (info.rate, 441.0, 3.98, 1.0) })
            for (float v : run (net, signal))
                loudest = std::isfinite (v) ? std::fmax (loudest, std::fabs (v)) : INFINITY;

        const auto [thd, even] = distortion (run (net, sine (info.rate, 441.0, 0.1, 1.5)), info.rate);
        std::printf ("%-10s %6d %8.3f%% %9.3f%% %9.2e %9.3f %7.1f %7.1f", info.name, net.input_size, 100.0 * testEsr,
                     100.0 * sustainedEsr, dc, loudest, thd, even);
        for (double f : { 110.0, 220.0, 1000.0 })
            std::printf (" %+7.2f", smallSignalDb (net, info.rate, f) - unityGainDb (m));
        std::printf ("\n");
    }
    std::printf ("(110 Hz, 220 Hz, 1 kHz: small-signal gain minus the gain that gives unity on the linked knobs, dB)\n");
    return 0;
}
