/*
 * Hands out the kernel sets: the portable set in every build, and the x86 sets only where
 * HLD_X86_KERNELS is set. Without it, each x86 accessor gives nullptr and best falls back to
 * portable. AVX2 and AVX-512 are offered only when the running CPU reports them.
 */
#include "model/LstmKernels.h"

namespace lstm_kernels_portable { extern const LstmKernels kernels; }

const LstmKernels& LstmKernels::portable()
{
    return lstm_kernels_portable::kernels;
}

// The build defines HLD_X86_KERNELS where it compiles the x86 sets.
#if HLD_X86_KERNELS
namespace lstm_kernels_sse { extern const LstmKernels kernels; }
namespace lstm_kernels_avx2 { extern const LstmKernels kernels; }
namespace lstm_kernels_avx512 { extern const LstmKernels kernels; }

const LstmKernels* LstmKernels::sse()
{
    return &lstm_kernels_sse::kernels;
}

const LstmKernels* LstmKernels::avx2()
{
    // Asked of the CPU once, on the first call.
    static const bool supported = __builtin_cpu_supports ("avx2");
    return supported ? &lstm_kernels_avx2::kernels : nullptr;
}

const LstmKernels* LstmKernels::avx512()
{
    static const bool supported = __builtin_cpu_supports ("avx512f");
    return supported ? &lstm_kernels_avx512::kernels : nullptr;
}

const LstmKernels& LstmKernels::best()
{
    // Fixed on the first call: AVX-512F, else AVX2, else SSE2, which needs no check.
    static const LstmKernels& chosen = avx512() != nullptr ? *avx512() : avx2() != nullptr ? *avx2() : *sse();
    return chosen;
}
#else
const LstmKernels* LstmKernels::sse() { return nullptr; }
const LstmKernels* LstmKernels::avx2() { return nullptr; }
const LstmKernels* LstmKernels::avx512() { return nullptr; }

const LstmKernels& LstmKernels::best()
{
    return portable();
}
#endif
