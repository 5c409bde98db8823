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

    double unityGainDb() const { return -(inputOffsetDb + outputOffsetDb); }
};

inline void PrintTo (const Shipped& shipped, std::ostream* os)
{
    *os << shipped.name;
}

inline const Shipped shippedModels[] = {
    { "HL1", false, false, 44100, 0.0, -9.5, "HL1_ultra" },
    { "HL2", true, false, 44100, 0.0, -16.0, "HL2_ultra" },
    { "HL1_ultra", false, true, 176400, 2.0, -3.2, "HL1" },
    { "HL2_ultra", true, true, 176400, 4.0, -6.5, "HL2" },
};

// The linked Drive settings the level and distortion checks walk through, in 6 dB steps.
inline const double linkedDrives[] = { -36.0, -30.0, -24.0, -18.0, -12.0, -6.0, 0.0 };
