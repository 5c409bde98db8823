#pragma once

// A gain that moves to a new value along a raised cosine (no corner at either end, so a fade adds no
// click of its own), one step per sample. Real-time safe: nothing here allocates or locks.
class FadeRamp
{
public:
    // The raised cosine at a fraction of a ramp: 0 at 0, 1 at 1, fractions outside clamped.
    static float shape (double fraction);

    // Samples that the next ramps take; at least one.
    void setLength (int samples);

    // Jumps to the value at once, ending a ramp.
    void setValue (float value);

    // Starts a ramp from where the gain stands; a ramp to the target already under way goes on.
    void rampTo (float target);

    // The gain for the next sample.
    float next();

    float getValue() const { return value; }
    float getTarget() const { return target; }
    bool isRamping() const { return position < length; }

private:
    float from = 1.0f, target = 1.0f, value = 1.0f;
    int length = 1, position = 1;
};
