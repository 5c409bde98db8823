/*
 * Resets the envelope and sets the coefficients that process() steps by.
 */
#include "processor/PeakLevelDetector.h"

#include <cmath>

void PeakLevelDetector::prepare (float fs)
{
    envelope = 0.0f;
    attackCoefficient = 1.0f;
    releaseCoefficient = 1.0f - expf (-1.0f / (releaseTime * fs));
}
