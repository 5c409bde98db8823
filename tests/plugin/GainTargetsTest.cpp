// The gain-target rules: the knobs alone set the four ramped gains (trim and drive together before the
// filters), and each mode's level offsets around its network.
#include "GainTargets.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (GainTargets, KnobsSetTheFourGains)
{
    struct Case
    {
        GainTargets::Knobs knobs;
        GainTargets::Targets expected;
    };
    const Case cases[] = {
        { { 0.0f, -36.0f, 36.0f, 0.0f, -100.0f }, { -36.0f, 36.0f, 0.0f, -100.0f } }, // defaults
        { { 12.0f, 0.0f, 0.0f, -12.0f, 12.0f }, { 12.0f, 0.0f, -12.0f, 12.0f } },
        { { -12.0f, -36.0f, 17.5f, 3.3f, -40.0f }, { -48.0f, 17.5f, 3.3f, -40.0f } },
    };
    for (const auto& c : cases)
    {
        const auto t = GainTargets::forKnobs (c.knobs);
        EXPECT_EQ (t.inputDb, c.expected.inputDb);
        EXPECT_EQ (t.outputDb, c.expected.outputDb);
        EXPECT_EQ (t.outputTrimDb, c.expected.outputTrimDb);
        EXPECT_EQ (t.dryDb, c.expected.dryDb);
    }
}

// The modes' offsets: the input side adds 2 dB (Ultra) and 4 dB (Boost and Ultra) to trim and drive, the
// output side takes Output down by 9.5, 16, 3.2 and 6.5 dB. Index = boost + 2 * ultra.
TEST (GainTargets, ModeOffsetsLevelTheFourModels)
{
    const float inputDb[] = { 0.0f, 0.0f, 2.0f, 4.0f };
    const float outputDb[] = { -9.5f, -16.0f, -3.2f, -6.5f };
    for (int mode = -1; mode < GainTargets::numModes; ++mode)
    {
        SCOPED_TRACE (mode);
        const int row = mode < 0 ? 0 : mode; // none chosen yet: the first mode's
        const auto gains = GainTargets::offsetGainsFor (mode);
        EXPECT_NEAR (gains.input, std::pow (10.0, inputDb[row] / 20.0), 1.0e-6);
        EXPECT_NEAR (gains.output, std::pow (10.0, outputDb[row] / 20.0), 1.0e-6);
    }
    EXPECT_EQ (GainTargets::offsetGainsFor (0).input, 1.0f) << "exactly unity, so no multiply is needed";
}
