#pragma once

#include <vector>

// Integer-factor up- and down-sampling with one linear-phase Kaiser-windowed sinc, so the circuits can
// run far above the audio rate and their harmonics are removed before they fold back. The filters are
// centred (zero phase, offline use only), so the round trip adds no delay.
class KaiserResampler
{
public:
    // factor: oversampling ratio; the pass band ends at 0.45 of the base rate, the stop band (~100 dB)
    // starts at 0.5 of it.
    explicit KaiserResampler (int factor);

    // Zero-stuffs and filters: returns factor * in.size() samples at the high rate.
    std::vector<double> up (const std::vector<double>& in) const;

    // Filters and keeps every factor-th sample: returns high.size() / factor samples at the base rate.
    std::vector<double> down (const std::vector<double>& high) const;

private:
    int factor;
    int halfLength;
    std::vector<double> taps;
};
