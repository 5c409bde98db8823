#pragma once

// Where the chain's gains aim. The knobs set the targets of the four ramped gains; the modes' offsets
// are applied inside their model paths instead, so that a Boost or Ultra change moves them at once
// and no ramp of theirs runs on after the model crossfade.
class GainTargets
{
public:
    struct Knobs
    {
        float inTrimDb, driveDb, outputDb, outTrimDb, dryMixDb;
    };

    // In dB, for the input gain (trim and drive together, before the filters), the output gain, the
    // output trim and the dry mix.
    struct Targets
    {
        float inputDb, outputDb, outputTrimDb, dryDb;
    };

    static Targets forKnobs (const Knobs& knobs);

    // What each mode adds around its network, in dB, so that the four models sound equally loud:
    // before it (on top of trim and drive) and after it (on top of Output). Index = boost + 2 * ultra.
    struct ModeOffsets
    {
        float inputDb, outputDb;
    };
    static constexpr int numModes = 4;
    static constexpr ModeOffsets modeOffsets[numModes] = { { 0.0f, -9.5f }, { 0.0f, -16.0f }, { 2.0f, -3.2f },
                                                           { 4.0f, -6.5f } };

    // A mode's offsets as gain factors; a negative mode (none chosen yet) takes the first mode's.
    struct OffsetGains
    {
        float input, output;
    };
    static OffsetGains offsetGainsFor (int mode);
};
