/*
 * Holds the gain both as decibels and as amplitude: each ramp sample adds stepDb to the one and
 * multiplies the other by the matching ratio, and the last step sets both exactly to the target.
 * The first target instead jumps there and arms a linear rise factor that currentGain applies. The
 * ramp length comes from the sample rate, so before prepare it is zero and every change lands at
 * once.
 */
#include "processor/DecibelGain.h"

#include <array>
#include <cmath>

void DecibelGain::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = spec.sampleRate;
    setRampDurationSeconds (rampSeconds);
    reset();
}

void DecibelGain::reset() noexcept
{
    currentDb = targetDb;
    level = gainFor (targetDb);
    rampStepsLeft = 0;
    riseStepsLeft = 0;
}

void DecibelGain::setRampDurationSeconds (double seconds) noexcept
{
    rampSeconds = seconds;
    // For example, 0.5 s at 48 kHz gives 24000 steps; the floor drops any fraction of a sample.
    rampSteps = static_cast<int> (std::floor (rampSeconds * sampleRate));
    reset();
}

void DecibelGain::setGainDecibels (float decibels) noexcept
{
    // Written so that a NaN is silence too, as the framework's decibel conversion has it.
    const double newTargetDb = decibels > silenceDb ? static_cast<double> (decibels) : silenceDb;
    if (! hasTarget)
    {
        // Constructed silent: the level stands at the target at once and the rise brings it in.
        hasTarget = true;
        targetDb = newTargetDb;
        reset();
        riseStepsLeft = rampSteps;
        return;
    }
    // An unchanged target lets a running ramp go on.
    if (newTargetDb == targetDb)
        return;

    targetDb = newTargetDb;
    if (rampSteps <= 0)
    {
        currentDb = targetDb;
        level = gainFor (targetDb);
        rampStepsLeft = 0;
        return;
    }
    rampStepsLeft = rampSteps;
    // The ramp starts where currentDb stands, including partway through a ramp: from -12 dB to 0
    // dB over 24000 steps, stepDb is 0.0005 dB.
    stepDb = (targetDb - currentDb) / rampSteps;
    stepRatio = std::pow (10.0, stepDb / 20.0);
}

double DecibelGain::gainFor (double decibels) noexcept
{
    return std::pow (10.0, decibels / 20.0);
}

double DecibelGain::currentGain() const noexcept
{
    // At -100 dB the level would still be 1e-5; silence returns a true zero instead.
    if (currentDb <= silenceDb)
        return 0.0;
    if (riseStepsLeft > 0)
        return level * static_cast<double> (rampSteps - riseStepsLeft) / rampSteps;
    return level;
}

double DecibelGain::nextGain() noexcept
{
    if (rampStepsLeft > 0)
    {
        if (--rampStepsLeft == 0)
        {
            currentDb = targetDb; // lands exactly, whatever the rounding on the way
            level = gainFor (targetDb);
        }
        else
        {
            currentDb += stepDb;
            level *= stepRatio;
        }
    }
    if (riseStepsLeft > 0)
        --riseStepsLeft;
    return currentGain();
}

void DecibelGain::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const size_t numSamples = block.getNumSamples();
    const size_t numChannels = block.getNumChannels();

    size_t done = 0;
    constexpr size_t chunk = 64;
    std::array<float, chunk> gains;
    while (done < numSamples && isSmoothing())
    {
        const size_t length = juce::jmin (chunk, numSamples - done);
        for (size_t i = 0; i < length; ++i)
            gains[i] = static_cast<float> (nextGain());
        for (size_t channel = 0; channel < numChannels; ++channel)
        {
            float* samples = block.getChannelPointer (channel) + done;
            for (size_t i = 0; i < length; ++i)
                samples[i] *= gains[i];
        }
        done += length;
    }
    // Once smoothing ends, the rest of the block takes one constant gain.
    if (done < numSamples)
        block.getSubBlock (done).multiplyBy (static_cast<float> (currentGain()));
}
