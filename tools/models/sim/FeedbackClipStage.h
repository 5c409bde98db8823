#pragma once

#include "Diode.h"

// First family's drive branch: a non-inverting op-amp stage whose feedback path holds Rf, Cf and a pair
// of anti-parallel silicon diodes; the gain leg Rg + Cg to ground sets a mid-focused pre-emphasis.
// Output: the voltage across the feedback network (the stage's output minus its input), tone-filtered.
class FeedbackClipStage
{
public:
    struct Values
    {
        double rg = 4.7e3, cg = 1e-6;       // gain leg: 34 Hz corner, so bass notes drive as hard as the mids
        double rf = 470e3, cf = 51e-12;     // feedback: 101x mid gain, 6.6 kHz corner
        Diode diode { 2.52e-9, 1.752 };     // 1N914-like, one each way
        double toneR = 2.2e3, toneC = 33e-9; // 2.19 kHz tone low-pass
    };

    FeedbackClipStage (const Values& values, double sampleRate);

    double process (double vin);

private:
    double diodePairCurrent (double x) const { return d.diode.current (x) - d.diode.current (-x); }
    double diodePairConductance (double x) const { return d.diode.conductance (x) + d.diode.conductance (-x); }

    Values d;
    GainLeg leg;
    RcLowPass tone;
    double k;                   // T / (2 Cf)
    double v = 0.0;             // voltage across the feedback network
    double lastNetCurrent = 0.0; // Cf current of the previous step
};
