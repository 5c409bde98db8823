// The sse build of the step, compiled here with its own flags, swept by SweepRange.h.
#include "model/LstmKernelsSse.cpp"
#include "SweepRange.h"

SweepResult sweepSse (uint64_t begin, uint64_t end, bool flush)
{
    return sweepRange<lstm_kernels_sse::Step<lstm_kernels_sse::Vec>> (begin, end, flush);
}
