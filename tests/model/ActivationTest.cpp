// The network's own exponential, sigmoid and hyperbolic tangent, probed through the running network of
// each instruction set: with every weight zero, one step leaves sigmoid(bias) in the f, i and o gate values
// and tanh(bias) in the g gate values, so the vector code itself is what is checked.

#include "DenormalMode.h"
#include "InstructionSets.h"
#include "model/RT_LSTM.h"
#include "ScalarReference.h"

#include <gtest/gtest.h>

#include <cmath>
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

TEST (Activation, KernelConstantsHaveTheirBitPatterns)
{
    using namespace lstm_activation;
    const std::pair<float, uint32_t> constants[] = {
        { log2e, 0x3FB8AA3B },            { ln2HighNegated, 0xBF318000 },    { ln2Low, 0x395E8083 },
        { expPolynomial[0], 0x3AB778CF }, { expPolynomial[1], 0x3C098D8B },  { expPolynomial[2], 0x3D2AA957 },
        { expPolynomial[3], 0x3E2AA9A5 }, { expPolynomial[4], 0x3F000000 },  { expRange, 0x42B0C0A5 },
        { -expRange, 0xC2B0C0A5 },        { tanhPolynomialBound, 0x3F200000 }, { tanhPolynomial[0], 0xBBBAF0EA },
        { tanhPolynomial[1], 0x3CA9134E }, { tanhPolynomial[2], 0xBD5C1E2D }, { tanhPolynomial[3], 0x3E088393 },
        { tanhPolynomial[4], 0xBEAAAA99 },
    };
    for (const auto& [value, bits] : constants)
        EXPECT_EQ (bitsOf (value), bits) << value;
}

// Held to the true functions rather than to the reference, so a fault both share still shows. Far below
// zero the sigmoid is about exp(z), so the sweep also shows 2^m built right for m up to 123.
TEST_P (ActivationOnEachInstructionSet, StayCloseToTheTrueFunctions)
{
    std::vector<float> sigmoidIn, tanhIn;
    for (int j = 0; j < 40; ++j)
    {
        sigmoidIn.push_back (-85.0f + 2.6f * static_cast<float> (j));
        tanhIn.push_back (-9.0f + 0.45f * static_cast<float> (j) + 0.01f);
    }
    const auto s = activate (*kernels, sigmoidIn, forgetBlock);
    const auto t = activate (*kernels, tanhIn, cellBlock);
    for (size_t j = 0; j < 40; ++j)
    {
        const double trueSigmoid = 1.0 / (1.0 + std::exp (-static_cast<double> (sigmoidIn[j])));
        EXPECT_NEAR (s[j] / trueSigmoid, 1.0, 1e-6) << sigmoidIn[j];
        EXPECT_NEAR (t[j], std::tanh (static_cast<double> (tanhIn[j])), 3e-7) << tanhIn[j];
    }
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

// The branch point of the kernels' tangent. Both forms are close to tanh: at 0.625 their bits differ,
// and below it the check takes the nearest value where they differ too.
TEST_P (ActivationOnEachInstructionSet, TangentIsThePolynomialBelow0625AndTheExponentialFormFromIt)
{
    const auto polynomialForm = [] (float a)
    {
        const float w = a * a;
        const float p = (((-0.0057049887f * w + 0.020639088f) * w - 0.053739715f) * w + 0.13331442f) * w - 0.3333328f;
        return ((p * w) * a) + a;
    };
    const auto exponentialForm = [] (float a)
    {
        const float v = 1.0f / (reference::expApprox (a + a) + 1.0f);
        return 1.0f - (v + v);
    };
    const float at = 0.625f;
    float below = justBelow0625;
    while (below > 0.62f && polynomialForm (below) == exponentialForm (below))
        below = std::nextafter (below, 0.0f);
    ASSERT_NE (polynomialForm (below), exponentialForm (below));
    ASSERT_NE (polynomialForm (at), exponentialForm (at));

    const auto t = activate (*kernels, { below, -below, at, -at }, cellBlock);
    EXPECT_EQ (t[0], polynomialForm (below));
    EXPECT_EQ (t[1], -polynomialForm (below));
    EXPECT_EQ (t[2], exponentialForm (at));
    EXPECT_EQ (t[3], -exponentialForm (at));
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
