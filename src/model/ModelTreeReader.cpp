#include "model/ModelTreeReader.h"

#include "model/ModelDocumentLayout.h"
#include "model/RT_LSTM.h"
#include "model/transpose.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <istream>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Json = nlohmann::json;
using Matrix = std::vector<std::vector<float>>;
using ModelDocumentLayout::gateRows;
using ModelDocumentLayout::hiddenSize;

// Row offset of gate q's block in the document.
constexpr int documentOffset (int q)
{
    return ModelDocumentLayout::swappedGate[q] * hiddenSize;
}

// Lets the library's stream extraction read text already in memory.
class TextStreamBuffer : public std::streambuf
{
public:
    explicit TextStreamBuffer (std::string& text) { setg (text.data(), text.data(), text.data() + text.size()); }
};

// One JSON value, as stream extraction reads it from a file: what follows the value is not examined.
Json parseDocument (std::string& text)
{
    TextStreamBuffer buffer (text);
    std::istream stream (&buffer);
    Json document;
    stream >> document; // empty text (no regular file, or one that cannot be read): parse_error 101
    return document;
}

// The library's conversion to int, except that a floating-point value outside the 32-bit range saturates
// instead of overflowing (the conversion would be undefined behaviour).
int32_t readInputSize (Json& document)
{
    const Json& value = document[Json::json_pointer ("/model_data/input_size")];
    if (value.is_number_float())
    {
        const double d = value.get<double>();
        if (! (d > static_cast<double> (std::numeric_limits<int32_t>::min()) - 1.0))
            return std::numeric_limits<int32_t>::min();
        if (! (d < static_cast<double> (std::numeric_limits<int32_t>::max()) + 1.0))
            return std::numeric_limits<int32_t>::max();
    }
    return value.get<int32_t>();
}

[[noreturn]] void throwTooSmall (const std::string& name, const std::string& what)
{
    throw Json::out_of_range::create (401, "model array \"" + name + "\" " + what, static_cast<const Json*> (nullptr));
}

// Arrays smaller than the network would make the loader read past their ends; refuse them before anything
// changes. Members that are not arrays are left alone here: their conversion throws the library's
// type_error in its own step.
void checkVector (const Json& stateDict, const char* name, size_t minimumSize)
{
    const auto member = stateDict.find (name);
    if (member == stateDict.end() || ! member->is_array())
        return;
    if (member->size() < minimumSize)
        throwTooSmall (name, "has " + std::to_string (member->size()) + " entries, needs " + std::to_string (minimumSize));
}

void checkMatrix (const Json& stateDict, const char* name, size_t minimumRows, size_t minimumColumns, bool transposed)
{
    const auto member = stateDict.find (name);
    if (member == stateDict.end() || ! member->is_array())
        return;
    if (! std::all_of (member->begin(), member->end(), [] (const Json& row) { return row.is_array(); }))
        return;
    if (member->size() < minimumRows)
        throwTooSmall (name, "has " + std::to_string (member->size()) + " rows, needs " + std::to_string (minimumRows));

    const size_t firstRowLength = member->front().size();
    if (firstRowLength < minimumColumns)
        throwTooSmall (name, "has rows of " + std::to_string (firstRowLength) + " entries, needs " + std::to_string (minimumColumns));
    if (transposed)
        for (const auto& row : *member)
            if (row.size() < firstRowLength)
                throwTooSmall (name, "has rows shorter than its first row");
}

void checkArraySizes (const Json& document, int numInputs)
{
    if (! document.is_object())
        return;
    const auto stateDict = document.find ("state_dict");
    if (stateDict == document.end() || ! stateDict->is_object())
        return;
    checkMatrix (*stateDict, "rec.weight_ih_l0", gateRows, static_cast<size_t> (numInputs), true);
    checkMatrix (*stateDict, "rec.weight_hh_l0", gateRows, hiddenSize, true);
    checkVector (*stateDict, "rec.bias_ih_l0", gateRows);
    checkVector (*stateDict, "rec.bias_hh_l0", gateRows);
    checkMatrix (*stateDict, "lin.weight", 1, hiddenSize, false);
    checkVector (*stateDict, "lin.bias", 1);
}

template <int N>
void loadWeights (LSTMNetwork<N>& net, Json& document)
{
    using Net = LSTMNetwork<N>;

    const Matrix inputT = transpose (document[Json::json_pointer ("/state_dict/rec.weight_ih_l0")].get<Matrix>());
    for (int q = 0; q < 4; ++q)
        for (int m = 0; m < N; ++m)
            for (int j = 0; j < hiddenSize; ++j)
                net.input_weights[Net::inputIndex (q, m, j)] = inputT[m][documentOffset (q) + j];
    for (int q = 0; q < 4; ++q)
        for (int j = 0; j < hiddenSize; ++j)
            net.single_input_weights[Net::gateIndex (q, j)] = inputT[0][documentOffset (q) + j];

    const Matrix recurrentT = transpose (document[Json::json_pointer ("/state_dict/rec.weight_hh_l0")].get<Matrix>());
    for (int q = 0; q < 4; ++q)
        for (int k = 0; k < hiddenSize; ++k)
            for (int j = 0; j < hiddenSize; ++j)
                net.recurrent_weights[Net::recurrentIndex (q, k, j)] = recurrentT[k][documentOffset (q) + j];

    auto bias = document[Json::json_pointer ("/state_dict/rec.bias_ih_l0")].get<std::vector<float>>();
    const auto hiddenBias = document[Json::json_pointer ("/state_dict/rec.bias_hh_l0")].get<std::vector<float>>();
    for (int r = 0; r < gateRows; ++r)
        bias[r] += hiddenBias[r];
    for (int q = 0; q < 4; ++q)
        for (int j = 0; j < hiddenSize; ++j)
            net.gate_bias[Net::gateIndex (q, j)] = bias[documentOffset (q) + j];

    const Matrix dense = document[Json::json_pointer ("/state_dict/lin.weight")].get<Matrix>();
    std::copy_n (dense[0].begin(), hiddenSize, net.dense_weights);

    net.dense_bias = document[Json::json_pointer ("/state_dict/lin.bias")].get<std::vector<float>>()[0];
}
} // namespace

void ModelTreeReader::read (std::string& text, RT_LSTM& target)
{
    Json document = parseDocument (text);
    const int32_t size = readInputSize (document);
    if (size >= 1 && size <= 3)
        checkArraySizes (document, size);
    target.input_size = size;
    switch (size)
    {
        case 1: loadWeights (target.net1, document); break;
        case 2: loadWeights (target.net2, document); break;
        case 3: loadWeights (target.net3, document); break;
        default: break; // no network has this width
    }
}
