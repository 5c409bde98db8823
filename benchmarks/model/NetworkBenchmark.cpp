// Network steps per second on one thread, for each instruction set this CPU runs and both process forms.
// Stereo at 48000 Hz with 4x oversampling needs 2 x 4 x 48000 = 384,000 steps per second; the "x_384k"
// counter says how many times that a path delivers.
//
// The input is audio-level: plucked notes at peaks from -24 to 0 dBFS at the oversampled rate, read block
// after block from a long recording and never fed back, through a shipped Ultra model. The saturated case
// (labelled) drives the inputs to several hundred, where every gate sits in its activations' clamps.
// Denormals are flushed while the network runs, as processBlock does.
//
// For figures on a shared machine, run with --benchmark_repetitions=9
// --benchmark_enable_random_interleaving=true and read the medians.

#include "DenormalMode.h"
#include "model/LstmKernels.h"
#include "model/RT_LSTM.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double stepsNeeded = 2.0 * 4.0 * 48000.0;
constexpr double oversampledRate = 4.0 * 48000.0;
constexpr int blockSize = 512;

enum class Input { audio = 0, saturated = 1 };

// A shipped Ultra model in net1; net2 gets the same weights plus a conditioning column.
std::unique_ptr<RT_LSTM> shippedNetwork()
{
    auto lstm = std::make_unique<RT_LSTM>();
    lstm->load_json (HLD_MODELS_DIR "/HL1_ultra.json");

    const auto& one = lstm->net1;
    auto& two = lstm->net2;
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> conditioning (-0.05f, 0.05f);
    for (int q = 0; q < 4; ++q)
        for (int j = 0; j < 40; ++j)
        {
            two.input_weights[LSTMNetwork<2>::inputIndex (q, 0, j)] = one.single_input_weights[LSTMNetwork<1>::gateIndex (q, j)];
            two.input_weights[LSTMNetwork<2>::inputIndex (q, 1, j)] = conditioning (rng);
        }
    std::copy (std::begin (one.recurrent_weights), std::end (one.recurrent_weights), two.recurrent_weights);
    std::copy (std::begin (one.gate_bias), std::end (one.gate_bias), two.gate_bias);
    std::copy (std::begin (one.dense_weights), std::end (one.dense_weights), two.dense_weights);
    two.dense_bias = one.dense_bias;
    return lstm;
}

// Two seconds of plucked guitar-like notes (decaying harmonics), each note peaking at the next level of
// -24, -18, -12, -6 and 0 dBFS.
std::vector<float> pluckedNotes()
{
    const double frequencies[] = { 82.41, 110.0, 146.83, 196.0, 246.94, 329.63, 220.0, 164.81, 123.47, 98.0 };
    const double levelsDb[] = { -24.0, -18.0, -12.0, -6.0, 0.0 };
    const int noteLength = static_cast<int> (0.2 * oversampledRate);
    std::vector<float> signal;
    int index = 0;
    for (double f : frequencies)
    {
        std::vector<double> note (static_cast<size_t> (noteLength));
        double peak = 0.0;
        for (int i = 0; i < noteLength; ++i)
        {
            const double t = i / oversampledRate;
            double v = 0.0;
            for (int h = 1; h <= 8; ++h)
                v += std::sin (2.0 * M_PI * f * h * t) * std::exp (-t * (3.0 + 2.0 * h)) / h;
            note[static_cast<size_t> (i)] = v;
            peak = std::max (peak, std::abs (v));
        }
        const double gain = std::pow (10.0, levelsDb[index++ % 5] / 20.0) / peak;
        for (double v : note)
            signal.push_back (static_cast<float> (v * gain));
    }
    return signal;
}

// Noise of several hundred: the inputs a network reaches when its own output is fed back in.
std::vector<float> saturatingNoise()
{
    std::mt19937 rng (9);
    std::uniform_real_distribution<float> sample (-400.0f, 400.0f);
    std::vector<float> signal (static_cast<size_t> (oversampledRate));
    for (auto& v : signal)
        v = sample (rng);
    return signal;
}

