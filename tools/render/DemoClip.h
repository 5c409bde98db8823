#pragma once

#include <vector>

// A short guitar riff made here by plucked-string (Karplus-Strong) synthesis: power chords and
// palm-muted notes at 120 bpm, the same samples on every run, peaking at a chosen level.
class DemoClip
{
public:
    static constexpr float defaultPeakDb = -12.0f;

    // About four seconds of mono audio at the given rate.
    static std::vector<float> makeRiff (double sampleRate, float peakDb = defaultPeakDb);
};
