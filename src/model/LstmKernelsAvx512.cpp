// Sixteen-lane AVX-512F build of the network step, chosen at run time only on CPUs that have AVX-512F.
// AVX-512F brings its own fused multiply-add, so -ffp-contract=off alone keeps products and sums apart
// here; the tests hold this set to the same bits as the others.
#include "model/LstmKernels.h"

#include <immintrin.h>
#include <cstring>
#include <initializer_list>

namespace lstm_kernels_avx512
{
// Several operations use the zero-masking form with every lane selected: it is the plain instruction, while
// GCC 12's plain forms start from an undefined register that -Wmaybe-uninitialized reports.
struct Vec
{
    using T = __m512;
    using Mask = __mmask16;
    static constexpr int lanes = 16;

    static T load (const float* p) { return _mm512_loadu_ps (p); }
    static void store (float* p, T v) { _mm512_storeu_ps (p, v); }
    // A row of 40 ends with 8 units: the last vector of a row reads and writes only its first eight lanes.
    // Plain 256-bit moves rather than masked ones: GCC cannot tell where a masked load reads, so it would
    // keep the running sums in memory around each one. The 256-bit load clears the upper lanes, and
    // nothing computed in them is ever stored.
    template <int count>
    static T loadFirst (const float* p)
    {
        static_assert (count == 8);
        return _mm512_castps256_ps512 (_mm256_loadu_ps (p));
    }
    template <int count>
    static void storeFirst (float* p, T v)
    {
        static_assert (count == 8);
        _mm512_mask_storeu_ps (p, 0x00ff, v);
    }
    // Eight units from lower in the lower lanes and eight from upper above them.
    template <int count>
    static T loadHalves (const float* lower, const float* upper)
    {
        static_assert (count == 8);
        const __m512d low = _mm512_castps_pd (_mm512_castps256_ps512 (_mm256_loadu_ps (lower)));
        return _mm512_castpd_ps (_mm512_maskz_insertf64x4 (0xff, low, _mm256_castps_pd (_mm256_loadu_ps (upper)), 1));
    }
    static T swapHalves (T v) { return _mm512_maskz_shuffle_f32x4 (allLanes, v, v, 0x4e); }

    static T set (float x) { return _mm512_set1_ps (x); }
    static T zero() { return _mm512_setzero_ps(); }
    static T add (T a, T b) { return _mm512_add_ps (a, b); }
    static T sub (T a, T b) { return _mm512_sub_ps (a, b); }
    static T mul (T a, T b) { return _mm512_mul_ps (a, b); }
    static T div (T a, T b) { return _mm512_div_ps (a, b); }
    // Sign-bit work through the integer forms: the float ones need AVX-512DQ.
    static T abs (T a) { return bits (_mm512_and_epi32 (bits (a), _mm512_set1_epi32 (~signBit))); }
    static T copySign (T magnitude, T sign)
    {
        // magnitude | (sign & sign bit) in one instruction.
        return bits (_mm512_ternarylogic_epi32 (bits (magnitude), bits (sign), _mm512_set1_epi32 (signBit), 0xf8));
    }
    // max (limit, x) and min (limit, x); both give x when x is NaN.
    static T atLeast (T limit, T x) { return _mm512_maskz_max_ps (allLanes, limit, x); }
    static T atMost (T limit, T x) { return _mm512_maskz_min_ps (allLanes, limit, x); }

    // Ordered comparisons: a NaN lane is never selected.
    static Mask less (T a, T b) { return _mm512_cmp_ps_mask (a, b, _CMP_LT_OQ); }
    static Mask lessOrEqual (T a, T b) { return _mm512_cmp_ps_mask (a, b, _CMP_LE_OQ); }
    static T select (Mask mask, T whenSet, T otherwise) { return _mm512_mask_blend_ps (mask, otherwise, whenSet); }
    static T zeroWhere (Mask mask, T x) { return _mm512_maskz_mov_ps (static_cast<Mask> (~mask), x); }
    static bool allSet (Mask mask) { return mask == allLanes; }
    static bool noneSet (Mask mask) { return mask == 0; }

    static __m512i roundToInt (T x) { return _mm512_maskz_cvtps_epi32 (allLanes, x); }
    static T toFloat (__m512i m) { return _mm512_maskz_cvtepi32_ps (allLanes, m); }
    // q * 2^m in one instruction; the same product as the bit-built power of two while 2^m is a normal
    // number, which the callers' clamps ensure.
    static T scaleByPowerOfTwo (T q, T m, __m512i) { return _mm512_maskz_scalef_ps (allLanes, q, m); }

private:
    static constexpr int signBit = static_cast<int> (0x80000000u);
    static constexpr Mask allLanes = 0xffff;
    static __m512i bits (T v) { return _mm512_castps_si512 (v); }
    static T bits (__m512i v) { return _mm512_castsi512_ps (v); }
};

constexpr const char* kernelName = "avx512";

#include "model/LstmStep.inl"
} // namespace lstm_kernels_avx512
