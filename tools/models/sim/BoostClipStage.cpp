#include "BoostClipStage.h"

#include <cmath>

BoostClipStage::BoostClipStage (const Values& values, double sampleRate)
    : d (values), leg (values.rg, values.cg, sampleRate), tone (values.toneR, values.toneC, sampleRate),
      kf (1.0 / (2.0 * values.cf * sampleRate)), kc (1.0 / (2.0 * values.c * sampleRate))
{
}

double BoostClipStage::process (double vin)
{
    return tone.process (clipper (preamp (vin)));
}

// Linear stage, Cf dvf/dt = ig - vf / Rf, trapezoidal; its output vin + vf then meets the rails.
double BoostClipStage::preamp (double vin)
{
    const double ig = leg.current (vin);
    vf = (vf + kf * (lastFeedbackCurrent + ig)) / (1.0 + kf / d.rf);
    lastFeedbackCurrent = ig - vf / d.rf;
    return d.rail * std::tanh ((vin + vf) / d.rail);
}

// C dvc/dt = (drive - vc) / R - Id(vc), trapezoidal, solved by Newton's method.
double BoostClipStage::clipper (double drive)
{
    const double previous = vc;
    double x = vc;
    for (int iteration = 0; iteration < 60; ++iteration)
    {
        const double residual = x - previous - kc * (lastClipperCurrent + (drive - x) / d.r - diodeCurrent (x));
        const double slope = 1.0 + kc * (1.0 / d.r + diodeConductance (x));
        double step = residual / slope;
        step = std::fmax (-0.1, std::fmin (0.1, step));
        x -= step;
        if (std::fabs (step) < 1e-12)
            break;
    }
    vc = x;
    lastClipperCurrent = (drive - vc) / d.r - diodeCurrent (vc);
    return vc;
}