const std::vector<float>& inputFor (Input input)
{
    static const auto notes = pluckedNotes();
    static const auto noise = saturatingNoise();
    return input == Input::audio ? notes : noise;
}

const LstmKernels* kernelsFor (int64_t index)
{
    switch (index)
    {
        case 0: return &LstmKernels::portable();
        case 1: return LstmKernels::sse();
        case 2: return LstmKernels::avx2();
        default: return LstmKernels::avx512();
    }
}

std::string labelFor (const LstmKernels& kernels, Input input)
{
    return std::string (kernels.name) + (input == Input::audio ? ", audio -24..0 dBFS" : ", SATURATED input |x| <= 400");
}

// The instruction set the arguments name (isa, saturated), with the benchmark labelled for it; none, and
// the benchmark skipped, where this CPU or build lacks it.
const LstmKernels* chosenKernels (benchmark::State& state)
{
    const auto* kernels = kernelsFor (state.range (0));
    if (kernels == nullptr)
        state.SkipWithError ("instruction set not available on this CPU or build");
    else
        state.SetLabel (labelFor (*kernels, static_cast<Input> (state.range (1))));
    return kernels;
}

void reportSteps (benchmark::State& state)
{
    const auto steps = static_cast<double> (state.iterations()) * blockSize;
    state.SetItemsProcessed (static_cast<int64_t> (steps));
    state.counters["x_384k"] = benchmark::Counter (steps / stepsNeeded, benchmark::Counter::kIsRate);
}

// Runs one block after another through the recording, wrapping at its end.
template <class RunBlock>
void runOverInput (benchmark::State& state, Input input, RunBlock&& runBlock)
{
    const auto& signal = inputFor (input);
    const size_t blocks = signal.size() / blockSize;
    std::vector<float> out (blockSize);
    const DenormalMode flush (true);
    size_t next = 0;
    for (auto _ : state)
    {
        runBlock (signal.data() + next * blockSize, out.data());
        benchmark::DoNotOptimize (out.data());
        next = (next + 1) % blocks;
    }
    reportSteps (state);
}

void singleInput (benchmark::State& state)
{
    const auto* kernels = chosenKernels (state);
    if (kernels == nullptr)
        return;
    auto lstm = shippedNetwork();
    runOverInput (state, static_cast<Input> (state.range (1)),
                  [&] (const float* in, float* out) { kernels->runSingle (lstm->net1, in, out, blockSize); });
}

void conditioned (benchmark::State& state)
{
    const auto* kernels = chosenKernels (state);
    if (kernels == nullptr)
        return;
    auto lstm = shippedNetwork();
    const ConditioningRamp ramp { -12.0f, 0.01f, true, -6.88f };
    runOverInput (state, static_cast<Input> (state.range (1)), [&] (const float* in, float* out) {
        kernels->runConditioned (lstm->net2, lstm->cond_input, in, out, blockSize, ramp);
    });
}

// What the processor calls: the public entry with the CPU's best instruction set.
void processEntry (benchmark::State& state)
{
    const auto input = static_cast<Input> (state.range (0));
    state.SetLabel (labelFor (LstmKernels::best(), input));
    auto lstm = shippedNetwork();
    runOverInput (state, input, [&] (const float* in, float* out) { lstm->process (in, out, blockSize); });
}
} // namespace

// isa: 0 portable, 1 SSE, 2 AVX2, 3 AVX-512F.
BENCHMARK (singleInput)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } })->ArgNames ({ "isa", "saturated" });
BENCHMARK (conditioned)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } })->ArgNames ({ "isa", "saturated" });
BENCHMARK (processEntry)->Arg (0)->Arg (1)->ArgNames ({ "saturated" });

BENCHMARK_MAIN();
