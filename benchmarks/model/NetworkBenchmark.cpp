// Network steps per second on one thread, for each form and each instruction set this CPU runs.
// Stereo at 48000 Hz with 4x oversampling needs 2 x 4 x 48000 = 384,000 steps per second; the
// "x_needed" counter says how many times that this path delivers.

#include "LstmKernels.h"
#include "RT_LSTM.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double stepsNeeded = 2.0 * 4.0 * 48000.0;
constexpr int blockSize = 512;

template <size_t Size>
void fillRandom (float (&values)[Size], std::mt19937& rng, float scale)
{
    std::uniform_real_distribution<float> d (-scale, scale);
    for (auto& v : values)
        v = d (rng);
}

std::unique_ptr<RT_LSTM> randomNetwork()
{
    std::mt19937 rng (5);
    auto lstm = std::make_unique<RT_LSTM>();
    for (auto* net : { &lstm->net1 })
    {
        fillRandom (net->single_input_weights, rng, 1.0f);
        fillRandom (net->recurrent_weights, rng, 0.3f);
        fillRandom (net->gate_bias, rng, 0.3f);
        fillRandom (net->dense_weights, rng, 0.3f);
    }
    fillRandom (lstm->net2.input_weights, rng, 1.0f);
    fillRandom (lstm->net2.recurrent_weights, rng, 0.3f);
    fillRandom (lstm->net2.gate_bias, rng, 0.3f);
    fillRandom (lstm->net2.dense_weights, rng, 0.3f);
    return lstm;
}

std::vector<float> guitarLikeBlock()
{
    std::mt19937 rng (9);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    std::vector<float> block (blockSize);
    for (auto& v : block)
        v = noise (rng);
    return block;
}

void reportSteps (benchmark::State& state)
{
    const auto steps = static_cast<double> (state.iterations()) * blockSize;
    state.SetItemsProcessed (static_cast<int64_t> (steps));
    state.counters["x_needed"] = benchmark::Counter (steps / stepsNeeded, benchmark::Counter::kIsRate);
}

const LstmKernels* kernelsFor (int index)
{
    return index == 0 ? &LstmKernels::sse() : LstmKernels::avx2();
}

void singleInput (benchmark::State& state)
{
    const auto* kernels = kernelsFor (static_cast<int> (state.range (0)));
    if (kernels == nullptr)
        return state.SkipWithError ("instruction set not available");
    state.SetLabel (kernels->name);
    auto lstm = randomNetwork();
    auto block = guitarLikeBlock();
    for (auto _ : state)
    {
        kernels->runSingle (lstm->net1, block.data(), block.data(), blockSize);
        benchmark::DoNotOptimize (block.data());
    }
    reportSteps (state);
}

void conditioned (benchmark::State& state)
{
    const auto* kernels = kernelsFor (static_cast<int> (state.range (0)));
    if (kernels == nullptr)
        return state.SkipWithError ("instruction set not available");
    state.SetLabel (kernels->name);
    auto lstm = randomNetwork();
    auto block = guitarLikeBlock();
    const ConditioningRamp ramp { -12.0f, 0.01f, true, -6.88f };
    for (auto _ : state)
    {
        kernels->runConditioned (lstm->net2, lstm->cond_input, block.data(), block.data(), blockSize, ramp);
        benchmark::DoNotOptimize (block.data());
    }
    reportSteps (state);
}

// What the processor calls: the public entry with the CPU's best instruction set.
void processEntry (benchmark::State& state)
{
    auto lstm = randomNetwork();
    auto block = guitarLikeBlock();
    state.SetLabel (LstmKernels::best().name);
    for (auto _ : state)
    {
        lstm->process (block.data(), block.data(), blockSize);
        benchmark::DoNotOptimize (block.data());
    }
    reportSteps (state);
}
} // namespace

BENCHMARK (singleInput)->Arg (0)->Arg (1);
BENCHMARK (conditioned)->Arg (0)->Arg (1);
BENCHMARK (processEntry);

BENCHMARK_MAIN();
