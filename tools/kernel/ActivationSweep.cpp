// Runs every float bit pattern through the sigmoid and the hyperbolic tangent of each instruction set
// this CPU runs, with denormals kept and flushed, and compares each result with the scalar reference bit
// for bit (a NaN only has to stay NaN). Prints the mismatches; exits with 1 if there is any.

#include "SweepRange.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

SweepResult sweepPortable (uint64_t begin, uint64_t end, bool flush);
#if HLD_X86_KERNELS
SweepResult sweepSse (uint64_t begin, uint64_t end, bool flush);
SweepResult sweepAvx2 (uint64_t begin, uint64_t end, bool flush);
SweepResult sweepAvx512 (uint64_t begin, uint64_t end, bool flush);
#endif

namespace
{
using Sweep = SweepResult (*) (uint64_t, uint64_t, bool);

SweepResult sweepAll (Sweep sweep, bool flush)
{
    constexpr uint64_t patterns = uint64_t { 1 } << 32;
    const unsigned threads = std::max (1u, std::min (4u, std::thread::hardware_concurrency()));
    std::vector<SweepResult> parts (threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back ([&, t] { parts[t] = sweep (patterns * t / threads, patterns * (t + 1) / threads, flush); });
    SweepResult total;
    for (unsigned t = 0; t < threads; ++t)
    {
        workers[t].join();
        if (total.mismatches == 0)
            total.first = parts[t].first;
        total.mismatches += parts[t].mismatches;
    }
    return total;
}
} // namespace

int main()
{
    struct Set { const char* name; bool available; Sweep sweep; };
    const Set sets[] = { { "portable", true, sweepPortable },
#if HLD_X86_KERNELS
                         { "sse", true, sweepSse },
                         { "avx2", __builtin_cpu_supports ("avx2") != 0, sweepAvx2 },
                         { "avx512", __builtin_cpu_supports ("avx512f") != 0, sweepAvx512 },
#endif
    };
    bool clean = true;
    for (const auto& set : sets)
    {
        if (! set.available)
        {
            std::printf ("%s: not run, this CPU lacks it\n", set.name);
            continue;
        }
        for (bool flush : { false, true })
        {
            const auto result = sweepAll (set.sweep, flush);
            std::printf ("%s, denormals %s: %llu mismatches in 2^32 inputs", set.name, flush ? "flushed" : "kept",
                         static_cast<unsigned long long> (result.mismatches));
            if (result.mismatches != 0)
                std::printf (" (first at bits 0x%08x)", result.first);
            std::printf ("\n");
            std::fflush (stdout);
            clean = clean && result.mismatches == 0;
        }
    }
    return clean ? 0 : 1;
}
