/*
 * Interpolates from the value where a ramp started to its target along the raised cosine; position
 * counts the ramp's samples, and position equal to length means the ramp is at rest.
 */
#include "processor/FadeRamp.h"

#include <algorithm>
#include <cmath>

float FadeRamp::shape (double fraction)
{
    const double clamped = std::clamp (fraction, 0.0, 1.0);
    return static_cast<float> (0.5 - 0.5 * std::cos (3.14159265358979323846 * clamped));
}

void FadeRamp::setLength (int samples)
{
    length = std::max (1, samples);
    position = length;
    value = target;
}

void FadeRamp::setValue (float newValue)
{
    from = target = value = newValue;
    position = length;
}

void FadeRamp::rampTo (float newTarget)
{
    if (newTarget == target)
        return;
    from = value;
    target = newTarget;
    position = 0;
}

float FadeRamp::next()
{
    if (position >= length)
        return value = target;
    ++position;
    // With length 4, the second sample uses shape(0.5) = 0.5, halfway between from and target.
    value = from + (target - from) * shape (static_cast<double> (position) / length);
    return value;
}
