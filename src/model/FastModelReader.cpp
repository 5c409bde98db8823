#include "model/FastModelReader.h"

#include "model/ModelDocumentLayout.h"
#include "model/RT_LSTM.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace
{
using ModelDocumentLayout::gateRows;
using ModelDocumentLayout::hiddenSize;
using ModelDocumentLayout::swappedGate;

// The six arrays the network reads.
enum ArrayId { inputWeights, recurrentWeights, inputBias, hiddenBias, denseWeights, denseBias, arrayCount };
constexpr std::string_view arrayNames[arrayCount] = { "rec.weight_ih_l0", "rec.weight_hh_l0", "rec.bias_ih_l0",
                                                      "rec.bias_hh_l0",   "lin.weight",       "lin.bias" };

// Deeper documents are left to the library rather than walked recursively here.
constexpr int maximumDepth = 64;

// Number tokens converted here: integers of up to 18 digits are exact in 64 bits, and decimals of up to 48
// characters with an exponent of two digits stay far inside the range of a double.
constexpr long maximumIntegerDigits = 18;
constexpr long maximumDecimalLength = 48;
constexpr long maximumExponentDigits = 2;

// What the checking pass learnt about one of the six arrays.
struct ArrayShape
{
    const char* start = nullptr; // its '['; null while the member has not been seen
    bool matrix = false;         // its elements are rows (arrays) rather than numbers
    size_t rows = 0;             // number of elements
    size_t firstRow = 0;         // length of row 0, for a matrix
    size_t shortestRow = 0;      // length of the shortest row, for a matrix
};

bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

// The JSON grammar of a number: where it ends, whether it is a decimal, and whether it lies within the
// limits above. Expects *p to be '-' or a digit; returns null when the token is not a JSON number.
struct NumberToken
{
    const char* end = nullptr;
    bool decimal = false;
    bool withinLimits = false;
};

NumberToken scanNumber (const char* p, const char* end)
{
    NumberToken token;
    const char* const start = p;
    if (p != end && *p == '-')
        ++p;
    const char* const digits = p;
    if (p == end || ! isDigit (*p))
        return token;
    if (*p == '0')
        ++p;
    else
        while (p != end && isDigit (*p))
            ++p;
    const long integerDigits = p - digits;
    long exponentDigits = 0;
    if (p != end && *p == '.')
    {
        token.decimal = true;
        const char* const fraction = ++p;
        while (p != end && isDigit (*p))
            ++p;
        if (p == fraction)
            return token;
    }
    if (p != end && (*p == 'e' || *p == 'E'))
    {
        token.decimal = true;
        ++p;
        if (p != end && (*p == '+' || *p == '-'))
            ++p;
        const char* const exponent = p;
        while (p != end && isDigit (*p))
            ++p;
        exponentDigits = p - exponent;
        if (exponentDigits == 0)
            return token;
    }
    token.end = p;
    token.withinLimits = token.decimal ? (p - start <= maximumDecimalLength && exponentDigits <= maximumExponentDigits)
                                       : integerDigits <= maximumIntegerDigits;
    return token;
}

// The checking pass: walks the first JSON value of the text and records where the input size and the six
// arrays are. Any answer of false means "not a document this reader takes".
class DocumentCheck
{
public:
    DocumentCheck (const char* begin, const char* end) : p (begin), textEnd (end) {}

    bool run()
    {
        skipSpace();
        return at ('{') && object (Level::top);
    }

    const char* inputSize = nullptr;
    ArrayShape arrays[arrayCount];

private:
    enum class Level { top, modelData, stateDict, other };

    bool at (char c) const { return p != textEnd && *p == c; }

    void skipSpace()
    {
        while (p != textEnd && isSpace (*p))
            ++p;
    }

    bool value()
    {
        skipSpace();
        if (p == textEnd)
            return false;
        switch (*p)
        {
            case '{': return object (Level::other);
            case '[': return array();
            case '"': { std::string_view ignored; return string (ignored); }
            case 't': return literal ("true");
            case 'f': return literal ("false");
            case 'n': return literal ("null");
            default: return number();
        }
    }

    bool object (Level level)
    {
        if (++depth > maximumDepth)
            return false;
        ++p; // '{'
        const bool ok = list ('}', [&] {
            std::string_view name;
            if (! string (name))
                return false;
            skipSpace();
            if (! at (':'))
                return false;
            ++p;
            skipSpace();
            return member (level, name);
        });
        --depth;
        return ok;
    }

    // A member's value; the members the loader reads must be there once, with the kind of value it reads.
    bool member (Level level, std::string_view name)
    {
        if (level == Level::top && (name == "model_data" || name == "state_dict"))
        {
            const bool modelData = name == "model_data";
            bool& seen = modelData ? modelDataSeen : stateDictSeen;
            if (seen || ! at ('{'))
                return false;
            seen = true;
            return object (modelData ? Level::modelData : Level::stateDict);
        }
        if (level == Level::modelData && name == "input_size")
        {
            if (inputSize != nullptr)
                return false;
            inputSize = p;
            return number();
        }
        if (level == Level::stateDict)
            for (int id = 0; id < arrayCount; ++id)
                if (name == arrayNames[id])
                    return arrays[id].start == nullptr && readShape (arrays[id]);
        return value();
    }

    bool array()
    {
        if (++depth > maximumDepth)
            return false;
        ++p; // '['
        const bool ok = list (']', [&] { return value(); });
        --depth;
        return ok;
    }

    // One of the six arrays: numbers (and booleans), or rows of them; anything else is not taken.
    bool readShape (ArrayShape& shape)
    {
        if (! at ('['))
            return false;
        shape.start = p++;
        skipSpace();
        shape.matrix = at ('[');
        return list (']', [&] {
            if (shape.matrix)
            {
                size_t length = 0;
                if (! at ('[') || ! numberList (length))
                    return false;
                shape.firstRow = shape.rows == 0 ? length : shape.firstRow;
                shape.shortestRow = shape.rows == 0 ? length : std::min (shape.shortestRow, length);
            }
            else if (! element())
            {
                return false;
            }
            ++shape.rows;
            return true;
        });
    }

    // A row: '[' numbers and booleans ']'.
    bool numberList (size_t& length)
    {
        ++p; // '['
        return list (']', [&] {
            if (! element())
                return false;
            ++length;
            return true;
        });
    }

    // The entries of an object or array up to its closing bracket, p just past the opening one; readEntry
    // reads one entry, starting at its first character.
    template <typename ReadEntry>
    bool list (char close, ReadEntry&& readEntry)
    {
        skipSpace();
        if (at (close))
        {
            ++p;
            return true;
        }
        for (;;)
        {
            skipSpace();
            if (! readEntry())
                return false;
            skipSpace();
            if (at (','))
            {
                ++p;
                continue;
            }
            if (! at (close))
                return false;
            ++p;
            return true;
        }
    }

    bool element()
    {
        if (at ('t'))
            return literal ("true");
        if (at ('f'))
            return literal ("false");
        return number();
    }

    // Numbers the loader does not read must stay within the limits too: the library refuses a document
    // with any number beyond the range of a double.
    bool number()
    {
        const auto token = scanNumber (p, textEnd);
        if (token.end == nullptr || ! token.withinLimits)
            return false;
        p = token.end;
        return true;
    }

    bool literal (std::string_view word)
    {
        if (static_cast<size_t> (textEnd - p) < word.size() || std::string_view (p, word.size()) != word)
            return false;
        p += word.size();
        return true;
    }

    // Printable ASCII without escapes only, so that names compare as their bytes.
    bool string (std::string_view& text)
    {
        if (! at ('"'))
            return false;
        const char* const start = ++p;
        for (; p != textEnd; ++p)
        {
            const auto c = static_cast<unsigned char> (*p);
            if (c == '"')
            {
                text = std::string_view (start, static_cast<size_t> (p - start));
                ++p;
                return true;
            }
            if (c == '\\' || c < 0x20 || c >= 0x80)
                return false;
        }
        return false;
    }

    const char* p;
    const char* const textEnd;
    int depth = 0;
    bool modelDataSeen = false, stateDictSeen = false;
};

// Converts the numbers of an array that the check accepted, so it expects its syntax rather than tests it.
// Each value becomes a float exactly as the JSON library's number types do: booleans 1 and 0, integers
// from their 64-bit value, decimals through the correctly rounded double.
class ValueCursor
{
public:
    ValueCursor (const char* arrayStart, const char* textEnd) : p (arrayStart + 1), end (textEnd) {}

    void enterRow()
    {
        while (*p != '[')
            ++p;
        ++p;
    }

    // Rows hold only numbers and booleans, so the first ']' ends one.
    void leaveRow()
    {
        while (*p != ']')
            ++p;
        ++p;
    }

    float next()
    {
        while (isSpace (*p) || *p == ',')
            ++p;
        if (*p == 't')
        {
            p += 4;
            return 1.0f;
        }
        if (*p == 'f')
        {
            p += 5;
            return 0.0f;
        }
        const auto token = scanNumber (p, end);
        const float value = token.decimal ? decimal (token.end) : integer (token.end);
        p = token.end;
        return value;
    }

private:
    float decimal (const char* tokenEnd) const
    {
        double value = 0.0;
        std::from_chars (p, tokenEnd, value); // within the limits it always succeeds
        return static_cast<float> (value);
    }

    float integer (const char* tokenEnd) const
    {
        const bool negative = *p == '-';
        int64_t magnitude = 0;
        for (const char* d = negative ? p + 1 : p; d != tokenEnd; ++d)
            magnitude = magnitude * 10 + (*d - '0');
        return static_cast<float> (negative ? -magnitude : magnitude);
    }

    const char* p;
    const char* const end;
};

// The input size when it is an integer token the 32-bit conversion keeps exactly.
bool readInputSize (const char* token, const char* textEnd, int32_t& size)
{
    const auto number = scanNumber (token, textEnd);
    const bool negative = *token == '-';
    const long digits = number.end - token - (negative ? 1 : 0);
    if (number.decimal || digits > 9)
        return false;
    int32_t magnitude = 0;
    for (const char* d = negative ? token + 1 : token; d != number.end; ++d)
        magnitude = magnitude * 10 + (*d - '0');
    size = negative ? -magnitude : magnitude;
    return true;
}

bool isMatrix (const ArrayShape& shape, size_t rows, size_t columns, bool evenRows)
{
    return shape.start != nullptr && shape.matrix && shape.rows >= rows && shape.firstRow >= columns
           && (! evenRows || shape.shortestRow >= shape.firstRow);
}

bool isVector (const ArrayShape& shape, size_t size)
{
    return shape.start != nullptr && ! shape.matrix && shape.rows >= size;
}

// The shapes the loader accepts without an exception: enough rows and columns, and the two transposed
// matrices without rows shorter than their first.
bool shapesFit (const ArrayShape (&arrays)[arrayCount], int inputs)
{
    return isMatrix (arrays[inputWeights], gateRows, static_cast<size_t> (inputs), true)
           && isMatrix (arrays[recurrentWeights], gateRows, hiddenSize, true)
           && isVector (arrays[inputBias], gateRows) && isVector (arrays[hiddenBias], gateRows)
           && isMatrix (arrays[denseWeights], 1, hiddenSize, false) && isVector (arrays[denseBias], 1);
}

// Reads a weight matrix stored one row per gate unit: row r's value c goes to place (gate, c, unit).
template <typename Place>
void readGateRows (const ArrayShape& shape, const char* end, int columns, Place place)
{
    ValueCursor cursor (shape.start, end);
    for (int r = 0; r < gateRows; ++r)
    {
        const int q = swappedGate[r / hiddenSize], j = r % hiddenSize;
        cursor.enterRow();
        for (int c = 0; c < columns; ++c)
            place (q, c, j) = cursor.next();
        cursor.leaveRow();
    }
}

template <int N>
void fill (LSTMNetwork<N>& net, const ArrayShape (&arrays)[arrayCount], const char* end)
{
    using Net = LSTMNetwork<N>;

    readGateRows (arrays[inputWeights], end, N,
                  [&net] (int q, int m, int j) -> float& { return net.input_weights[Net::inputIndex (q, m, j)]; });
    for (int q = 0; q < Net::numGates; ++q)
        for (int j = 0; j < hiddenSize; ++j)
            net.single_input_weights[Net::gateIndex (q, j)] = net.input_weights[Net::inputIndex (q, 0, j)];

    readGateRows (arrays[recurrentWeights], end, hiddenSize, [&net] (int q, int k, int j) -> float& {
        return net.recurrent_weights[Net::recurrentIndex (q, k, j)];
    });

    // The two bias vectors summed in single precision, input side first.
    ValueCursor inputSide (arrays[inputBias].start, end), hiddenSide (arrays[hiddenBias].start, end);
    for (int r = 0; r < gateRows; ++r)
    {
        const int q = swappedGate[r / hiddenSize], j = r % hiddenSize;
        const float first = inputSide.next();
        net.gate_bias[Net::gateIndex (q, j)] = first + hiddenSide.next();
    }

    ValueCursor dense (arrays[denseWeights].start, end);
    dense.enterRow();
    for (int k = 0; k < hiddenSize; ++k)
        net.dense_weights[k] = dense.next();

    net.dense_bias = ValueCursor (arrays[denseBias].start, end).next();
}
} // namespace

bool FastModelReader::read (std::string_view text, RT_LSTM& target)
{
    const char* const end = text.data() + text.size();
    DocumentCheck check (text.data(), end);
    int32_t size = 0;
    if (! check.run() || check.inputSize == nullptr || ! readInputSize (check.inputSize, end, size))
        return false;

    if (size >= 1 && size <= 3 && ! shapesFit (check.arrays, size))
        return false;

    target.input_size = size;
    switch (size)
    {
        case 1: fill (target.net1, check.arrays, end); break;
        case 2: fill (target.net2, check.arrays, end); break;
        case 3: fill (target.net3, check.arrays, end); break;
        default: break; // no network has this width
    }
    return true;
}
