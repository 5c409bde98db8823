// Renders a reference drive over a mono float32 file:
//   out = dryGain * in + wetGain * branch(inputScale * in),
// where the branch runs at 705.6 kHz between a Kaiser up-sampler and down-sampler.
//
//   hld_render_circuit HL1|HL2 <rate 44100|176400> <inputScale> <wetGain> <dryGain> <in.f32> <out.f32>

#include "BoostClipStage.h"
#include "FeedbackClipStage.h"
#include "KaiserResampler.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace
{
constexpr double internalRate = 705600.0;

std::vector<double> readFloats (const char* path)
{
    std::ifstream file (path, std::ios::binary);
    std::vector<float> raw;
    float value;
    while (file.read (reinterpret_cast<char*> (&value), sizeof value))
        raw.push_back (value);
    return std::vector<double> (raw.begin(), raw.end());
}

void writeFloats (const char* path, const std::vector<double>& samples)
{
    std::ofstream file (path, std::ios::binary);
    for (double s : samples)
    {
        const auto value = static_cast<float> (s);
        file.write (reinterpret_cast<const char*> (&value), sizeof value);
    }
}

template <typename Stage>
std::vector<double> runBranch (Stage stage, const std::vector<double>& high)
{
    std::vector<double> out (high.size());
    for (size_t i = 0; i < high.size(); ++i)
        out[i] = stage.process (high[i]);
    return out;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 8)
    {
        std::cerr << "usage: hld_render_circuit HL1|HL2 <rate> <inputScale> <wetGain> <dryGain> <in.f32> <out.f32>\n";
        return 2;
    }
    const std::string family = argv[1];
    const double rate = std::atof (argv[2]);
    const double inputScale = std::atof (argv[3]);
    const double wetGain = std::atof (argv[4]);
    const double dryGain = std::atof (argv[5]);
    const int factor = static_cast<int> (internalRate / rate + 0.5);
    if ((family != "HL1" && family != "HL2") || factor < 1 || factor * rate != internalRate)
    {
        std::cerr << "unknown family or a rate that does not divide " << internalRate << "\n";
        return 2;
    }

    const std::vector<double> input = readFloats (argv[6]);
    const KaiserResampler resampler (factor);
    std::vector<double> high = resampler.up (input);
    for (double& v : high)
        v *= inputScale;
    const std::vector<double> branchHigh = family == "HL1"
        ? runBranch (FeedbackClipStage ({}, internalRate), high)
        : runBranch (BoostClipStage ({}, internalRate), high);
    const std::vector<double> branch = resampler.down (branchHigh);

    std::vector<double> out (input.size());
    for (size_t i = 0; i < input.size(); ++i)
        out[i] = dryGain * input[i] + wetGain * branch[i];
    writeFloats (argv[7], out);
    return 0;
}
