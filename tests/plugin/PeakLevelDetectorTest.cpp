// The meter's detector on its own, held to its rule rather than to the reference chain (which runs this
// same class): an instant attack, a release by e^(-1 / (0.8 s x fs)) per step, and a fresh start at
// every preparation.
#include "processor/PeakLevelDetector.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (PeakLevelDetector, AttacksAtOnceReleasesWithItsTimeAndRestartsWhenPrepared)
{
    PeakLevelDetector detector (0.8f);
    detector.prepare (48000.0f);
    EXPECT_EQ (detector.process (0.5f), 0.5f);
    EXPECT_NEAR (detector.process (0.0f), 0.5 * std::exp (-1.0 / 38400.0), 1.0e-7);
    const float held = detector.getEnvelope();
    EXPECT_EQ (detector.process (held), held) << "an input equal to the level leaves it";
    EXPECT_EQ (detector.process (0.9f), 0.9f);

    for (int i = 0; i < 38400; ++i) // 0.8 s at 48 kHz: one time constant
        detector.process (0.0f);
    EXPECT_NEAR (detector.getEnvelope(), 0.9 * std::exp (-1.0), 1.0e-3);

    detector.prepare (96000.0f);
    EXPECT_EQ (detector.getEnvelope(), 0.0f);
    detector.process (1.0f);
    EXPECT_NEAR (detector.process (0.0f), std::exp (-1.0 / 76800.0), 1.0e-7) << "timed for the new rate";
}
