// Four-lane SSE2 build of the network step: the baseline every x86-64 CPU runs.
#include "model/LstmKernels.h"

#include <immintrin.h>
#include <cstring>
#include <initializer_list>

namespace lstm_kernels_sse
{
struct Vec
{
    using T = __m128;
    static constexpr int lanes = 4;

    static T load (const float* p) { return _mm_load_ps (p); }
    static void store (float* p, T v) { _mm_store_ps (p, v); }
    static T set (float x) { return _mm_set1_ps (x); }
    static T zero() { return _mm_setzero_ps(); }
    static T add (T a, T b) { return _mm_add_ps (a, b); }
    static T sub (T a, T b) { return _mm_sub_ps (a, b); }
    static T mul (T a, T b) { return _mm_mul_ps (a, b); }
    static T div (T a, T b) { return _mm_div_ps (a, b); }
    static T abs (T a) { return _mm_andnot_ps (_mm_set1_ps (-0.0f), a); }
    static T copySign (T magnitude, T sign) { return _mm_or_ps (magnitude, _mm_and_ps (sign, _mm_set1_ps (-0.0f))); }
    // max (limit, x) and min (limit, x); both give x when x is NaN.
    static T atLeast (T limit, T x) { return _mm_max_ps (limit, x); }
    static T atMost (T limit, T x) { return _mm_min_ps (limit, x); }

    // Ordered comparisons: a NaN lane is never selected.
    static T less (T a, T b) { return _mm_cmplt_ps (a, b); }
    static T lessOrEqual (T a, T b) { return _mm_cmple_ps (a, b); }
    static T select (T mask, T whenSet, T otherwise) { return _mm_or_ps (_mm_and_ps (mask, whenSet), _mm_andnot_ps (mask, otherwise)); }
    static T zeroWhere (T mask, T x) { return _mm_andnot_ps (mask, x); }
    static bool allSet (T mask) { return _mm_movemask_ps (mask) == 0xf; }
    static bool noneSet (T mask) { return _mm_movemask_ps (mask) == 0; }

    // Round to nearest, ties to even (the default rounding mode).
    static __m128i roundToInt (T x) { return _mm_cvtps_epi32 (x); }
    static T toFloat (__m128i m) { return _mm_cvtepi32_ps (m); }
    // q * 2^m, with 2^m built by adding m to the biased exponent of 1.0.
    static T scaleByPowerOfTwo (T q, T, __m128i m)
    {
        return _mm_mul_ps (_mm_castsi128_ps (_mm_add_epi32 (_mm_slli_epi32 (m, 23), _mm_set1_epi32 (0x3f800000))), q);
    }
};

constexpr const char* kernelName = "sse";

#include "model/LstmStep.inl"
} // namespace lstm_kernels_sse
