/*
 * Loads and runs the LSTM drive model. load_json reads the file once and gives the same text to
 * FastModelReader, then to ModelTreeReader if the fast reader declines. The copy methods move a
 * loaded model, or a whole running state, between instances. The two-input process carries the
 * conditioning value from call to call in last_param.
 */
#include "model/RT_LSTM.h"

#include "model/FastModelReader.h"
#include "model/LstmKernels.h"
#include "model/ModelTreeReader.h"
#include "model/readRegularFile.h"

#include <algorithm>
#include <string>

namespace
{
// Copies the learned parameters only; the destination's hidden and cell state are left as they
// are.
template <int N>
void copyWeights (const LSTMNetwork<N>& from, LSTMNetwork<N>& to)
{
    std::copy (std::begin (from.input_weights), std::end (from.input_weights), to.input_weights);
    std::copy (std::begin (from.single_input_weights), std::end (from.single_input_weights), to.single_input_weights);
    std::copy (std::begin (from.recurrent_weights), std::end (from.recurrent_weights), to.recurrent_weights);
    std::copy (std::begin (from.gate_bias), std::end (from.gate_bias), to.gate_bias);
    std::copy (std::begin (from.dense_weights), std::end (from.dense_weights), to.dense_weights);
    to.dense_bias = from.dense_bias;
}

template <int N>
void clearState (LSTMNetwork<N>& net)
{
    std::fill (std::begin (net.hidden_state), std::end (net.hidden_state), 0.0f);
    std::fill (std::begin (net.cell_state), std::end (net.cell_state), 0.0f);
}
} // namespace

void RT_LSTM::load_json (const char* path)
{
    // A file that cannot be read as a regular file comes back as empty text, which is passed to
    // the readers like any other.
    std::string text = readRegularFile (path);
    if (! FastModelReader::read (text, *this))
        ModelTreeReader::read (text, *this);
}

void RT_LSTM::copyModelFrom (const RT_LSTM& other)
{
    input_size = other.input_size;
    // An input size outside 1 to 3 is still taken over, but copies no weights.
    switch (input_size)
    {
        case 1: copyWeights (other.net1, net1); break;
        case 2: copyWeights (other.net2, net2); break;
        case 3: copyWeights (other.net3, net3); break;
        default: break;
    }
}

void RT_LSTM::copyFrom (const RT_LSTM& other)
{
    input_size = other.input_size;
    last_param = other.last_param;
    param_step = other.param_step;
    param_ramping = other.param_ramping;
    std::copy (std::begin (other.cond_input), std::end (other.cond_input), cond_input);
    switch (input_size)
    {
        case 1: net1 = other.net1; break;
        case 2: net2 = other.net2; break;
        case 3: net3 = other.net3; break;
        default: break;
    }
}

void RT_LSTM::reset()
{
    if (input_size == 1)
        clearState (net1);
    else
        clearState (net2);
}

void RT_LSTM::process (const float* in, float* out, int n)
{
    if (n < 1)
        return;
    LstmKernels::best().runSingle (net1, in, out, n);
}

void RT_LSTM::process (const float* in, float param, float* out, int n)
{
    // With no samples the value is still recorded, so the next block starts from it rather than
    // from an older one.
    if (n < 1)
    {
        last_param = param;
        return;
    }

    param_ramping = ! (param == last_param); // a NaN on either side counts as a change
    if (param_ramping)
        param_step = (param - last_param) / static_cast<float> (n);

    // The ramp starts at last_param and moves by param_step towards param: from 0.2 to 0.6 over 4
    // samples the step is 0.1.
    const ConditioningRamp ramp { last_param, param_step, param_ramping, param };
    LstmKernels::best().runConditioned (net2, cond_input, in, out, n, ramp);
    last_param = param;
}
