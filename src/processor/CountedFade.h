#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// The fade that follows a change the listener would hear as a jump (a preset step, a switch, Drive at
// its bottom, a restart of the chain). It counts steps: while three or more remain, the audio ramps down
// to silence (never a cut) and stays cleared; over the last two it comes back from 0 to 0.5 and from 0.5
// to unity. A step is one block for blocks of up to longestStep samples, and longestStep samples in
// longer blocks, so that a fade lasts no longer in time than with such blocks; a step may then end
// inside a block and carry on in the next.
//
// The count lives outside, where another thread may store a new one between two blocks; a store
// replaces the count that runs, and the steps a block completes are taken off without losing it.
// Real-time safe: nothing here allocates or locks.
class CountedFade
{
public:
    static constexpr int longestStep = 512; // samples

    explicit CountedFade (std::atomic<int>& stepsRemaining) : remaining (stepsRemaining) {}

    // How long the ramp down to silence takes; at least one sample.
    void setRampDownSamples (int samples);

    // Stores a count of steps with the audio silent already, so the fade needs no ramp down.
    void restartFromSilence (int steps);

    // Fades the buffer's first numChannels channels and counts off the steps completed.
    void process (juce::AudioBuffer<float>& buffer, int numChannels);

private:
    int processLongBlock (juce::AudioBuffer<float>& buffer, int numChannels, int count);
    void processSection (juce::AudioBuffer<float>& buffer, int numChannels, int start, int length, int count,
                         float from, float to);
    void rampDownOrClear (juce::AudioBuffer<float>& buffer, int numChannels, int start, int length);

    std::atomic<int>& remaining;
    int samplesIntoStep = 0; // samples of the current step done in earlier blocks
    int countLeft = 0;       // the count that the last block left
    float gain = 0.0f;       // where the last block left the gain
    float decrement = 0.0f;  // per sample, while a clearing ramps down
    int rampDownSamples = 1;
};
