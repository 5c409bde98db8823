// The avx512 build of the step, compiled here with its own flags, swept by SweepRange.h.
#include "model/LstmKernelsAvx512.cpp"
#include "SweepRange.h"

SweepResult sweepAvx512 (uint64_t begin, uint64_t end, bool flush)
{
    return sweepRange<lstm_kernels_avx512::Step<lstm_kernels_avx512::Vec>> (begin, end, flush);
}
