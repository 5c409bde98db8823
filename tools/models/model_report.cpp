// Measures the shipped model documents through the plug-in's own network (RT_LSTM): error-to-signal
// ratio on the held-out test pairs, DC on silence, the output's bound at +12 dBFS, how hard each family
// clips, and the level table that the processor's gain offsets rely on.
//
//   hld_model_report <models dir> <pairs dir> <level probe .f32>

#include "KaiserResampler.h"
#include "RT_LSTM.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double baseRate = 44100.0;

struct ModelInfo
{
    const char* name;
    double rate;
    double extraInputDb; // the processor's Ultra input offset
    double wantedDb;     // wanted level relative to HL1 at the same knob settings
};

const std::array<ModelInfo, 4> models { {
    { "HL1", 44100.0, 0.0, 0.0 },
    { "HL2", 44100.0, 0.0, 6.5 },
    { "HL1_ultra", 176400.0, 2.0, -6.3 },
    { "HL2_ultra", 176400.0, 4.0, -3.0 },
} };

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

// RMS in dB after a 20 Hz first-order DC blocker, skipping the first half second.
double levelDb (const std::vector<double>& y)
{
    const double k = std::tan (pi * 20.0 / baseRate);
    const double a = (1.0 - k) / (1.0 + k), g = 1.0 / (1.0 + k);
    double lastIn = 0.0, lastOut = 0.0, sum = 0.0;
    size_t count = 0;
    for (size_t i = 0; i < y.size(); ++i)
    {
        lastOut = g * (y[i] - lastIn) + a * lastOut;
        lastIn = y[i];
        if (i >= static_cast<size_t> (baseRate / 2))
        {
            sum += lastOut * lastOut;
            ++count;
        }
    }
    return 10.0 * std::log10 (sum / static_cast<double> (count));
}

// The model's output level for the probe at a given network-input peak; Ultra models run on the 4x
// up-sampled probe and their output returns to 44.1 kHz, as in the processor.
double modelLevel (RT_LSTM& net, const ModelInfo& info, const std::vector<float>& probe, double peakDb)
{
    const double gain = std::pow (10.0, (peakDb + info.extraInputDb) / 20.0);
    std::vector<double> x (probe.size());
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = probe[i] * gain;
    const int factor = static_cast<int> (info.rate / baseRate);
    const KaiserResampler resampler (factor > 1 ? factor : 1);
    const std::vector<double> in = factor > 1 ? resampler.up (x) : x;
    const std::vector<float> out = run (net, std::vector<float> (in.begin(), in.end()));
    const std::vector<double> wide (out.begin(), out.end());
    return levelDb (factor > 1 ? resampler.down (wide) : wide);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: hld_model_report <models dir> <pairs dir> <level probe .f32>\n");
        return 2;
    }
    const std::string modelsDir = argv[1], pairsDir = argv[2];
    const std::vector<float> probe = readFloats (argv[3]);

    static RT_LSTM nets[4];
    std::printf ("%-10s %6s %10s %9s %9s %8s %8s\n", "model", "input", "test ESR", "DC(0)", "max@+12", "THD %", "even %");
    for (size_t m = 0; m < models.size(); ++m)
    {
        const ModelInfo& info = models[m];
        RT_LSTM& net = nets[m];
        net.load_json ((modelsDir + "/" + info.name + ".json").c_str());

        const std::string pair = pairsDir + "/" + info.name + "/test_";
        const std::vector<float> in = readFloats (pair + "in.f32"), target = readFloats (pair + "out.f32");
        const double testEsr = esr (run (net, in), target);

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
        std::printf ("%-10s %6d %9.3f%% %9.2e %9.3f %8.1f %8.1f\n", info.name, net.input_size, 100.0 * testEsr,
                     dc, loudest, thd, even);
    }

    std::printf ("\nlevel (dB RMS) against HL1 at the same knob settings; input peaks in dBFS\n%-16s", "peak");
    const std::vector<double> peaks { -24, -21, -18, -15, -12, -9, -6, -3, 0 };
    for (double p : peaks)
        std::printf ("%7.0f", p);
    std::printf ("%12s\n", "worst err");
    std::vector<double> reference;
    for (double p : peaks)
        reference.push_back (modelLevel (nets[0], models[0], probe, p));
    std::printf ("%-16s", "HL1 level");
    for (double l : reference)
        std::printf ("%7.1f", l);
    std::printf ("\n");
    for (size_t m = 1; m < models.size(); ++m)
    {
        char label[40];
        std::snprintf (label, sizeof label, "%s %+.1f", models[m].name, models[m].wantedDb);
        std::printf ("%-16s", label);
        double worst = 0.0;
        for (size_t i = 0; i < peaks.size(); ++i)
        {
            const double diff = modelLevel (nets[m], models[m], probe, peaks[i]) - reference[i];
            worst = std::fmax (worst, std::fabs (diff - models[m].wantedDb));
            std::printf ("%7.1f", diff);
        }
        std::printf ("%11.2f\n", worst);
    }
    return 0;
}
