// The network's own exponential, sigmoid and hyperbolic tangent, probed through the running network of
// each instruction set: with every weight zero, one step leaves sigmoid(bias) in the f, i and o gate values
// and tanh(bias) in the g gate values, so the vector code itself is what is checked.

#include "DenormalMode.h"
#include "InstructionSets.h"
#include "RT_LSTM.h"
#include "ScalarReference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr int forgetBlock = 0, cellBlock = 120;

uint32_t bitsOf (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, 4);
    return b;
}

float fromBits (uint32_t b)
{
    float x;
    std::memcpy (&x, &b, 4);
    return x;
}

// Puts up to 40 pre-activations into one gate block and returns the activated values after one step.
std::vector<float> activate (const LstmKernels& kernels, const std::vector<float>& z, int block)
{
    auto lstm = std::make_unique<RT_LSTM>();
    for (size_t j = 0; j < z.size(); ++j)
        lstm->net1.gate_bias[block + static_cast<int> (j)] = z[j];
    float sample = 0.0f;
    kernels.runSingle (lstm->net1, &sample, &sample, 1);
    return { lstm->net1.gate_values + block, lstm->net1.gate_values + block + z.size() };
}

class ActivationOnEachInstructionSet : public instruction_sets::OnEach
{
};

const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float justBelow0625 = std::nextafter (0.625f, 0.0f);
} // namespace

TEST (Activation, ConstantsHaveTheirBitPatterns)
{
    const std::pair<float, uint32_t> constants[] = {
        { 1.442695f, 0x3FB8AA3B },     { -0.693359375f, 0xBF318000 }, { 0.00021219444f, 0x395E8083 },
        { 0.0013997796f, 0x3AB778CF }, { 0.008395563f, 0x3C098D8B },  { 0.0416654f, 0x3D2AA957 },
        { 0.16666277f, 0x3E2AA9A5 },   { 0.5f, 0x3F000000 },          { 88.37626f, 0x42B0C0A5 },
        { -88.37626f, 0xC2B0C0A5 },    { 0.625f, 0x3F200000 },        { -0.0057049887f, 0xBBBAF0EA },
        { 0.020639088f, 0x3CA9134E },  { -0.053739715f, 0xBD5C1E2D }, { 0.13331442f, 0x3E088393 },
        { -0.3333328f, 0xBEAAAA99 },
    };
    for (const auto& [value, bits] : constants)
        EXPECT_EQ (bitsOf (value), bits) << value;
}

TEST (Activation, ExponentialIsExactAtZeroAndBuildsPowersOfTwo)
{
    EXPECT_EQ (reference::expApprox (0.0f), 1.0f);
    EXPECT_EQ (reference::expApprox (-88.0f), 0.0f); // m = -127 gives +0
    EXPECT_NEAR (reference::expApprox (1.0f), 2.7182817f, 2e-7f);
    EXPECT_NEAR (reference::expApprox (10.0f) / 22026.465f, 1.0f, 1e-6f);
}

TEST_P (ActivationOnEachInstructionSet, SigmoidEdgesAndClamps)
{
    const std::vector<float> z { 0.0f, 88.37626f, 100.0f, std::numeric_limits<float>::infinity(), -88.37626f, -1000.0f,
                                 fromBits (0x42B0C0A4) /* just below the clamp */, 1.0f, -1.0f, 5.5f, -20.0f, notANumber };
    const auto s = activate (*kernels, z, forgetBlock);
    EXPECT_EQ (s[0], 0.5f);
    EXPECT_EQ (s[1], 1.0f);
    EXPECT_EQ (s[2], 1.0f);
    EXPECT_EQ (s[3], 1.0f);
    EXPECT_EQ (s[4], 0.0f);
    EXPECT_EQ (s[5], 0.0f);
    for (size_t j = 6; j < 11; ++j)
        EXPECT_EQ (bitsOf (s[j]), bitsOf (reference::sigmoid (z[j]))) << z[j];
    EXPECT_NEAR (s[7], 0.7310586f, 1e-6f);
    EXPECT_TRUE (std::isnan (s[11]));
}

