#pragma once

// The four shipped networks and what the processor wraps around each: the switches that choose it, the
// rate its network runs at, and the mode's fixed input and output offsets. With Drive and Output linked
// (Output = -Drive) the chain's small-signal gain is inputOffset + network gain + outputOffset, so each
// network's small-signal gain must be -(inputOffset + outputOffset) for the linked knobs to give unity.
#include <ostream>

struct Shipped
{
    const char* name;
    bool boost, ultra;
    int rate;               // the network's sample rate in training (Ultra: 4x oversampled 44.1 kHz)
    double inputOffsetDb;   // the mode's extra input gain
    double outputOffsetDb;  // the mode's output gain at Output 0
    const char* sibling;    // the same circuit in the other mode of its family
    // HL2_ultra keeps a square term below its circuit's knee. evenHarmonicsFromDb: the quietest held
    // sine (peak at the network, dBFS) from which its even harmonics follow the circuit's (at -36 dBFS
    // its second harmonic is near -37 dB where the circuit's is -67 dB). ownThdPercent: distortion of
    // its own allowed on top of the sibling bound (Drive -24: 2.7 % THD against HL2's 0.85 %).
    double evenHarmonicsFromDb;
    double ownThdPercent;

    double unityGainDb() const { return -(inputOffsetDb + outputOffsetDb); }
};

inline void PrintTo (const Shipped& shipped, std::ostream* os)
{
    *os << shipped.name;
}

inline const Shipped shippedModels[] = {
    { "HL1", false, false, 44100, 0.0, -9.5, "HL1_ultra", -36.0, 0.0 },
    { "HL2", true, false, 44100, 0.0, -16.0, "HL2_ultra", -36.0, 0.0 },
    { "HL1_ultra", false, true, 176400, 2.0, -3.2, "HL1", -36.0, 0.0 },
    { "HL2_ultra", true, true, 176400, 4.0, -6.5, "HL2", -24.0, 0.5 },
};

// The linked Drive settings the level and distortion checks walk through, in 6 dB steps.
inline const double linkedDrives[] = { -36.0, -30.0, -24.0, -18.0, -12.0, -6.0, 0.0 };
