#pragma once

#include <juce_dsp/juce_dsp.h>

// A gain whose changes ramp in decibels, at an even number of dB per sample. Two gains moved by opposite
// amounts at the same time (Drive and Output under the Link) then keep their product through the whole
// ramp; ramps in amplitude would not, and the level would swell mid-way.
//
// Each new target starts a ramp of the set duration from where the gain stands. The first target after
// construction is reached by a rise from silence, linear in amplitude over the ramp duration. At -100 dB
// and below (or NaN) the gain is silence; a ramp to or from silence runs in decibels to or from -100 dB.
//
// Real-time safe: no allocation, no lock.
class DecibelGain
{
public:
    static constexpr double silenceDb = -100.0;

    // Takes the sample rate; any ramp in progress is finished at once (see reset).
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    // Ends any ramp or rise: the gain stands at its target.
    void reset() noexcept;

    // The duration of later ramps; any ramp in progress is finished at once.
    void setRampDurationSeconds (double seconds) noexcept;

    void setGainDecibels (float decibels) noexcept;
    float getGainDecibels() const noexcept { return static_cast<float> (targetDb); }
    bool isSmoothing() const noexcept { return rampStepsLeft > 0 || riseStepsLeft > 0; }

    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

private:
    double nextGain() noexcept;
    double currentGain() const noexcept;
    static double gainFor (double decibels) noexcept;

    double sampleRate = 0.0;
    double rampSeconds = 0.0;
    int rampSteps = 0;

    bool hasTarget = false;
    double targetDb = silenceDb;
    double currentDb = silenceDb;
    double level = 0.0; // 10^(currentDb / 20), kept by multiplication while a ramp runs
    double stepDb = 0.0, stepRatio = 1.0;
    int rampStepsLeft = 0;
    int riseStepsLeft = 0; // the rise from silence: a factor from 0 to 1 on top of the level
};
