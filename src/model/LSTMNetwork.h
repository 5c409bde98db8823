#pragma once

// One LSTM layer of 40 units with a dense 40 -> 1 output, for NumInputs inputs. Plain data held by value.
// Every array starts on a 64-byte boundary (so also on the 16-byte one that four-lane loads need): wider
// loads then never split a cache line because of where the object happens to land.
// Per-gate arrays keep their four gate blocks in the order f, i, o, g.
template <int NumInputs>
struct LSTMNetwork
{
    static constexpr int numInputs = NumInputs;
    static constexpr int hiddenSize = 40;
    static constexpr int numGates = 4;
    static constexpr int gateSize = numGates * hiddenSize;

    enum Gate { forgetGate = 0, inputGate = 1, outputGate = 2, cellGate = 3 };

    alignas (64) float net_input[4] {};
    alignas (64) float hidden_state[hiddenSize] {};
    alignas (64) float input_weights[numGates * NumInputs * hiddenSize] {};
    alignas (64) float input_product[hiddenSize] {};
    alignas (64) float single_input_weights[gateSize] {};
    alignas (64) float recurrent_weights[numGates * hiddenSize * hiddenSize] {};
    alignas (64) float gate_bias[gateSize] {};
    alignas (64) float gate_values[gateSize] {};
    alignas (64) float cell_state[hiddenSize] {};
    alignas (16) float dense_bias {};
    alignas (64) float dense_weights[hiddenSize] {};

    // Index helpers for the layouts above.
    static constexpr int inputIndex (int gate, int input, int unit) { return (gate * NumInputs + input) * hiddenSize + unit; }
    static constexpr int gateIndex (int gate, int unit) { return gate * hiddenSize + unit; }
    static constexpr int recurrentIndex (int gate, int hidden, int unit) { return (gate * hiddenSize + hidden) * hiddenSize + unit; }
};
