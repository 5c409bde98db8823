#pragma once

#include <string>

class RT_LSTM;

// Reads a model document through the JSON library's tree, with the library's conversions and exceptions:
// the reading every document gets that FastModelReader declines, and the one that defines what a document
// means. Parses the text once, as stream extraction reads a file: one JSON value, whatever follows it
// unread. Throws nlohmann::json exceptions; arrays smaller than the network throw out_of_range (401)
// before anything changes.
class ModelTreeReader
{
public:
    static void read (std::string& text, RT_LSTM& target);
};
