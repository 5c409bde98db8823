// Eight-lane AVX2 build of the network step. Compiled with -mavx2 but without FMA, so no product and
// sum are ever fused; chosen at run time only on CPUs that have AVX2.
#include "model/LstmKernels.h"

#include <immintrin.h>
#include <cstring>
#include <initializer_list>

namespace lstm_kernels_avx2
{
struct Vec
{
    using T = __m256;
    static constexpr int lanes = 8;

    // Rows of 40 floats in 64-byte aligned arrays start on 32-byte boundaries: no load splits a cache line.
    static T load (const float* p) { return _mm256_loadu_ps (p); }
    static void store (float* p, T v) { _mm256_storeu_ps (p, v); }
    static T set (float x) { return _mm256_set1_ps (x); }
    static T zero() { return _mm256_setzero_ps(); }
    static T add (T a, T b) { return _mm256_add_ps (a, b); }
    static T sub (T a, T b) { return _mm256_sub_ps (a, b); }
    static T mul (T a, T b) { return _mm256_mul_ps (a, b); }
    static T div (T a, T b) { return _mm256_div_ps (a, b); }
    static T abs (T a) { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), a); }
    static T copySign (T magnitude, T sign) { return _mm256_or_ps (magnitude, _mm256_and_ps (sign, _mm256_set1_ps (-0.0f))); }
    static T atLeast (T limit, T x) { return _mm256_max_ps (limit, x); }
    static T atMost (T limit, T x) { return _mm256_min_ps (limit, x); }

    static T less (T a, T b) { return _mm256_cmp_ps (a, b, _CMP_LT_OQ); }
    static T lessOrEqual (T a, T b) { return _mm256_cmp_ps (a, b, _CMP_LE_OQ); }
    static T select (T mask, T whenSet, T otherwise) { return _mm256_blendv_ps (otherwise, whenSet, mask); }
    static T zeroWhere (T mask, T x) { return _mm256_andnot_ps (mask, x); }
    static bool allSet (T mask) { return _mm256_movemask_ps (mask) == 0xff; }
    static bool noneSet (T mask) { return _mm256_movemask_ps (mask) == 0; }

    static __m256i roundToInt (T x) { return _mm256_cvtps_epi32 (x); }
    static T toFloat (__m256i m) { return _mm256_cvtepi32_ps (m); }
    static T scaleByPowerOfTwo (T q, T, __m256i m)
    {
        return _mm256_mul_ps (_mm256_castsi256_ps (_mm256_add_epi32 (_mm256_slli_epi32 (m, 23), _mm256_set1_epi32 (0x3f800000))), q);
    }
};

constexpr const char* kernelName = "avx2";

#include "model/LstmStep.inl"
} // namespace lstm_kernels_avx2
