#pragma once

#include "Diode.h"

// Second family's drive branch: a high-gain non-inverting op-amp stage (soft rails) driving a series
// resistor into diodes to ground with unequal forward voltages (one silicon junction up, two down),
// with a capacitor across them; then its own tone low-pass.
class BoostClipStage
{
public:
    struct Values
    {
        double rg = 1.0e3, cg = 4.7e-6;        // gain leg: 34 Hz corner
        double rf = 100e3, cf = 100e-12;       // 101x gain, 15.9 kHz corner
        double rail = 4.0;                     // op-amp swing (V)
        double r = 2.2e3, c = 10e-9;           // into the clipper
        Diode up { 2.52e-9, 1.752 };           // one 1N914-like junction
        Diode down { 2.52e-9, 2 * 1.752 };     // two in series
        double toneR = 10e3, toneC = 4.7e-9;   // 3.39 kHz tone low-pass
    };

    BoostClipStage (const Values& values, double sampleRate);

    double process (double vin);

private:
    double diodeCurrent (double x) const { return d.up.current (x) - d.down.current (-x); }
    double diodeConductance (double x) const { return d.up.conductance (x) + d.down.conductance (-x); }
    double preamp (double vin);
    double clipper (double drive);

    Values d;
    GainLeg leg;
    RcLowPass tone;
    double kf, kc;               // T / (2 Cf), T / (2 C)
    double vf = 0.0, lastFeedbackCurrent = 0.0;
    double vc = 0.0, lastClipperCurrent = 0.0;
};
