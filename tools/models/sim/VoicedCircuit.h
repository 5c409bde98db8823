#pragma once

#include <string>
#include <vector>

// One voiced reference drive, as each network learns it:
//   out = dryGain * in + wetGain * branch(inputScale * in),
// the branch (HL1 or HL2 family) running at 705.6 kHz between a Kaiser up-sampler and down-sampler.
class VoicedCircuit
{
public:
    struct Voicing
    {
        std::string family;  // "HL1" or "HL2"
        double rate;         // 44100 or 176400
        double inputScale, wetGain, dryGain;
    };

    // Throws std::invalid_argument for an unknown family or a rate that does not divide 705.6 kHz.
    explicit VoicedCircuit (Voicing voicing);

    // Runs the circuit from rest over the whole input.
    std::vector<double> render (const std::vector<double>& input) const;

    static constexpr double internalRate = 705600.0;

private:
    Voicing v;
    int factor;
};
