#pragma once

#include <algorithm>
#include <cmath>

// Shockley diode, with the exponent capped so a wild Newton guess cannot overflow.
struct Diode
{
    double saturationCurrent; // A
    double emission;          // ideality factor n (times the number of junctions in series)
    double thermalVoltage = 0.02585;

    double current (double v) const { return saturationCurrent * (std::exp (arg (v)) - 1.0); }
    double conductance (double v) const { return saturationCurrent * std::exp (arg (v)) / (emission * thermalVoltage); }

private:
    double arg (double v) const { return std::min (v / (emission * thermalVoltage), 200.0); }
};

// Trapezoidal first-order RC low-pass: dy/dt = (x - y) / (R C).
class RcLowPass
{
public:
    RcLowPass (double resistance, double capacitance, double sampleRate)
        : k (1.0 / (2.0 * resistance * capacitance * sampleRate)) {}

    double process (double x)
    {
        const double y = (state * (1.0 - k) + k * (x + lastInput)) / (1.0 + k);
        state = y;
        lastInput = x;
        return y;
    }

private:
    double k;
    double state = 0.0, lastInput = 0.0;
};

// Series Rg + Cg from the inverting input to ground: the gain leg that sets the pre-emphasis of a
// non-inverting op-amp stage. With an ideal op-amp the inverting input follows the input voltage.
class GainLeg
{
public:
    GainLeg (double resistance, double capacitance, double sampleRate)
        : r (resistance), k (1.0 / (2.0 * capacitance * sampleRate)) {}

    // Current through the leg for input voltage vin, advancing the capacitor by one step.
    double current (double vin)
    {
        const double vc = (capVoltage + k * (lastCurrent + vin / r)) / (1.0 + k / r);
        capVoltage = vc;
        lastCurrent = (vin - vc) / r;
        return lastCurrent;
    }

private:
    double r, k;
    double capVoltage = 0.0, lastCurrent = 0.0;
};
