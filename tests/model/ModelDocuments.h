/*
 * Builds seeded random models in the reference form, turns them into the JSON documents the loader
 * reads, and writes text files under $HOME, or /tmp when HOME is unset. A test calls randomModel,
 * toJson and then writeDocument, which dumps the JSON and passes it through writeText and
 * temporaryPath. Files with the same name overwrite each other.
 */
#pragma once

// Builds model documents for the tests: random weights in the reference form, the JSON document that
// holds them, and files written into the test's own temporary home.

#include "ScalarReference.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace documents
{
// Every value is drawn from one mt19937 in a fixed order, so a seed gives the same model under one
// standard library. Input weights are scaled to ±4*scale and the dense bias to ±0.1*scale.
inline reference::Model randomModel (int inputs, uint32_t seed, float scale = 0.4f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> weight (-scale, scale);
    reference::Model m;
    m.inputs = inputs;
    // 160 rows: four gates of 40 units each.
    m.weightIh.assign (160, std::vector<float> (static_cast<size_t> (inputs)));
    m.weightHh.assign (160, std::vector<float> (40));
    for (auto& row : m.weightIh)
        for (auto& w : row)
            w = weight (rng) * 4.0f;
    for (auto& row : m.weightHh)
        for (auto& w : row)
            w = weight (rng);
    m.biasIh.resize (160);
    m.biasHh.resize (160);
    for (auto& b : m.biasIh)
        b = weight (rng);
    for (auto& b : m.biasHh)
        b = weight (rng);
    m.linWeight.resize (40);
    for (auto& w : m.linWeight)
        w = weight (rng);
    m.linBias = weight (rng) * 0.1f;
    return m;
}

inline nlohmann::json toJson (const reference::Model& m)
{
    nlohmann::json document;
    document["model_data"] = { { "model", "SimpleRNN" }, { "input_size", m.inputs }, { "hidden_size", 40 } };
    auto& s = document["state_dict"];
    s["rec.weight_ih_l0"] = m.weightIh;
    s["rec.weight_hh_l0"] = m.weightHh;
    s["rec.bias_ih_l0"] = m.biasIh;
    s["rec.bias_hh_l0"] = m.biasHh;
    // lin.weight becomes one row of 40 and lin.bias a one-element array, which is the nested form
    // the loader reads.
    s["lin.weight"] = nlohmann::json::array ({ m.linWeight });
    s["lin.bias"] = nlohmann::json::array ({ m.linBias });
    return document;
}

inline std::string temporaryPath (const std::string& name)
{
    const char* home = std::getenv ("HOME");
    return (std::filesystem::path (home != nullptr ? home : "/tmp") / name).string();
}

inline std::string writeText (const std::string& name, const std::string& text)
{
    const auto path = temporaryPath (name);
    // Binary mode keeps the bytes exactly. The temporary stream flushes and closes at the end of
    // the statement, so the file is complete when the path is returned.
    std::ofstream (path, std::ios::binary) << text;
    return path;
}

inline std::string writeDocument (const std::string& name, const nlohmann::json& document)
{
    return writeText (name, document.dump());
}
} // namespace documents
