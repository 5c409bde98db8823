// Four-lane build of the network step in plain C++, for every CPU: each vector operation is a loop over
// four lanes doing what the SSE instruction does to each lane, down to the bits of masks, NaNs and
// out-of-range conversions, so this set gives the same results as the x86 sets. Compilers turn the loops
// into NEON on arm64.
#include "model/LstmKernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace lstm_kernels_portable
{
struct Vec
{
    static constexpr int lanes = 4;
    struct T { float lane[lanes]; };
    // Every bit of a lane set or none, as the SSE comparisons give.
    struct Mask { uint32_t lane[lanes]; };
    struct Int { int32_t lane[lanes]; };

    static T load (const float* p)
    {
        T r;
        std::memcpy (r.lane, p, sizeof (r.lane));
        return r;
    }
    static void store (float* p, T v) { std::memcpy (p, v.lane, sizeof (v.lane)); }
    static T set (float x) { return { { x, x, x, x } }; }
    static T zero() { return set (0.0f); }
    static T add (T a, T b) { return map (a, b, [] (float x, float y) { return x + y; }); }
    static T sub (T a, T b) { return map (a, b, [] (float x, float y) { return x - y; }); }
    static T mul (T a, T b) { return map (a, b, [] (float x, float y) { return x * y; }); }
    static T div (T a, T b) { return map (a, b, [] (float x, float y) { return x / y; }); }
    static T abs (T a) { return mapBits (a, a, [] (uint32_t x, uint32_t) { return x & ~signBit; }); }
    static T copySign (T magnitude, T sign)
    {
        return mapBits (magnitude, sign, [] (uint32_t m, uint32_t s) { return m | (s & signBit); });
    }
    // max (limit, x) and min (limit, x) as maxps and minps: x unless limit is strictly beyond it, so x
    // when either is NaN.
    static T atLeast (T limit, T x) { return select (less (x, limit), limit, x); }
    static T atMost (T limit, T x) { return select (less (limit, x), limit, x); }

    // Ordered comparisons: a NaN lane is never selected.
    static Mask less (T a, T b) { return compare (a, b, [] (float x, float y) { return x < y; }); }
    static Mask lessOrEqual (T a, T b) { return compare (a, b, [] (float x, float y) { return x <= y; }); }
    static T select (Mask mask, T whenSet, T otherwise)
    {
        T r;
        for (int l = 0; l < lanes; ++l)
            r.lane[l] = fromBits ((mask.lane[l] & bitsOf (whenSet.lane[l])) | (~mask.lane[l] & bitsOf (otherwise.lane[l])));
        return r;
    }
    static T zeroWhere (Mask mask, T x) { return select (mask, zero(), x); }
    static bool allSet (Mask mask) { return (mask.lane[0] & mask.lane[1] & mask.lane[2] & mask.lane[3]) != 0; }
    static bool noneSet (Mask mask) { return (mask.lane[0] | mask.lane[1] | mask.lane[2] | mask.lane[3]) == 0; }

    // As cvtps2dq: to nearest, ties to even, in the current rounding mode; a NaN or a value outside the
    // 32-bit range gives the lowest integer.
    static Int roundToInt (T x)
    {
        // Masks rather than branches, so the loop stays a vector loop.
        Int r;
        for (int l = 0; l < lanes; ++l)
        {
            const float v = x.lane[l];
            const uint32_t inRange = 0u - static_cast<uint32_t> ((v >= -2147483648.0f) & (v < 2147483648.0f));
            const auto converted = static_cast<uint32_t> (static_cast<int32_t> (std::nearbyint (fromBits (bitsOf (v) & inRange))));
            r.lane[l] = static_cast<int32_t> ((converted & inRange) | (0x80000000u & ~inRange));
        }
        return r;
    }
    static T toFloat (Int m)
    {
        T r;
        for (int l = 0; l < lanes; ++l)
            r.lane[l] = static_cast<float> (m.lane[l]);
        return r;
    }
    // q * 2^m, with 2^m built by adding m to the biased exponent of 1.0 (wrapping as the integer lanes do).
    static T scaleByPowerOfTwo (T q, T, Int m)
    {
        T r;
        for (int l = 0; l < lanes; ++l)
            r.lane[l] = fromBits ((static_cast<uint32_t> (m.lane[l]) << 23) + 0x3f800000u) * q.lane[l];
        return r;
    }

private:
    static constexpr uint32_t signBit = 0x80000000u;

    static uint32_t bitsOf (float x)
    {
        uint32_t b;
        std::memcpy (&b, &x, sizeof (b));
        return b;
    }
    static float fromBits (uint32_t b)
    {
        float x;
        std::memcpy (&x, &b, sizeof (x));
        return x;
    }

    template <class F>
    static T map (T a, T b, F f)
    {
        T r;
        for (int l = 0; l < lanes; ++l)
            r.lane[l] = f (a.lane[l], b.lane[l]);
        return r;
    }
    template <class F>
    static T mapBits (T a, T b, F f)
    {
        T r;
        for (int l = 0; l < lanes; ++l)
            r.lane[l] = fromBits (f (bitsOf (a.lane[l]), bitsOf (b.lane[l])));
        return r;
    }
    template <class F>
    static Mask compare (T a, T b, F f)
    {
        Mask r;
        for (int l = 0; l < lanes; ++l)
            r.lane[l] = 0u - static_cast<uint32_t> (f (a.lane[l], b.lane[l]));
        return r;
    }
};

constexpr const char* kernelName = "portable";

#include "model/LstmStep.inl"
} // namespace lstm_kernels_portable
