/*
 * The constructor checks the family and rate and derives the oversampling factor. render
 * up-samples, scales by inputScale, runs a newly built stage with default component values,
 * down-samples back to the input's length and mixes with the dry input. Each call builds its own
 * stage, so every render starts from rest, whatever came before.
 */
#include "VoicedCircuit.h"

#include "BoostClipStage.h"
#include "FeedbackClipStage.h"
#include "KaiserResampler.h"

#include <stdexcept>
#include <utility>

namespace
{
// The stage is passed by value, so the loop runs on a private copy whose state lives only for this
// call.
template <typename Stage>
std::vector<double> runBranch (Stage stage, const std::vector<double>& high)
{
    std::vector<double> out (high.size());
    for (size_t i = 0; i < high.size(); ++i)
        out[i] = stage.process (high[i]);
    return out;
}
} // namespace

VoicedCircuit::VoicedCircuit (Voicing voicing)
    : v (std::move (voicing)), factor (static_cast<int> (internalRate / v.rate + 0.5))
{
    // The product test rejects rates that only round to a factor: 48000 rounds to 15, but 15 *
    // 48000 = 720000, so it throws.
    if ((v.family != "HL1" && v.family != "HL2") || factor < 1 || factor * v.rate != internalRate)
        throw std::invalid_argument ("unknown family or a rate that does not divide 705600 Hz");
}

std::vector<double> VoicedCircuit::render (const std::vector<double>& input) const
{
    const KaiserResampler resampler (factor);
    std::vector<double> high = resampler.up (input);
    for (double& x : high)
        x *= v.inputScale;
    const std::vector<double> branch = resampler.down (v.family == "HL1"
                                                           ? runBranch (FeedbackClipStage ({}, internalRate), high)
                                                           : runBranch (BoostClipStage ({}, internalRate), high));
    // down returns exactly input.size() samples here, because up made factor * input.size().
    std::vector<double> out (input.size());
    for (size_t i = 0; i < input.size(); ++i)
        out[i] = v.dryGain * input[i] + v.wetGain * branch[i];
    return out;
}
