#pragma once

// The four shipped networks and what the processor wraps around each: the switches that choose it, the
// rate its network runs at, and the mode's fixed input and output offsets (from the mode table). With
// Drive and Output linked (Output = -Drive) the chain's small-signal gain is inputOffset + network gain +
// outputOffset, so each network's small-signal gain must be -(inputOffset + outputOffset) for the linked
// knobs to give unity.
#include "ModeTable.h"

#include <ostream>
#include <string>

struct Shipped
{
    const mode_table::Mode* mode; // the switches that choose it, its file and its offsets
    int rate; // the network's sample rate in training (Ultra: 4x oversampled 44.1 kHz)
    const char* sibling; // the same circuit in the other mode of its family

    // The file's name without ".json", as the model tools name the network.
    std::string name() const
    {
        const std::string file = mode->fileName;
        return file.substr (0, file.rfind (".json"));
    }
    double inputOffsetDb() const { return mode->inputOffsetDb; }
    double outputOffsetDb() const { return mode->outputOffsetDb; }
    double unityGainDb() const { return -(inputOffsetDb() + outputOffsetDb()); }
};

inline void PrintTo (const Shipped& shipped, std::ostream* os)
{
    *os << shipped.name();
}

inline const Shipped shippedModels[] = {
    { &mode_table::modes[0], 44100, "HL1_ultra" },
    { &mode_table::modes[1], 44100, "HL2_ultra" },
    { &mode_table::modes[2], 176400, "HL1" },
    { &mode_table::modes[3], 176400, "HL2" },
};

// The linked Drive settings the level and distortion checks walk through, in 6 dB steps.
inline const double linkedDrives[] = { -36.0, -30.0, -24.0, -18.0, -12.0, -6.0, 0.0 };
