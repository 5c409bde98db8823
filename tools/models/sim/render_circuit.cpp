// Renders a reference drive over a mono float32 file:
//   out = dryGain * in + wetGain * branch(inputScale * in),
// where the branch runs at 705.6 kHz between a Kaiser up-sampler and down-sampler.
//
//   hld_render_circuit HL1|HL2 <rate 44100|176400> <inputScale> <wetGain> <dryGain> <in.f32> <out.f32>

#include "VoicedCircuit.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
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
} // namespace

int main (int argc, char** argv)
{
    if (argc != 8)
    {
        std::cerr << "usage: hld_render_circuit HL1|HL2 <rate> <inputScale> <wetGain> <dryGain> <in.f32> <out.f32>\n";
        return 2;
    }
    try
    {
        const VoicedCircuit circuit ({ argv[1], std::atof (argv[2]), std::atof (argv[3]), std::atof (argv[4]),
                                       std::atof (argv[5]) });
        writeFloats (argv[7], circuit.render (readFloats (argv[6])));
    }
    catch (const std::invalid_argument& e)
    {
        std::cerr << e.what() << "\n";
        return 2;
    }
    return 0;
}
