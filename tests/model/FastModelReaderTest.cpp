// The reader that fills the networks straight from the text against the JSON library's reading, which
// defines what a document means: whatever the fast reader takes must come out bit for bit as the library
// reads it, and whatever it declines it must leave untouched. The table also says which documents it
// takes, so that it cannot quietly decline everything.

#include "model/FastModelReader.h"
#include "ModeTable.h"
#include "ModelDocuments.h"
#include "model/ModelTreeReader.h"
#include "model/RT_LSTM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

namespace
{
// Number texts of every form a weight may take: decimals with up to 17 significant digits, with and
// without exponents (either case, either sign), integers up to 18 digits, zeros of both signs, values
// beyond single precision's range and below its smallest normal, and booleans.
std::string numberText (std::mt19937& rng, int index)
{
    // Each fifth index takes the next entry of this table: index 4 gives "-0", index 9 gives "0",
    // and so on, so a document of 100 or more numbers holds all 20 entries at least once.
    static const char* const fixed[] = { "-0",     "0",          "-0.0",  "0e0",        "3.5e38",       "-1e39",
                                         "1e-40",  "1.4e-45",    "7e-46", "3.4028235e38", "1.17549435e-38", "true",
                                         "false",  "123456789012345678", "-99999999999999999", "16777217",
                                         "0.1234567890123456789012345", "1.5E+3", "2E-2", "-7.25e+01" };
    std::uniform_real_distribution<double> unit (-1.0, 1.0);
    char text[64];
    // Only cases 0 to 3 draw from the generator, so the random values depend on the order of the
    // indices; with a fixed seed the same calls give the same text.
    switch (index % 5)
    {
        // Seventeen significant digits, as many as a double can need to come back exact from text.
        case 0: std::snprintf (text, sizeof (text), "%.17g", unit (rng)); break;
        // Scaling by 1e-5 before printing in exponent form gives texts with negative two-digit
        // exponents, such as "-3.1234567890123456e-06".
        case 1: std::snprintf (text, sizeof (text), "%.16e", unit (rng) * 1e-5); break;
        // The cast truncates toward zero, so these are integers of up to six digits of either
        // sign, zero among them.
        case 2: std::snprintf (text, sizeof (text), "%d", static_cast<int> (unit (rng) * 1e6)); break;
        // Nine significant digits, as many as a float can need to come back exact from text.
        case 3: std::snprintf (text, sizeof (text), "%.9g", unit (rng) * 3.0); break;
        default: return fixed[(index / 5) % std::size (fixed)];
    }
    // The buffer is copied into the returned string, so nothing points at the local array after
    // the return.
    return text;
}

// The index is taken by reference so that each row goes on through the forms and the fixed table
// where the previous row stopped, rather than starting again.
std::string numberRow (std::mt19937& rng, int& index, int count)
{
    std::string row = "[";
    for (int c = 0; c < count; ++c)
        row += (c == 0 ? "" : ", ") + numberText (rng, index++);
    return row + "]";
}

std::string matrix (std::mt19937& rng, int& index, int rows, int columns)
{
    std::string text = "[";
    for (int r = 0; r < rows; ++r)
        text += (r == 0 ? "" : ", ") + numberRow (rng, index, columns);
    return text + "]";
}

// A document in the shipped documents' style; rows of "rec.weight_ih_l0" hold three numbers, so it
// serves every input size.
std::string documentText (const std::string& inputSize = "1", int inputRows = 160)
{
    // The seed is fixed, so two calls with the same arguments give the same text. The input size
    // changes no draw, so documentText ("2") holds the same numbers as documentText (). More input
    // rows shift every later number.
    std::mt19937 rng (17);
    int index = 0;
    // The gate rows number 160, four for each of the 40 hidden units. Every input row holds three
    // numbers, whatever input size the text states.
    return "{\"model_data\": {\"model\": \"SimpleRNN\", \"input_size\": " + inputSize
           + ", \"skip\": 1, \"output_size\": 1, \"unit_type\": \"LSTM\", \"num_layers\": 1, \"hidden_size\": 40, "
             "\"bias_fl\": true}, \"state_dict\": {\"rec.weight_ih_l0\": " + matrix (rng, index, inputRows, 3)
           + ", \"rec.weight_hh_l0\": " + matrix (rng, index, 160, 40) + ", \"rec.bias_ih_l0\": " + numberRow (rng, index, 160)
           + ", \"rec.bias_hh_l0\": " + numberRow (rng, index, 160) + ", \"lin.weight\": [" + numberRow (rng, index, 40)
           + "], \"lin.bias\": " + numberRow (rng, index, 1) + "}}";
}

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again. For example, "[" becoming "[\n  " is done once per bracket. With `all` false
// only the first occurrence changes.
std::string replaced (std::string text, const std::string& from, const std::string& to, bool all = true)
{
    for (size_t at = text.find (from); at != std::string::npos; at = all ? text.find (from, at + to.size()) : std::string::npos)
        text.replace (at, from.size(), to);
    return text;
}

// The member goes right after the first opening brace of the named object, with a comma after it,
// so it becomes that object's first member. This depends on the exact spacing of documentText's
// text.
std::string withMember (const std::string& text, const std::string& object, const std::string& member)
{
    return replaced (text, "\"" + object + "\": {", "\"" + object + "\": {" + member + ", ", false);
}

// The same document with "state_dict" before "model_data".
std::string stateDictFirst (const std::string& text)
{
    // For "{\"model_data\": M, \"state_dict\": S}", the part between the split and the last
    // closing brace is S, and the part after the opening prefix up to the split is M. The result
    // is "{\"state_dict\": S, \"model_data\": M}".
    const std::string modelData = "{\"model_data\": ", stateDict = ", \"state_dict\": ";
    const size_t split = text.find (stateDict);
    return "{\"state_dict\": " + text.substr (split + stateDict.size(), text.size() - 1 - split - stateDict.size())
           + ", \"model_data\": " + text.substr (modelData.size(), split - modelData.size()) + "}";
}

// For example, nested (3) gives "[[[]]]".
std::string nested (int depth)
{
    return std::string (static_cast<size_t> (depth), '[') + std::string (static_cast<size_t> (depth), ']');
}

template <class Array>
void mark (Array& values)
{
    std::fill (std::begin (values), std::end (values), 12.0f);
}

template <int N>
void mark (LSTMNetwork<N>& net)
{
    mark (net.input_weights);
    mark (net.single_input_weights);
    mark (net.recurrent_weights);
    mark (net.gate_bias);
    mark (net.dense_weights);
    net.dense_bias = 12.0f;
}

// Weights of every network set to a value no document holds, so a write to the wrong place shows.
std::unique_ptr<RT_LSTM> marked()
{
    // The input size is also set to a value that no generated document states, so a declined read
    // must leave it at 2.
    auto lstm = std::make_unique<RT_LSTM>();
    mark (lstm->net1);
    mark (lstm->net2);
    mark (lstm->net3);
    lstm->input_size = 2;
    return lstm;
}

bool sameBytes (const RT_LSTM& a, const RT_LSTM& b)
{
    // The whole object is compared, fields the readers never write among them, so a write anywhere
    // else shows as well.
    return std::memcmp (&a, &b, sizeof (RT_LSTM)) == 0;
}
} // namespace

