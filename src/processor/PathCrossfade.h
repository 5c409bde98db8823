#pragma once

#include <juce_dsp/juce_dsp.h>

// The crossfade from an outgoing model path to the current one after a Boost or Ultra change:
// current * g + outgoing * (1 - g), g rising along a raised cosine over a set number of samples at the
// base rate. A path at an oversampled rate is mixed with the same curve, one curve step spread over
// factor samples. Real-time safe: nothing here allocates or locks.
class PathCrossfade
{
public:
    // The length of later crossfades in base-rate samples, at least one; ends any crossfade.
    void setLength (int samples);
    int getLength() const { return length; }

    void start() { position = 0; }
    bool isFinished() const { return position >= length; }

    // Mixes outgoing into current over the stretch of the crossfade that this block covers; factor is
    // the number of current's samples per base-rate sample. Several signals of one block may be mixed
    // this way before advance.
    void mixInto (juce::dsp::AudioBlock<float> current, const juce::dsp::AudioBlock<float>& outgoing,
                  int factor) const;

    // Moves on by a block's length at the base rate.
    void advance (int samples) { position += samples; }

private:
    int position = 1, length = 1;
};
