#pragma once

// Hashes of the network's output bits over fixed models and inputs. fixtures/network_fingerprints.txt
// holds them as an x86 build made them (tools/kernel's network_fingerprints); a build for any CPU must
// reproduce them with every instruction set it has, which ties the portable set on arm64 to the x86 sets.
//
// Everything here is made from integers and single roundings, never from a library's random distribution
// or maths functions, so the inputs are the same bits on every CPU.

#include "DenormalMode.h"
#include "model/LstmKernels.h"
#include "model/RT_LSTM.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace fingerprint
{
constexpr int samplesPerCase = 2048;
constexpr int samplesPerChunk = 256;

struct Case
{
    std::string name;
    std::vector<uint64_t> chunks; // one hash per samplesPerChunk outputs
};

// A 32-bit mix of an index (splitmix-style), turned into a float in [-1, 1) with one exact conversion.
inline float unitNoise (uint32_t index)
{
    uint32_t x = index * 0x9e3779b9u + 0x7f4a7c15u;
    x = (x ^ (x >> 16)) * 0x85ebca6bu;
    x = (x ^ (x >> 13)) * 0xc2b2ae35u;
    x ^= x >> 16;
    return static_cast<float> (static_cast<int32_t> (x >> 8) - (1 << 23)) * (1.0f / 8388608.0f);
}

inline uint64_t fnv1a (uint64_t hash, float value)
{
    uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    for (int byte = 0; byte < 4; ++byte)
        hash = (hash ^ ((bits >> (8 * byte)) & 0xffu)) * 0x100000001b3u;
    return hash;
}

// A two-input network with every weight from unitNoise, in the ranges trained networks have.
inline void fillConditioned (LSTMNetwork<2>& net)
{
    using Net = LSTMNetwork<2>;
    uint32_t index = 1000;
    for (int q = 0; q < 4; ++q)
        for (int j = 0; j < 40; ++j)
        {
            for (int m = 0; m < 2; ++m)
                net.input_weights[Net::inputIndex (q, m, j)] = unitNoise (index++) * (m == 0 ? 1.6f : 0.05f);
            net.single_input_weights[Net::gateIndex (q, j)] = net.input_weights[Net::inputIndex (q, 0, j)];
            net.gate_bias[Net::gateIndex (q, j)] = unitNoise (index++) * 0.8f;
            for (int k = 0; k < 40; ++k)
                net.recurrent_weights[Net::recurrentIndex (q, k, j)] = unitNoise (index++) * 0.4f;
        }
    for (float& w : net.dense_weights)
        w = unitNoise (index++) * 0.4f;
    net.dense_bias = unitNoise (index) * 0.04f;
}

// Blocks of uneven sizes, each at the next level from quiet to far into the activations' clamps.
template <class RunBlock>
std::vector<uint64_t> chunkHashes (RunBlock&& runBlock)
{
    const int blockSizes[] = { 1, 7, 64, 333, 16, 200 };
    const float amplitudes[] = { 0.05f, 1.0f, 8.0f, 400.0f, 0.3f };
    std::vector<float> in (samplesPerCase), out (samplesPerCase);
    for (int i = 0; i < samplesPerCase; ++i)
        in[static_cast<size_t> (i)] = unitNoise (static_cast<uint32_t> (i));

    int done = 0;
    for (int block = 0; done < samplesPerCase; ++block)
    {
        const int n = std::min (blockSizes[block % 6], samplesPerCase - done);
        for (int i = done; i < done + n; ++i)
            in[static_cast<size_t> (i)] = in[static_cast<size_t> (i)] * amplitudes[block % 5];
        runBlock (block, in.data() + done, out.data() + done, n);
        done += n;
    }

    std::vector<uint64_t> hashes;
    for (int first = 0; first < samplesPerCase; first += samplesPerChunk)
    {
        uint64_t hash = 0xcbf29ce484222325u;
        for (int i = first; i < first + samplesPerChunk; ++i)
            hash = fnv1a (hash, out[static_cast<size_t> (i)]);
        hashes.push_back (hash);
    }
    return hashes;
}

inline std::vector<uint64_t> oneInputHashes (const LstmKernels& kernels, const LSTMNetwork<1>& loaded)
{
    const auto net = std::make_unique<LSTMNetwork<1>> (loaded);
    return chunkHashes ([&] (int, const float* in, float* out, int n) { kernels.runSingle (*net, in, out, n); });
}

// The conditioning moves to a new value on most blocks (a ramp from the last one) and holds on some.
inline std::vector<uint64_t> conditionedHashes (const LstmKernels& kernels, const LSTMNetwork<2>& loaded)
{
    const auto net = std::make_unique<LSTMNetwork<2>> (loaded);
    const float params[] = { -12.0f, -12.0f, -3.5f, -36.0f, 0.0f, 0.0f, 7.25f };
    alignas (16) float condInput[4] {};
    float lastParam = 0.0f;
    return chunkHashes ([&] (int block, const float* in, float* out, int n)
    {
        const float param = params[block % 7];
        const bool ramping = ! (param == lastParam);
        const float step = ramping ? (param - lastParam) / static_cast<float> (n) : 0.0f;
        kernels.runConditioned (*net, condInput, in, out, n, ConditioningRamp { lastParam, step, ramping, param });
        lastParam = param;
    });
}

// The one-input form over the document at oneInputModel and the two-input form over fillConditioned's
// network, each with denormals kept and flushed.
inline std::vector<Case> compute (const LstmKernels& kernels, const std::string& oneInputModel)
{
    auto lstm = std::make_unique<RT_LSTM>();
    lstm->load_json (oneInputModel.c_str());
    fillConditioned (lstm->net2);

    std::vector<Case> cases;
    for (bool flush : { false, true })
    {
        const DenormalMode mode (flush);
        const std::string denormals = flush ? "flushed" : "kept";
        cases.push_back ({ "one-input/" + denormals, oneInputHashes (kernels, lstm->net1) });
        cases.push_back ({ "conditioned/" + denormals, conditionedHashes (kernels, lstm->net2) });
    }
    return cases;
}
} // namespace fingerprint
