/*
 * The constructor builds one symmetric Kaiser-windowed sinc, and both directions share it. up
 * convolves the implicitly zero-stuffed signal and multiplies by the factor; down convolves at
 * every factor-th high-rate position. Both treat samples outside the buffer as zero, and the
 * methods are const, so one resampler can serve any number of buffers.
 */
#include "KaiserResampler.h"

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

double besselI0 (double x)
{
    // Power series I0(x) = sum of ((x/2)^k / k!)^2; each term is the previous one times (x/2k)^2,
    // and 59 terms are plenty for beta = 10.
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 60; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}
} // namespace

KaiserResampler::KaiserResampler (int factorToUse)
    : factor (factorToUse), halfLength (64 * factorToUse)
{
    const double beta = 10.0;
    const double cutoff = 0.475 / factor; // centre of the 0.45 .. 0.5 transition, in cycles per high-rate sample
    // For factor 16 this gives 2 * 1024 + 1 = 2049 taps.
    const int length = 2 * halfLength + 1;
    taps.resize (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
    {
        const double t = i - halfLength;
        // At t = 0 the sinc's limit, 2 * cutoff, avoids the 0/0.
        const double sinc = t == 0 ? 2.0 * cutoff : std::sin (2.0 * pi * cutoff * t) / (pi * t);
        // r runs from -1 to 1 across the taps, so the window peaks at 1 in the centre and falls to
        // 1 / I0(beta) at both ends.
        const double r = t / halfLength;
        taps[static_cast<size_t> (i)] = sinc * besselI0 (beta * std::sqrt (1.0 - r * r)) / besselI0 (beta);
    }
}

std::vector<double> KaiserResampler::up (const std::vector<double>& in) const
{
    const long n = static_cast<long> (in.size());
    std::vector<double> out (static_cast<size_t> (n * factor), 0.0);
    // Only every factor-th tap meets a non-zero sample: walk the polyphase branches directly.
    for (long o = 0; o < n * factor; ++o)
    {
        double acc = 0.0;
        const long lowest = o - halfLength;
        // The start is ceil(lowest / factor), the first input whose tap index k * factor - o +
        // halfLength is not negative. With factor 4 (halfLength 256) and o = 300: lowest = 44, so
        // k runs from 11 to 139.
        for (long k = lowest <= 0 ? 0 : (lowest + factor - 1) / factor; k * factor <= o + halfLength && k < n; ++k)
        {
            acc += in[static_cast<size_t> (k)] * taps[static_cast<size_t> (k * factor - o + halfLength)];
        }
        // Only one tap in factor meets a real sample, so the filter's roughly unit gain would drop
        // to 1 / factor; multiplying restores the level.
        out[static_cast<size_t> (o)] = acc * factor;
    }
    return out;
}

std::vector<double> KaiserResampler::down (const std::vector<double>& high) const
{
    // A remainder of high.size() % factor samples produces no output of its own, but those samples
    // are still read as neighbours.
    const long n = static_cast<long> (high.size()) / factor;
    const long total = static_cast<long> (high.size());
    std::vector<double> out (static_cast<size_t> (n), 0.0);
    for (long o = 0; o < n; ++o)
    {
        const long centre = o * factor;
        double acc = 0.0;
        for (long t = -halfLength; t <= halfLength; ++t)
        {
            const long s = centre - t;
            if (s >= 0 && s < total)
                acc += high[static_cast<size_t> (s)] * taps[static_cast<size_t> (t + halfLength)];
        }
        out[static_cast<size_t> (o)] = acc;
    }
    return out;
}
