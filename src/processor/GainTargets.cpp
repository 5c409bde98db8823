/*
 * Adds trim and drive into the input target and passes the other knobs through; offsetGainsFor
 * clamps the mode to 0..3, so -1 takes mode 0.
 */
#include "processor/GainTargets.h"

#include <juce_audio_basics/juce_audio_basics.h>

GainTargets::Targets GainTargets::forKnobs (const Knobs& knobs)
{
    return { knobs.inTrimDb + knobs.driveDb, knobs.outputDb, knobs.outTrimDb, knobs.dryMixDb };
}

GainTargets::OffsetGains GainTargets::offsetGainsFor (int mode)
{
    const auto& offsets = modeOffsets[juce::jlimit (0, numModes - 1, mode)];
    return { juce::Decibels::decibelsToGain (offsets.inputDb), juce::Decibels::decibelsToGain (offsets.outputDb) };
}
