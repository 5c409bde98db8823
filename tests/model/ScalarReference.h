/*
 * A scalar reference for the network's arithmetic. expApprox, sigmoid and tanh rebuild the
 * activations from a polynomial and an exponent written into float bits. Model holds the weights
 * in the document's row layout, and Network steps a 40-unit state through them. Each step computes
 * all four gates from the old h, then updates c and h, then sums the dense layer. process adds the
 * input to that output; the two-input form ramps the conditioning over the block and leaves
 * lastParam at the target.
 */
#pragma once

// A plain scalar transcription of the network's arithmetic, kept apart from the vector code so the tests
// can hold it to the same results bit for bit. Works from the document's own layout (PyTorch gate rows
// i, f, g, o), so it also checks where the loader puts every weight.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace reference
{
inline float expApprox (float x)
{
    // m is the nearest integer to x/ln2; r = x - m*ln2, with ln2 split into a short high part
    // (355/512) and a small correction.
    const float m = std::nearbyint (x * 1.442695f);
    const float r = (m * -0.693359375f + x) + m * 0.00021219444f;
    const float s = (((0.0013997796f * r + 0.008395563f) * r + 0.0416654f) * r + 0.16666277f) * r + 0.5f;
    const float q = ((r * r) * s + r) + 1.0f;
    // 2^m is made by adding m to the exponent field of 1.0f, e.g. m = 3 gives 0x41000000, which is
    // 8.0f.
    const uint32_t bits = 0x3f800000u + (static_cast<uint32_t> (static_cast<int32_t> (m)) << 23);
    float powerOfTwo;
    std::memcpy (&powerOfTwo, &bits, sizeof (bits));
    return powerOfTwo * q;
}

inline float sigmoid (float z)
{
    if (std::isnan (z))
        return z;
    // Past the cutoff the limits are returned directly, so expApprox only sees arguments below it.
    if (z >= 88.37626f)
        return 1.0f;
    if (z <= -88.37626f)
        return 0.0f;
    return 1.0f / (expApprox (-z) + 1.0f);
}

inline float tanh (float z)
{
    if (std::isnan (z))
        return z;
    const float a = std::fabs (z);
    float t;
    // Small |z| uses the odd polynomial a + a^3*p(a^2); larger |z| uses 1 - 2/(e^(2a)+1).
    if (a < 0.625f)
    {
        const float w = a * a;
        const float p = (((-0.0057049887f * w + 0.020639088f) * w - 0.053739715f) * w + 0.13331442f) * w - 0.3333328f;
        t = ((p * w) * a) + a;
    }
    else
    {
        const float u = a + a;
        if (u >= 88.37626f)
            t = 1.0f;
        else
        {
            const float v = 1.0f / (expApprox (u) + 1.0f);
            t = 1.0f - (v + v);
        }
    }
    // Restoring the sign last makes the result odd in z and keeps -0 as -0.
    return std::copysign (t, z);
}

// Weights in the document's form; rows 0-39 i, 40-79 f, 80-119 g, 120-159 o.
struct Model
{
    int inputs = 1;
    std::vector<std::vector<float>> weightIh; // 160 x inputs
    std::vector<std::vector<float>> weightHh; // 160 x 40
    std::vector<float> biasIh, biasHh;        // 160
    std::vector<float> linWeight;             // 40
    float linBias = 0.0f;
};

struct Network
{
    const Model& model;
    float h[40] {};
    float c[40] {};

    explicit Network (const Model& m) : model (m) {}

    // Recurrent sum in k order, then the two biases, then the input term: this grouping fixes the
    // rounding the vector code must match.
    float preActivation (int rowOffset, int j, const float* x) const
    {
        const int row = rowOffset + j;
        float r = 0.0f;
        for (int k = 0; k < 40; ++k)
            r = r + model.weightHh[row][k] * h[k];
        const float bias = model.biasIh[row] + model.biasHh[row];
        float input;
        if (model.inputs == 1)
            input = model.weightIh[row][0] * x[0];
        else
            input = model.weightIh[row][0] * x[0] + model.weightIh[row][1] * x[1];
        return (r + bias) + input;
    }

    float step (const float* x)
    {
        // Every gate reads the previous h, so h is only overwritten after all four are computed.
        float f[40], i[40], o[40], g[40];
        for (int j = 0; j < 40; ++j)
        {
            i[j] = sigmoid (preActivation (0, j, x));
            f[j] = sigmoid (preActivation (40, j, x));
            g[j] = tanh (preActivation (80, j, x));
            o[j] = sigmoid (preActivation (120, j, x));
        }
        for (int j = 0; j < 40; ++j)
            c[j] = (g[j] * i[j]) + (f[j] * c[j]);
        for (int j = 0; j < 40; ++j)
            h[j] = tanh (c[j]) * o[j];

        // Four interleaved partial sums over h[4t+l], combined pairwise.
        float p[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        for (int t = 0; t < 10; ++t)
            for (int l = 0; l < 4; ++l)
                p[l] = p[l] + h[4 * t + l] * model.linWeight[4 * t + l];
        return ((p[0] + p[1]) + (p[2] + p[3])) + model.linBias;
    }

    void process (const float* in, float* out, int n)
    {
        for (int s = 0; s < n; ++s)
        {
            const float x[2] = { in[s], 0.0f };
            const float y = step (x);
            out[s] = y + in[s];
        }
    }

    // The two-input form with its conditioning ramp; lastParam is carried by the caller.
    void process (const float* in, float param, float& lastParam, float* out, int n)
    {
        // An empty block only adopts the new target.
        if (n < 1)
        {
            lastParam = param;
            return;
        }
        const bool ramping = ! (param == lastParam);
        const float stepSize = ramping ? (param - lastParam) / static_cast<float> (n) : 0.0f;
        for (int s = 0; s < n; ++s)
        {
            // Sample s gets lastParam + (s+1)*step, e.g. from 0 to -12 over 4 samples: -3, -6, -9,
            // -12.
            const float conditioning = ramping ? static_cast<float> (s + 1) * stepSize + lastParam : param;
            const float x[2] = { in[s], conditioning };
            const float y = step (x);
            out[s] = y + in[s];
        }
        lastParam = param;
    }
};
} // namespace reference
