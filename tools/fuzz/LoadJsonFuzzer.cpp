// libFuzzer target for the model loader: whatever the bytes of a model document, load_json either
// returns or throws one of the JSON library's exceptions, and never reads outside an array. And whatever
// the fast reader takes, the library's reading gives the same networks without an exception.
#include "model/FastModelReader.h"
#include "model/ModelTreeReader.h"
#include "model/RT_LSTM.h"
#include "ThrowawayHome.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// The document goes into a folder of this run's own, made at start and removed at exit.
std::string path;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    path = throwaway::folderRemovedAtExit ("hld720-fuzz-model") + "/model.json";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (FILE* f = std::fopen (path.c_str(), "wb"))
    {
        std::fwrite (data, 1, size, f);
        std::fclose (f);
    }

    const std::string text (reinterpret_cast<const char*> (data), size);
    auto fast = std::make_unique<RT_LSTM>();
    auto tree = std::make_unique<RT_LSTM>();
    if (FastModelReader::read (text, *fast))
    {
        std::string copy = text;
        try
        {
            ModelTreeReader::read (copy, *tree);
        }
        catch (const nlohmann::json::exception&)
        {
            std::abort(); // the fast reader took a document the library refuses
        }
        if (std::memcmp (fast.get(), tree.get(), sizeof (RT_LSTM)) != 0)
            std::abort(); // the two readings differ
    }

    static auto lstm = std::make_unique<RT_LSTM>();
    try
    {
        lstm->load_json (path.c_str());
        lstm->reset();
        float samples[8] = { 0.1f, -0.2f, 0.3f, 0.0f, 1.0f, -1.0f, 0.5f, 0.25f };
        if (lstm->input_size == 1)
            lstm->process (samples, samples, 8);
        else
            lstm->process (samples, -6.0f, samples, 8);
    }
    catch (const nlohmann::json::exception&)
    {
    }
    return 0;
}
