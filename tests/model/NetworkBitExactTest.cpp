// The vector network against the plain scalar transcription: every output bit must agree, for both
// forms, across blocks, with ramps, and for each instruction set.

#include "DenormalMode.h"
#include "InstructionSets.h"
#include "ModelDocuments.h"
#include "model/RT_LSTM.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Gives a repeatable signal uniform in [-amplitude, amplitude] for a given seed.
std::vector<float> randomSignal (size_t n, uint32_t seed, float amplitude)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> sample (-amplitude, amplitude);
    std::vector<float> x (n);
    for (auto& v : x)
        v = sample (rng);
    return x;
}

void expectSameBits (const std::vector<float>& expected, const std::vector<float>& actual, const char* what)
{
    ASSERT_EQ (expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        uint32_t a, b;
        // Compares bit patterns, so -0 against +0 counts as a difference and identical NaNs count
        // as a match, where == would do the reverse.
        std::memcpy (&a, &expected[i], 4);
        std::memcpy (&b, &actual[i], 4);
        ASSERT_EQ (a, b) << what << ": sample " << i << " expected " << expected[i] << " got " << actual[i];
    }
}

std::unique_ptr<RT_LSTM> loadedNetwork (const reference::Model& model, const std::string& fileName)
{
    auto lstm = std::make_unique<RT_LSTM>();
    lstm->load_json (documents::writeDocument (fileName, documents::toJson (model)).c_str());
    // Resets after loading so the network starts from cleared state, as the reference does.
    lstm->reset();
    return lstm;
}

// 1, 7 and 333 are not multiples of any vector width, so every tail path runs. The state carries
// over from block to block.
const int blockSizes[] = { 1, 7, 64, 333, 16 };
} // namespace

TEST (NetworkBitExact, OneInputFormMatchesReferenceAcrossBlocks)
{
    for (uint32_t seed : { 1u, 2u, 3u })
    {
        const auto model = documents::randomModel (1, seed);
        auto lstm = loadedNetwork (model, "one-input.json");
        reference::Network expected (model);

        for (float amplitude : { 0.05f, 1.0f, 8.0f }) // quiet, full scale, driven hard into saturation
        {
            for (int n : blockSizes)
            {
                // The same seed repeats at each amplitude, so the three passes feed scaled copies
                // of one signal.
                const auto in = randomSignal (static_cast<size_t> (n), seed * 31u + static_cast<uint32_t> (n), amplitude);
                std::vector<float> want (in.size()), got (in.size());
                expected.process (in.data(), want.data(), n);
                lstm->process (in.data(), got.data(), n);
                expectSameBits (want, got, "one-input form");
            }
        }
    }
}

TEST (NetworkBitExact, ConditionedFormMatchesReferenceWithRamps)
{
    const auto model = documents::randomModel (2, 11);
    auto lstm = loadedNetwork (model, "two-input.json");
    reference::Network expected (model);
    float referenceLastParam = 0.0f;

    // Changing, repeated and zero-length blocks: ramps from the previous value, holds, and a skipped block.
    const std::pair<float, int> blocks[] = { { -12.0f, 64 }, { -12.0f, 32 }, { -3.5f, 100 }, { -3.5f, 0 }, { -36.0f, 7 }, { 0.0f, 1 }, { 0.0f, 50 } };
    uint32_t seed = 100;
    for (const auto& [param, n] : blocks)
    {
        const auto in = randomSignal (static_cast<size_t> (n), seed++, 0.8f);
        std::vector<float> want (in.size()), got (in.size());
        expected.process (in.data(), param, referenceLastParam, want.data(), n);
        lstm->process (in.data(), param, got.data(), n);
        expectSameBits (want, got, "conditioned form");
        // last_param takes the block's param after every block, the zero-length one included.
        EXPECT_EQ (lstm->last_param, param);
    }
}

class NetworkOnEachInstructionSet : public instruction_sets::OnEach
{
};

// Both forms of one instruction set against the reference across uneven blocks, from quiet input to
// inputs of several hundred that push every gate far into its activations' clamps, with denormals kept
// (the tests' default) and flushed (as in processBlock).
TEST_P (NetworkOnEachInstructionSet, GivesTheReferenceBits)
{
    const auto single = documents::randomModel (1, 21);
    const auto conditioned = documents::randomModel (2, 22);
    const auto one = loadedNetwork (single, "isa-one.json");
    const auto two = loadedNetwork (conditioned, "isa-two.json");

    for (bool flush : { false, true })
    {
        SCOPED_TRACE (flush ? "denormals flushed" : "denormals kept");
        const DenormalMode mode (flush);
        reference::Network expectedOne (single), expectedTwo (conditioned);
        // Copies the loaded networks so that each denormal mode starts from the same weights and
        // state.
        auto netOne = std::make_unique<LSTMNetwork<1>> (one->net1);
        auto netTwo = std::make_unique<LSTMNetwork<2>> (two->net2);
        alignas (16) float condInput[4] {};
        float lastParam = 0.0f;
        uint32_t seed = 23;

        for (float amplitude : { 0.05f, 2.0f, 400.0f })
            for (int n : blockSizes)
            {
                SCOPED_TRACE (amplitude);
                const auto in = randomSignal (static_cast<size_t> (n), seed++, amplitude);
                std::vector<float> want (in.size()), got (in.size());
                expectedOne.process (in.data(), want.data(), n);
                kernels->runSingle (*netOne, in.data(), got.data(), n);
                expectSameBits (want, got, "one-input form");

                const float param = -0.1f * amplitude; // a new value every block: the conditioning ramps
                // The ramp starts at lastParam and steps by (param - lastParam)/n toward param.
                // From 0 to -0.2 over 64 samples, the step is -0.003125.
                const ConditioningRamp ramp { lastParam, (param - lastParam) / static_cast<float> (n), true, param };
                expectedTwo.process (in.data(), param, lastParam, want.data(), n);
                kernels->runConditioned (*netTwo, condInput, in.data(), got.data(), n, ramp);
                expectSameBits (want, got, "conditioned form");
            }
    }
}

