// The portable build of the step, compiled here, swept by SweepRange.h.
#include "model/LstmKernelsPortable.cpp"
#include "SweepRange.h"

SweepResult sweepPortable (uint64_t begin, uint64_t end, bool flush)
{
    return sweepRange<lstm_kernels_portable::Step<lstm_kernels_portable::Vec>> (begin, end, flush);
}
