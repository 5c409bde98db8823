#pragma once

#include "model/LSTMNetwork.h"

#include <cstdint>

// The drive's non-linear stage: an LSTM of 40 units with a dense output and a skip connection, loaded
// from a model document (PyTorch state-dict names). Holds three fixed-size networks for one, two and three
// inputs; the document's "input_size" picks which one it fills.
//
// Real-time notes: process() never allocates, locks or calls out. load_json() reads and parses a file and
// throws the JSON library's exceptions; callers on the audio thread must catch them.
class RT_LSTM
{
public:
    RT_LSTM() = default;
    ~RT_LSTM() = default;

    // Reads the document at path (UTF-8) into the network of its input size: the file is read once (only
    // a regular file, opened without blocking) and parsed once. Throws nlohmann::json exceptions; a
    // document whose arrays are smaller than the network throws out_of_range (401) before anything changes.
    void load_json (const char* path);

    // Takes the model that other loaded (its input size and the weights of that width's network), as
    // loading the same document again would; the state and the other networks stay as they are.
    void copyModelFrom (const RT_LSTM& other);

    // Becomes other: its input size, the weights and recurrent state of that width's network, and its
    // conditioning ramp. The other widths' networks stay as they are. Plain copies: real-time safe.
    void copyFrom (const RT_LSTM& other);

    // Clears the recurrent state of the network that input_size selects (net1 for 1, net2 otherwise).
    void reset();

    // One-input form: out[i] = network(in[i]) + in[i]. in and out may be the same buffer.
    void process (const float* in, float* out, int n);

    // Two-input form: the conditioning value ramps from the previous call's param to this one's.
    void process (const float* in, float param, float* out, int n);

    int32_t input_size = 1;
    float last_param = 0.0f;
    float param_step = 0.0f;
    bool param_ramping = false;

    LSTMNetwork<1> net1;
    LSTMNetwork<2> net2;
    LSTMNetwork<3> net3;

    alignas (64) float cond_input[4] {};
};
