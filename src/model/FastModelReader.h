#pragma once

#include <string_view>

class RT_LSTM;

// Reads a model document straight from its text into the fixed arrays of a network, without building a
// JSON tree: one pass checks the whole document and the shapes of its arrays, a second converts the
// numbers the network needs in place.
//
// It takes only documents whose reading it can match exactly: names without escapes and text without
// bytes beyond ASCII, no second copy of a member the loader reads, numbers it converts as the JSON library
// does, arrays of the shapes the network needs, and an integer input size. For anything else it declines
// without changing anything, and the caller reads the document through the library (ModelTreeReader),
// which gives the library's own results and exceptions.
class FastModelReader
{
public:
    // True when the document was read into target; false when declined, with target untouched.
    static bool read (std::string_view text, RT_LSTM& target);
};