TEST_P (ActivationOnEachInstructionSet, TangentBranchesAndSigns)
{
    const float halfLimit = 44.18813f; // u = a + a reaches 88.37626 here
    const std::vector<float> z { 0.0f,  -1e-30f, justBelow0625, 0.625f, -0.625f, halfLimit, -50.0f, 3.0f,
                                 0.01f, 0.3f,  -0.2f, 0.5f, // a group of small values alone skips the exponential
                                 notANumber };
    const auto t = activate (*kernels, z, cellBlock);
    EXPECT_EQ (bitsOf (t[0]), bitsOf (0.0f));
    EXPECT_LT (t[1], 0.0f); // the sign survives on tiny values
    EXPECT_EQ (t[5], 1.0f);
    EXPECT_EQ (t[6], -1.0f);
    for (size_t j = 2; j < 12; ++j)
        EXPECT_EQ (bitsOf (t[j]), bitsOf (reference::tanh (z[j]))) << z[j];
    EXPECT_NEAR (t[7], 0.9950548f, 1e-6f);
    EXPECT_TRUE (std::isnan (t[12]));
}

TEST (Activation, ReferenceUsesPolynomialBelowBoundAndExponentialFromIt)
{
    // Both branches are close to tanh, so the branch is told by recomputing each one.
    const float a = justBelow0625;
    const float w = a * a;
    const float p = (((-0.0057049887f * w + 0.020639088f) * w - 0.053739715f) * w + 0.13331442f) * w - 0.3333328f;
    EXPECT_EQ (reference::tanh (a), ((p * w) * a) + a);

    const float v = 1.0f / (reference::expApprox (1.25f) + 1.0f);
    EXPECT_EQ (reference::tanh (0.625f), 1.0f - (v + v));
}

TEST_P (ActivationOnEachInstructionSet, WideSweepMatchesReference)
{
    std::vector<float> sigmoidIn, tanhIn;
    for (int j = 0; j < 40; ++j)
    {
        sigmoidIn.push_back (-95.0f + 4.75f * static_cast<float> (j));
        tanhIn.push_back (-3.0f + 0.15f * static_cast<float> (j));
    }
    const auto s = activate (*kernels, sigmoidIn, forgetBlock);
    const auto t = activate (*kernels, tanhIn, cellBlock);
    for (size_t j = 0; j < 40; ++j)
    {
        EXPECT_EQ (bitsOf (s[j]), bitsOf (reference::sigmoid (sigmoidIn[j]))) << sigmoidIn[j];
        EXPECT_EQ (bitsOf (t[j]), bitsOf (reference::tanh (tanhIn[j]))) << tanhIn[j];
    }
}

// The activations clamp their arguments where the result no longer changes (the sigmoid at 20 and below
// -88.37626, the tangent where 2|z| reaches 40): values on both sides of each clamp, and those whose
// results are denormal, keep the reference's bits with denormals kept and flushed.
TEST_P (ActivationOnEachInstructionSet, ClampsChangeNoResult)
{
    const std::vector<float> z { 19.99f, 20.0f, 20.01f, 30.0f, 87.9f, 88.37625f, -20.0f, -87.0f, -87.5f, -88.0f,
                                 -88.37625f, -88.37626f, -88.4f, -200.0f, 19.99f, -19.99f, 20.0f, -20.0f, 20.01f,
                                 43.0f, -44.0f, 44.18812f, -87.9f, 1e30f, -1e30f };
    for (bool flush : { false, true })
    {
        SCOPED_TRACE (flush ? "denormals flushed" : "denormals kept");
        auto mode = std::make_unique<DenormalMode> (flush);
        const auto s = activate (*kernels, z, forgetBlock);
        const auto t = activate (*kernels, z, cellBlock);
        std::vector<float> wantS, wantT;
        for (float x : z)
        {
            wantS.push_back (reference::sigmoid (x));
            wantT.push_back (reference::tanh (x));
        }
        mode.reset();
        for (size_t j = 0; j < z.size(); ++j)
        {
            EXPECT_EQ (bitsOf (s[j]), bitsOf (wantS[j])) << "sigmoid " << z[j];
            EXPECT_EQ (bitsOf (t[j]), bitsOf (wantT[j])) << "tanh " << z[j];
        }
    }
}

HLD_ON_EACH_INSTRUCTION_SET (ActivationOnEachInstructionSet);