TEST (FastModelReader, TakesOnlyWhatItReadsAsTheLibraryDoes)
{
    const auto base = documentText();
    // The last row of the document ends here, followed by the closing of "state_dict" and of the
    // document. Replacing it appends a second "lin.bias" member.
    const std::string stateDictEnd = "]}}";
    struct Case { const char* what; std::string text; bool taken; };
    const Case cases[] = {
        { "shipped style", base, true },
        { "no spaces", replaced (replaced (base, ", ", ","), ": ", ":"), true },
        { "line breaks, tabs and CR LF", replaced (replaced (base, ", ", ",\r\n\t "), "[", "[\n  "), true },
        { "input size 2", documentText ("2"), true },
        { "input size 3", documentText ("3"), true },
        { "input size 4: stored, no network", documentText ("4"), true },
        { "input size -7", documentText ("-7"), true },
        { "input size 0", documentText ("-0"), true },
        { "state_dict first", stateDictFirst (base), true },
        { "text after the document", base + " }{ not json", true },
        { "members it does not read", withMember (withMember (base, "state_dict", "\"extra\": [[1, \"x\"], {\"a\": null}]"),
                                                  "model_data", "\"notes\": {\"deep\": " + nested (20) + "}"), true },
        { "ignored members of every kind", withMember (withMember (base, "state_dict", "\"big\": -1.5e99, \"flag\": false, \"none\": null"),
                                                       "model_data", "\"deep\": " + nested (40)), true },
        { "200 input rows", documentText ("1", 200), true },
        // Declined, and the library reads each of them differently from a plain reading or throws.
        { "byte order mark", "\xEF\xBB\xBF" + base, false },
        { "escaped name", replaced (base, "\"lin.bias\"", "\"lin.\\u0062ias\""), false },
        { "a read member twice", replaced (base, stateDictEnd, "], \"lin.bias\": [5]}}"), false },
        { "input size 2.0", documentText ("2.0"), false },
        { "input size 1e12", documentText ("1e12"), false },
        { "input size true", documentText ("true"), false },
        { "input size null", documentText ("null"), false },
        { "text beyond ASCII", withMember (base, "model_data", "\"notes\": \"caf\xC3\xA9\""), false },
        { "nesting deeper than it walks", withMember (base, "model_data", "\"deep\": " + nested (100)), false },
        { "integer of 19 digits", replaced (base, "\"lin.bias\": [", "\"lin.bias\": [1234567890123456789", false), false },
        { "ignored number beyond a double", withMember (base, "model_data", "\"huge\": 1e400"), false },
        { "exponent of three digits", replaced (base, "\"lin.bias\": [", "\"lin.bias\": [1e-100", false), false },
        { "truncated", base.substr (0, base.size() / 2), false },
        { "a weight that is text", replaced (base, "\"lin.bias\": [", "\"lin.bias\": [\"1\", ", false), false },
        { "too few rows", documentText ("1", 159), false },
        { "empty", "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto fast = marked();
        // The copy taken before the read serves two purposes. It is the bytes a declined read must
        // leave, and it is the starting point for the library's reading.
        const auto before = std::make_unique<RT_LSTM> (*fast);
        const bool taken = FastModelReader::read (c.text, *fast);
        EXPECT_EQ (taken, c.taken);
        if (! taken)
        {
            EXPECT_TRUE (sameBytes (*before, *fast));
            continue;
        }
        // Both readers start from the same marked bytes, so entries that neither reader writes
        // compare equal.
        auto tree = std::make_unique<RT_LSTM> (*before);
        std::string text = c.text;
        ASSERT_NO_THROW (ModelTreeReader::read (text, *tree));
        // Compared on its own as well, so that a mismatch shows both sizes in the failure message.
        EXPECT_EQ (fast->input_size, tree->input_size);
        EXPECT_TRUE (sameBytes (*tree, *fast));
    }
}

TEST (FastModelReader, TakesTheShippedDocuments)
{
    for (const auto& mode : mode_table::modes)
    {
        SCOPED_TRACE (mode.fileName);
        // Read in binary mode, the file reaches the reader byte for byte, line ends included.
        std::ifstream file (std::string (HLD_MODELS_DIR) + "/" + mode.fileName, std::ios::binary);
        std::string text ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE (text.empty());
        auto fast = marked();
        auto tree = marked();
        EXPECT_TRUE (FastModelReader::read (text, *fast));
        ModelTreeReader::read (text, *tree);
        // Every file in the mode table must state an input size of 1.
        EXPECT_EQ (fast->input_size, 1);
        EXPECT_TRUE (sameBytes (*tree, *fast));
    }
}

TEST (FastModelReader, CopiedModelEqualsLoadingTheSameDocument)
{
    for (const char* size : { "1", "2", "4" })
    {
        SCOPED_TRACE (size);
        // Input size 4 is taken as well: the reader test above expects it stored, with no network.
        const auto path = documents::writeText ("copied.json", documentText (size));
        auto left = marked();
        left->load_json (path.c_str());

        auto loaded = marked();
        loaded->net1.hidden_state[3] = 0.5f; // state and last_param are the channel's own
        loaded->last_param = -6.0f;
        // The copy keeps the hidden state and last_param set above. It then takes the model from
        // `left` by copyModelFrom, while `loaded` reads the same file itself.
        auto copied = std::make_unique<RT_LSTM> (*loaded);
        loaded->load_json (path.c_str());
        copied->copyModelFrom (*left);
        // Byte-for-byte equality means copyModelFrom must leave the channel's state and last_param
        // just as load_json does, and must write every weight as loading writes it.
        EXPECT_TRUE (sameBytes (*loaded, *copied));
    }
}
