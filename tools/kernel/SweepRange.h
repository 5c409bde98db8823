#pragma once

// One instruction set's activations against the scalar reference over a range of float bit patterns.
// Included after one of the kernel sources, whose Step it is given.

#include "DenormalMode.h"
#include "ScalarReference.h"

#include <cmath>
#include <cstdint>
#include <cstring>

struct SweepResult
{
    uint64_t mismatches = 0;
    uint32_t first = 0; // bit pattern of the first mismatch
};

template <class S>
SweepResult sweepRange (uint64_t begin, uint64_t end, bool flush)
{
    const DenormalMode mode (flush);
    SweepResult result;
    alignas (64) float z[S::lanes], sigmoid[S::lanes], tangent[S::lanes];
    const auto same = [] (float want, float got) { return std::isnan (want) ? std::isnan (got) : std::memcmp (&want, &got, 4) == 0; };
    for (uint64_t base = begin; base < end; base += S::lanes)
    {
        for (int lane = 0; lane < S::lanes; ++lane)
        {
            const auto bits = static_cast<uint32_t> (base + static_cast<uint64_t> (lane));
            std::memcpy (&z[lane], &bits, 4);
        }
        const auto input = S::loadUnits (z, 0);
        S::storeUnits (sigmoid, 0, S::sigmoid (input));
        S::storeUnits (tangent, 0, S::tanh (input));
        for (int lane = 0; lane < S::lanes; ++lane)
            if (! same (reference::sigmoid (z[lane]), sigmoid[lane]) || ! same (reference::tanh (z[lane]), tangent[lane]))
                if (result.mismatches++ == 0)
                    std::memcpy (&result.first, &z[lane], 4);
    }
    return result;
}
