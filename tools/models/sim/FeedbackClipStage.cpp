/*
 * Produces one output sample per call: the gain leg turns the input into a current, Newton's
 * method solves the trapezoidal step for the new voltage across the feedback network, and that
 * voltage goes through the tone low-pass. The voltage and the previous step's net current persist
 * between calls, so samples must be fed in order, starting from rest.
 */
#include "FeedbackClipStage.h"

#include <cmath>

FeedbackClipStage::FeedbackClipStage (const Values& values, double sampleRate)
    : d (values), leg (values.rg, values.cg, sampleRate), tone (values.toneR, values.toneC, sampleRate),
      k (1.0 / (2.0 * values.cf * sampleRate))
{
}

double FeedbackClipStage::process (double vin)
{
    const double ig = leg.current (vin);

    // Trapezoidal step of Cf dv/dt = ig - v / Rf - Id(v), solved for the new v by Newton's method.
    const double previous = v;
    double x = v;
    for (int iteration = 0; iteration < 60; ++iteration)
    {
        // The residual is zero when x satisfies the trapezoidal update; the slope below is its
        // exact derivative in x.
        const double residual = x - previous - k * (lastNetCurrent + ig - x / d.rf - diodePairCurrent (x));
        const double slope = 1.0 + k * (1.0 / d.rf + diodePairConductance (x));
        double step = residual / slope;
        // Clamping each step to 0.1 V keeps a far guess from jumping deep into the diodes'
        // exponential region; the loop ends after 60 iterations or once a step falls under 1e-12
        // V.
        step = std::fmax (-0.1, std::fmin (0.1, step));
        x -= step;
        if (std::fabs (step) < 1e-12)
            break;
    }
    v = x;
    // Saved at the accepted voltage, because the next sample's trapezoid averages this current
    // with its own.
    lastNetCurrent = ig - v / d.rf - diodePairCurrent (v);
    return tone.process (v);
}
