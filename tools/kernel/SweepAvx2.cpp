// The avx2 build of the step, compiled here with its own flags, swept by SweepRange.h.
#include "model/LstmKernelsAvx2.cpp"
#include "SweepRange.h"

SweepResult sweepAvx2 (uint64_t begin, uint64_t end, bool flush)
{
    return sweepRange<lstm_kernels_avx2::Step<lstm_kernels_avx2::Vec>> (begin, end, flush);
}
