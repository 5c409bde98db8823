// The gain-target rules: the knobs alone set the four ramped gains (trim and drive together before the
// filters), and each mode's level offsets around its network.
#include "processor/GainTargets.h"
#include "ModeTable.h"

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

// The modes' offsets as the mode table gives them, in dB and as gains; before any mode is chosen, the
// first mode's.
TEST (GainTargets, ModeOffsetsLevelTheFourModels)
{
    static_assert (GainTargets::numModes == mode_table::numModes);
    for (int mode = -1; mode < GainTargets::numModes; ++mode)
    {
        SCOPED_TRACE (mode);
        const auto& expected = mode_table::modes[mode < 0 ? 0 : mode];
        if (mode >= 0)
        {
            EXPECT_FLOAT_EQ (GainTargets::modeOffsets[mode].inputDb, static_cast<float> (expected.inputOffsetDb));
            EXPECT_FLOAT_EQ (GainTargets::modeOffsets[mode].outputDb, static_cast<float> (expected.outputOffsetDb));
        }
        const auto gains = GainTargets::offsetGainsFor (mode);
        EXPECT_NEAR (gains.input, std::pow (10.0, expected.inputOffsetDb / 20.0), 1.0e-6);
        EXPECT_NEAR (gains.output, std::pow (10.0, expected.outputOffsetDb / 20.0), 1.0e-6);
    }
    EXPECT_EQ (GainTargets::offsetGainsFor (0).input, 1.0f) << "exactly unity, so no multiply is needed";
}