HLD_ON_EACH_INSTRUCTION_SET (NetworkOnEachInstructionSet);

TEST (NetworkBitExact, InPlaceEqualsSeparateBuffers)
{
    const auto model = documents::randomModel (1, 31);
    auto separate = loadedNetwork (model, "in-place-a.json");
    auto inPlace = loadedNetwork (model, "in-place-b.json");
    const auto in = randomSignal (500, 32, 1.0f);

    std::vector<float> out (in.size());
    separate->process (in.data(), out.data(), static_cast<int> (in.size()));
    auto buffer = in;
    // The output must match even though each sample is written over its own input.
    inPlace->process (buffer.data(), buffer.data(), static_cast<int> (buffer.size()));
    expectSameBits (out, buffer, "in place");
}

TEST (NetworkBitExact, ZeroLengthBlocksChangeOnlyLastParam)
{
    const auto model = documents::randomModel (2, 41);
    auto lstm = loadedNetwork (model, "zero-length.json");
    const auto in = randomSignal (16, 42, 1.0f);
    std::vector<float> out (in.size());
    // Two blocks of 16 give the network nonzero state and a last_param of -5 before the empty
    // calls.
    lstm->process (in.data(), -5.0f, out.data(), 16);
    lstm->process (in.data(), out.data(), 16);

    const auto before = std::make_unique<RT_LSTM> (*lstm);
    float untouched = 123.0f;
    // Counts of 0 and -1 must write no output and change no state. The only change allowed is
    // last_param taking 7.
    for (int n : { 0, -1 })
    {
        lstm->process (in.data(), &untouched, n);
        lstm->process (in.data(), 7.0f, &untouched, n);
    }
    EXPECT_EQ (untouched, 123.0f);
    EXPECT_EQ (lstm->last_param, 7.0f);
    // With last_param restored, every other byte must equal the copy.
    lstm->last_param = before->last_param;
    EXPECT_EQ (0, std::memcmp (before.get(), lstm.get(), sizeof (RT_LSTM)));
}

TEST (NetworkBitExact, ZeroNetworkPassesInputAndHalvesCell)
{
    auto lstm = std::make_unique<RT_LSTM>();
    lstm->net1.cell_state[3] = 1.0f;
    const std::vector<float> in { 0.5f, -0.25f, 1.0f };
    std::vector<float> out (3);
    lstm->process (in.data(), out.data(), 3);
    // With all weights zero, the output equals the input, as the expectation shows.
    EXPECT_EQ (out, in);
    // Zero pre-activations give 0.5 for the sigmoid gates and 0 for the tanh gate g.
    EXPECT_EQ (lstm->net1.gate_values[0], 0.5f);             // f
    EXPECT_EQ (lstm->net1.gate_values[40], 0.5f);            // i
    EXPECT_EQ (lstm->net1.gate_values[80], 0.5f);            // o
    EXPECT_EQ (lstm->net1.gate_values[120], 0.0f);           // g
    // The cell becomes 0.5*cell + 0.5*0 each sample, so 1 falls to 0.5, 0.25 and then 0.125.
    EXPECT_EQ (lstm->net1.cell_state[3], 0.125f);            // halved three times
}

TEST (NetworkBitExact, NaNPoisonsStateUntilReset)
{
    const auto model = documents::randomModel (1, 51);
    auto lstm = loadedNetwork (model, "nan.json");
    // The NaN at sample 1 enters the recurrent state, so every later output is NaN until reset()
    // clears it.
    std::vector<float> in { 0.1f, std::numeric_limits<float>::quiet_NaN(), 0.1f, 0.2f };
    std::vector<float> out (in.size());
    lstm->process (in.data(), out.data(), 4);
    EXPECT_FALSE (std::isnan (out[0]));
    for (size_t i = 1; i < out.size(); ++i)
        EXPECT_TRUE (std::isnan (out[i])) << i;

    lstm->reset();
    lstm->process (in.data(), out.data(), 1);
    EXPECT_FALSE (std::isnan (out[0]));
}

TEST (NetworkBitExact, RampStepsFromLastParamAndHoldsAfterwards)
{
    auto lstm = std::make_unique<RT_LSTM>();
    lstm->input_size = 2;
    const float in[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    float out[4];

    lstm->process (in, 1.0f, out, 4); // conditioning 0.25, 0.5, 0.75, 1.0
    EXPECT_TRUE (lstm->param_ramping);
    // The step is (1 - 0)/4, taken from a last_param of 0.
    EXPECT_EQ (lstm->param_step, 0.25f);
    EXPECT_EQ (lstm->cond_input[1], 1.0f);
    EXPECT_EQ (lstm->last_param, 1.0f);

    lstm->process (in, 1.0f, out, 4);
    // The same value as last time holds the conditioning steady and starts no ramp.
    EXPECT_FALSE (lstm->param_ramping);
    EXPECT_EQ (lstm->cond_input[1], 1.0f);

    lstm->process (in, std::numeric_limits<float>::quiet_NaN(), out, 2); // NaN always counts as a change
    EXPECT_TRUE (lstm->param_ramping);
    EXPECT_TRUE (std::isnan (lstm->cond_input[1]));
}
