#pragma once

// Peak envelope of non-negative magnitudes: instant attack, exponential release. Real-time safe.
class PeakLevelDetector
{
public:
    explicit PeakLevelDetector (float releaseTimeSeconds) : releaseTime (releaseTimeSeconds) {}

    // Restarts the envelope at 0 and times the release for the sample rate fs.
    void prepare (float fs);

    // One step with magnitude x >= 0; returns the new envelope.
    float process (float x)
    {
        const float coefficient = x > envelope ? attackCoefficient : releaseCoefficient;
        envelope = envelope + (x - envelope) * coefficient;
        return envelope;
    }

    float getEnvelope() const { return envelope; }

private:
    float envelope = 0.0f;
    float attackCoefficient = 1.0f;
    float releaseCoefficient = 0.0f;
    float releaseTime;
};
