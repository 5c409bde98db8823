#pragma once

// The four modes as the product must have them: the switches that choose each, the model file it loads
// from, and the gain offsets it puts around its network (with Output at o: inputGain trim + drive +
// inputOffsetDb, outputGain o + outputOffsetDb). Listed in index order, index = boost + 2 * ultra. The
// tests that check these against the product, and those that need a mode's file or level, share this
// one table.

namespace mode_table
{
struct Mode
{
    const char* fileName;
    bool boost, ultra;
    double inputOffsetDb, outputOffsetDb;
};

inline constexpr int numModes = 4;

inline constexpr Mode modes[numModes] = {
    { "HL1.json", false, false, 0.0, -9.5 },
    { "HL2.json", true, false, 0.0, -16.0 },
    { "HL1_ultra.json", false, true, 2.0, -3.2 },
    { "HL2_ultra.json", true, true, 4.0, -6.5 },
};
} // namespace mode_table
