#pragma once

#include "model/LSTMNetwork.h"

// The constants of the network's exponential, sigmoid and hyperbolic tangent. Each decimal converts to
// exactly one float; a change of one bit changes every result the kernels give.
namespace lstm_activation
{
constexpr float log2e = 1.442695f;
constexpr float ln2HighNegated = -0.693359375f; // few mantissa bits, so m * it is exact
constexpr float ln2Low = 0.00021219444f;
constexpr float expPolynomial[] = { 0.0013997796f, 0.008395563f, 0.0416654f, 0.16666277f, 0.5f }; // highest power first
constexpr float expRange = 88.37626f; // beyond it the sigmoid is exactly 0 or 1
constexpr float tanhPolynomialBound = 0.625f;
constexpr float tanhPolynomial[] = { -0.0057049887f, 0.020639088f, -0.053739715f, 0.13331442f, -0.3333328f }; // highest first
} // namespace lstm_activation

// Where the two-input form's conditioning value starts and how it moves across one block.
struct ConditioningRamp
{
    float start = 0.0f;  // value before the block (the previous call's param)
    float step = 0.0f;   // per-sample increment when ramping
    bool ramping = false;
    float target = 0.0f; // value used for every sample when not ramping
};

// Runs a network over a block of samples, one set of functions per instruction set. Every set keeps the
// same order of operations, so all of them give bit-identical results; only the lane width differs.
// Real-time safe: no allocation, no locks, no calls out.
struct LstmKernels
{
    using SingleRunner = void (*) (LSTMNetwork<1>& net, const float* in, float* out, int n);
    using ConditionedRunner = void (*) (LSTMNetwork<2>& net, float* condInput, const float* in, float* out,
                                        int n, const ConditioningRamp& ramp);

    const char* name;
    SingleRunner runSingle;
    ConditionedRunner runConditioned;

    // Plain four-lane loops: built for every CPU.
    static const LstmKernels& portable();
    // Four-lane SSE2, the x86-64 baseline; nullptr in a build for another CPU.
    static const LstmKernels* sse();
    // Eight-lane AVX2, or nullptr when this CPU or build lacks it.
    static const LstmKernels* avx2();
    // Sixteen-lane AVX-512F, or nullptr when this CPU or build lacks it.
    static const LstmKernels* avx512();
    // The widest set this CPU runs; chosen once.
    static const LstmKernels& best();
};
