// Reading model documents: which network a document fills, what goes where, and what happens to
// documents that are wrong.

#include "model/ModelDocumentLayout.h"
#include "ModelDocuments.h"
#include "model/RT_LSTM.h"
#include "model/transpose.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using nlohmann::json;

namespace
{
// A valid one-input document with recognisable weights: every value says where it came from.
json markedDocument (int inputs)
{
    // Starts from a random model only for its shapes; every value is then overwritten, so seed 7
    // leaves no trace in the document.
    reference::Model m = documents::randomModel (inputs, 7);
    for (int r = 0; r < 160; ++r)
    {
        // Input weight at row r and column c is r + 0.25c. Row 41, column 1 holds 41.25: the whole
        // part names the document row and the fraction names the column.
        for (int c = 0; c < inputs; ++c)
            m.weightIh[r][c] = static_cast<float> (r) + 0.25f * static_cast<float> (c);
        // Recurrent weight at row r and column k is r*100 + k. Row 2, column 3 holds 203. The
        // largest, 15939, is still exact in a float, so equality checks are sound.
        for (int k = 0; k < 40; ++k)
            m.weightHh[r][k] = static_cast<float> (r * 100 + k);
        m.biasIh[r] = 0.25f;
        // The two biases of a row add to r + 0.75, and the tests expect exactly that sum in
        // gate_bias, so a loader that kept only one of them would fail.
        m.biasHh[r] = static_cast<float> (r) + 0.5f;
    }
    for (int k = 0; k < 40; ++k)
        m.linWeight[k] = static_cast<float> (k) * 0.5f;
    m.linBias = -3.0f;
    return documents::toJson (m);
}

// Writes the document to a file in the temporary home and loads it into a new network. The network
// is at least 76,800 bytes, so it is built on the heap.
std::unique_ptr<RT_LSTM> loadFrom (const json& document, const char* name = "doc.json")
{
    auto lstm = std::make_unique<RT_LSTM>();
    lstm->load_json (documents::writeDocument (name, document).c_str());
    return lstm;
}

// Document rows are i, f, g, o; the network stores f, i, o, g.
constexpr int documentRow (int gate, int unit)
{
    // Network gate 0 (f) reads document rows 40..79, gate 1 (i) rows 0..39, gate 2 (o) rows
    // 120..159 and gate 3 (g) rows 80..119. For example, documentRow(2, 5) is 125.
    constexpr int offsets[4] = { 40, 0, 120, 80 };
    return offsets[gate] + unit;
}

bool sameBytes (const RT_LSTM& a, const RT_LSTM& b)
{
    // Compares every byte of the two networks, state arrays and padding included, so any stray
    // write made by a load shows up.
    return std::memcmp (&a, &b, sizeof (RT_LSTM)) == 0;
}
} // namespace

TEST (Loader, PutsEveryWeightInItsPlace)
{
    auto lstm = loadFrom (markedDocument (1));
    const auto& net = lstm->net1;
    EXPECT_EQ (lstm->input_size, 1);
    for (int q = 0; q < 4; ++q)
        for (int j = 0; j < 40; ++j)
        {
            const int row = documentRow (q, j);
            // In the one-input network, single_input_weights and input_weights both hold document
            // column 0 at gate*40 + unit.
            ASSERT_EQ (net.single_input_weights[q * 40 + j], static_cast<float> (row));
            ASSERT_EQ (net.input_weights[q * 40 + j], static_cast<float> (row));
            ASSERT_EQ (net.gate_bias[q * 40 + j], 0.25f + (static_cast<float> (row) + 0.5f));
            // Recurrent weights are stored with the source unit k outer and the target unit j
            // inner. Gate 2, k 3, j 5 sits at (83*40)+5 = 3325 and holds 12503 from document row
            // 125.
            for (int k = 0; k < 40; ++k)
                ASSERT_EQ (net.recurrent_weights[(q * 40 + k) * 40 + j], static_cast<float> (row * 100 + k));
        }
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ (net.dense_weights[k], static_cast<float> (k) * 0.5f);
    EXPECT_EQ (net.dense_bias, -3.0f);
}

TEST (Loader, TwoInputDocumentFillsBothInputRows)
{
    auto lstm = loadFrom (markedDocument (2));
    EXPECT_EQ (lstm->input_size, 2);
    for (int q = 0; q < 4; ++q)
        for (int j = 0; j < 40; ++j)
        {
            const float row = static_cast<float> (documentRow (q, j));
            // Each gate has one run of 40 per input, at (gate*2 + input)*40 + unit. Gate 1, unit
            // 0, input 1 is at 120 and holds 0.25: document row 0 plus the column-1 fraction.
            EXPECT_EQ (lstm->net2.input_weights[(q * 2 + 0) * 40 + j], row);
            EXPECT_EQ (lstm->net2.input_weights[(q * 2 + 1) * 40 + j], row + 0.25f);
            // The two-input network still keeps its first input column in single_input_weights.
            EXPECT_EQ (lstm->net2.single_input_weights[q * 40 + j], row);
        }
    EXPECT_EQ (lstm->net1.dense_bias, 0.0f); // other widths untouched
}

TEST (Loader, InputSizeValuesChooseTheNetwork)
{
    // value is the JSON given as input_size, stored is what input_size reads afterwards, and
    // filled is which of net1..net3 received the document, with 0 for none.
    struct Case { json value; int32_t stored; int filled; };
    // Fractions truncate toward zero (1.5 to 1, 2.9 to 2), true and false read as 1 and 0, and
    // values beyond int32 saturate at its limits. Every value is stored, but only 1, 2 and 3 fill
    // a network.
    const Case cases[] = {
        { 1, 1, 1 }, { 2, 2, 2 }, { 2.0, 2, 2 }, { 3, 3, 3 }, { 1.5, 1, 1 }, { 2.9, 2, 2 }, { true, 1, 1 },
        { false, 0, 0 }, { 0, 0, 0 }, { 4, 4, 0 }, { -1, -1, 0 },
        { 1e12, std::numeric_limits<int32_t>::max(), 0 }, { -1e12, std::numeric_limits<int32_t>::min(), 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value.dump());
        auto document = markedDocument (3); // rows of three numbers serve every width
        document["model_data"]["input_size"] = c.value;
        auto lstm = loadFrom (document);
        EXPECT_EQ (lstm->input_size, c.stored);
        // A dense_bias of -3 marks a filled network, since untouched networks keep a dense_bias of
        // 0.
        EXPECT_EQ (lstm->net1.dense_bias == -3.0f, c.filled == 1);
        EXPECT_EQ (lstm->net2.dense_bias == -3.0f, c.filled == 2);
        EXPECT_EQ (lstm->net3.dense_bias == -3.0f, c.filled == 3);
    }
}

TEST (Loader, ToleratesWhatItDoesNotRead)
{
    auto document = markedDocument (1);
    // Neither hidden_size nor model is needed for a load, and unknown keys at any level are
    // skipped.
    document["model_data"].erase ("hidden_size");
    document["model_data"].erase ("model");
    document["model_data"]["skip"] = 7;
    document["state_dict"]["extra.weight"] = { 1, 2, 3 };
    document["training_notes"] = "ignored";
    auto wide = document;
    for (auto& row : wide["state_dict"]["rec.weight_ih_l0"])
        row.push_back (99.0); // a second column that a one-input network never reads
    auto tall = document;
    for (int r = 0; r < 40; ++r)
        tall["state_dict"]["rec.weight_ih_l0"].push_back (json::array ({ 5.0 })); // 200 rows: the rest is ignored
    auto booleans = document;
    booleans["state_dict"]["lin.bias"] = { true };

    const auto expected = loadFrom (markedDocument (1));
    EXPECT_TRUE (sameBytes (*expected, *loadFrom (document)));
    EXPECT_TRUE (sameBytes (*expected, *loadFrom (wide)));
    EXPECT_TRUE (sameBytes (*expected, *loadFrom (tall)));
    EXPECT_EQ (loadFrom (booleans)->net1.dense_bias, 1.0f);

    auto lstm = std::make_unique<RT_LSTM>();
    // Text after a complete document is not read, so trailing garbage does not stop the load.
    lstm->load_json (documents::writeText ("trailing.json", markedDocument (1).dump() + "\n}} not json at all").c_str());
    EXPECT_TRUE (sameBytes (*expected, *lstm));
}

TEST (Loader, FailuresBeforeTheInputSizeChangeNothing)
{
    struct Case { std::string text; int id; };
    auto noSize = markedDocument (1);
    noSize["model_data"].erase ("input_size");
    auto stringSize = markedDocument (1);
    stringSize["model_data"]["input_size"] = "1";
    auto arrayModelData = markedDocument (1);
    arrayModelData["model_data"] = json::array ({ 1 });
    auto numberModelData = markedDocument (1);
    numberModelData["model_data"] = 5;

    // The ids are the JSON library's exception ids. They differ with the kind of failure:
    // unreadable text, an input_size that is missing or not a number, and a model_data that is an
    // array or a number.
    const Case cases[] = {
        { "", 101 }, { "{ not json", 101 }, { noSize.dump(), 302 }, { stringSize.dump(), 302 },
        { arrayModelData.dump(), 109 }, { numberModelData.dump(), 404 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.substr (0, 60));
        auto lstm = loadFrom (markedDocument (1));
        // A nonzero hidden state makes any reset or partial reload during the failed load visible
        // in the byte comparison.
        lstm->net1.hidden_state[0] = 0.5f;
        const auto before = std::make_unique<RT_LSTM> (*lstm);
        try
        {
            lstm->load_json (documents::writeText ("bad.json", c.text).c_str());
            ADD_FAILURE() << "no exception";
        }
        catch (const json::exception& e)
        {
            EXPECT_EQ (e.id, c.id) << e.what();
        }
        EXPECT_TRUE (sameBytes (*before, *lstm));
    }

    auto lstm = std::make_unique<RT_LSTM>();
    // A file that does not exist fails with a parse_error, like empty text.
    EXPECT_THROW (lstm->load_json (documents::temporaryPath ("missing.json").c_str()), json::parse_error);
}

TEST (Loader, PathsThatAreNotRegularFilesReadLikeMissingFiles)
{
    std::string missingMessage;
    try
    {
        // Records the message of a plain missing file. Each odd path below must fail with exactly
        // this message.
        RT_LSTM().load_json (documents::temporaryPath ("never-written.json").c_str());
    }
    catch (const json::parse_error& e)
    {
        missingMessage = e.what();
    }
    ASSERT_FALSE (missingMessage.empty());

    const auto fifo = documents::temporaryPath ("fifo.json");
    // A FIFO blocks a reader's open until a writer appears. The folder, /dev/zero (endless) and
    // /dev/null (empty) cover the other non-regular kinds.
    ASSERT_EQ (::mkfifo (fifo.c_str(), 0600), 0);
    const auto folder = documents::temporaryPath ("folder.json");
    std::filesystem::create_directory (folder);

    for (const std::string& path : { fifo, folder, std::string ("/dev/zero"), std::string ("/dev/null") })
    {
        SCOPED_TRACE (path);
        // The detached thread holds shared copies of the network, path and promise, so the thread
        // stays valid even after this iteration moves on.
        auto lstm = std::make_shared<RT_LSTM> (*loadFrom (markedDocument (1)));
        const auto before = std::make_unique<RT_LSTM> (*lstm);

        // The load runs on a thread of its own so that a load that blocks fails the test instead of hanging it.
        auto outcome = std::make_shared<std::promise<std::string>>();
        auto result = outcome->get_future();
        std::thread ([lstm, path, outcome]
        {
            try
            {
                lstm->load_json (path.c_str());
                outcome->set_value ("no exception");
            }
            catch (const json::parse_error& e)
            {
                outcome->set_value (e.what());
            }
        }).detach();

        if (result.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            ADD_FAILURE() << "the load blocked";
            if (path == fifo) // a writer lets the blocked open return
                ::close (::open (fifo.c_str(), O_WRONLY | O_NONBLOCK));
            result.wait_for (std::chrono::seconds (5));
            continue;
        }
        // Each path must fail the way a missing file does and leave every byte of the network as
        // it was.
        EXPECT_EQ (result.get(), missingMessage);
        EXPECT_TRUE (sameBytes (*before, *lstm));
    }
}

// A model document is read only up to a size that no real one comes near: beyond it the file reads as
// a missing one, before anything of it is read. Text after the document is ignored, so a document
// padded with spaces shows where the limit lies; the sparse 8 GB file would take a minute to read.
TEST (Loader, FilesLargerThanAnyModelDocumentAreNotRead)
{
    constexpr auto limit = ModelDocumentLayout::largestDocumentBytes;
    const auto documentText = markedDocument (1).dump();
    const auto padded = [&] (const char* name, size_t size) {
        const auto path = documents::writeText (name, documentText);
        // Spaces after the document bring the file to exactly size bytes, and spaces after the
        // document are ignored when it is read.
        std::string padding (size - documentText.size(), ' ');
        std::FILE* file = std::fopen (path.c_str(), "ab");
        std::fwrite (padding.data(), 1, padding.size(), file);
        std::fclose (file);
        return path;
    };
    const auto sparse = documents::writeText ("sparse.json", documentText);
    std::filesystem::resize_file (sparse, 8ull << 30); // no disk used

    struct Case
    {
        const char* what;
        std::string path;
        bool loads;
    };
    const Case cases[] = {
        { "padded to the limit", padded ("at-limit.json", limit), true },
        { "one byte over the limit", padded ("over-limit.json", limit + 1), false },
        { "an 8 GB sparse file", sparse, false },
    };
    const auto loaded = loadFrom (markedDocument (1));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto lstm = std::make_unique<RT_LSTM>();
        const auto before = std::make_unique<RT_LSTM> (*lstm);
        if (c.loads)
        {
            lstm->load_json (c.path.c_str());
            EXPECT_TRUE (sameBytes (*lstm, *loaded));
        }
        else
        {
            EXPECT_THROW (lstm->load_json (c.path.c_str()), json::parse_error);
            EXPECT_TRUE (sameBytes (*lstm, *before));
        }
        // Removes each file so the padded and sparse files do not stay in the temporary home.
        std::filesystem::remove (c.path);
    }
}

TEST (Loader, TypeErrorsKeepEarlierArraysOfTheNewDocument)
{
    auto document = markedDocument (1);
    // The loader fails while reading the biases, after it has already written the input and
    // recurrent weights.
    document["state_dict"]["rec.bias_hh_l0"][5] = "text"; // step of the biases fails
    auto lstm = std::make_unique<RT_LSTM>();
    // input_size starts at 2 to show that the new document's input_size is written before the
    // failure.
    lstm->input_size = 2;
    EXPECT_THROW (lstm->load_json (documents::writeDocument ("partial.json", document).c_str()), json::type_error);
    EXPECT_EQ (lstm->input_size, 1);
    // Gate 0 (f), unit 0, comes from document row 40, column 0, so it holds 40.
    EXPECT_EQ (lstm->net1.single_input_weights[0], 40.0f);            // input weights loaded
    // Recurrent index 0 is gate 0, k 0, j 0, which is row 40 * 100 = 4000.
    EXPECT_EQ (lstm->net1.recurrent_weights[0], 4000.0f);             // recurrent weights loaded
    EXPECT_EQ (lstm->net1.gate_bias[0], 0.0f);                        // biases and dense left as they were
    EXPECT_EQ (lstm->net1.dense_bias, 0.0f);

    auto missing = markedDocument (1);
    // A missing array reads as null, so the failure is a type_error whose message names null.
    missing["state_dict"].erase ("lin.weight");
    auto fresh = std::make_unique<RT_LSTM>();
    try
    {
        fresh->load_json (documents::writeDocument ("missing-array.json", missing).c_str());
        ADD_FAILURE() << "no exception";
    }
    catch (const json::type_error& e)
    {
        EXPECT_EQ (e.id, 302);
        EXPECT_NE (std::string (e.what()).find ("type must be array, but is null"), std::string::npos) << e.what();
    }
}

TEST (Loader, ArraysSmallerThanTheNetworkAreRefusedBeforeAnythingChanges)
{
    using Edit = void (*) (json& stateDict);
    // Each edit leaves an array too short for 160 rows of the needed width, 40 recurrent columns
    // or 40 dense weights. A short row beyond the 160 read is still refused.
    const std::pair<const char*, Edit> cases[] = {
        { "few input rows", [] (json& s) { s["rec.weight_ih_l0"].erase (159); } },
        { "no input rows", [] (json& s) { s["rec.weight_ih_l0"] = json::array(); } },
        { "empty first input row", [] (json& s) { s["rec.weight_ih_l0"][0] = json::array(); } },
        { "ragged recurrent rows", [] (json& s) { s["rec.weight_hh_l0"][100].erase (39); } },
        { "ragged row past the limit", [] (json& s) { s["rec.weight_hh_l0"].push_back (json::array ({ 1 })); } },
        { "short recurrent rows", [] (json& s) { for (auto& row : s["rec.weight_hh_l0"]) row.erase (39); } },
        { "short bias", [] (json& s) { s["rec.bias_hh_l0"].erase (0); } },
        { "short dense row", [] (json& s) { s["lin.weight"][0].erase (0); } },
        { "no dense rows", [] (json& s) { s["lin.weight"] = json::array(); } },
        { "empty dense bias", [] (json& s) { s["lin.bias"] = json::array(); } },
    };
    for (const auto& [what, edit] : cases)
    {
        SCOPED_TRACE (what);
        auto document = markedDocument (1);
        edit (document["state_dict"]);
        auto lstm = std::make_unique<RT_LSTM>();
        // input_size is set to 2 beforehand, so a byte match also proves that input_size was not
        // overwritten before the size checks failed.
        lstm->input_size = 2;
        const auto before = std::make_unique<RT_LSTM> (*lstm);
        try
        {
            lstm->load_json (documents::writeDocument ("small.json", document).c_str());
            ADD_FAILURE() << "no exception";
        }
        catch (const json::out_of_range& e)
        {
            // Every case must fail with out_of_range 401 and leave the network byte for byte as it
            // was.
            EXPECT_EQ (e.id, 401) << e.what();
        }
        EXPECT_TRUE (sameBytes (*before, *lstm));
    }
}

TEST (Loader, WidthChangesKeepTheOtherNetwork)
{
    auto lstm = loadFrom (markedDocument (2), "two.json");
    auto one = documents::toJson (documents::randomModel (1, 3));
    lstm->load_json (documents::writeDocument ("one.json", one).c_str());
    EXPECT_EQ (lstm->input_size, 1);
    // net2 keeps the marked dense bias of the two-input document, while net1 gets the random
    // model's bias.
    EXPECT_EQ (lstm->net2.dense_bias, -3.0f);
    EXPECT_NE (lstm->net1.dense_bias, 0.0f);
}

TEST (Loader, ResetClearsOnlyTheSelectedNetworksState)
{
    for (int32_t size : { 1, 2, 3, 0, 4 })
    {
        SCOPED_TRACE (size);
        auto lstm = std::make_unique<RT_LSTM>();
        for (auto* state : { lstm->net1.hidden_state, lstm->net1.cell_state, lstm->net2.hidden_state, lstm->net2.cell_state,
                             lstm->net3.hidden_state, lstm->net3.cell_state })
            std::fill (state, state + 40, 1.0f);
        lstm->net1.dense_bias = 2.0f;
        lstm->last_param = 3.0f;
        lstm->input_size = size;
        lstm->reset();
        // In these expectations, input_size 1 clears net1's hidden and cell state, every other
        // value tested clears net2's, and net3's is left alone. Weights and last_param are never
        // touched.
        const bool first = size == 1;
        EXPECT_EQ (lstm->net1.hidden_state[39], first ? 0.0f : 1.0f);
        EXPECT_EQ (lstm->net1.cell_state[0], first ? 0.0f : 1.0f);
        EXPECT_EQ (lstm->net2.hidden_state[0], first ? 1.0f : 0.0f);
        EXPECT_EQ (lstm->net2.cell_state[39], first ? 1.0f : 0.0f);
        EXPECT_EQ (lstm->net3.cell_state[0], 1.0f);
        EXPECT_EQ (lstm->net1.dense_bias, 2.0f);
        EXPECT_EQ (lstm->last_param, 3.0f);
    }
}

TEST (Transpose, SwapsRowsAndColumns)
{
    using M = std::vector<std::vector<float>>;
    EXPECT_EQ (transpose (M { { 1, 2, 3 }, { 4, 5, 6 } }), (M { { 1, 4 }, { 2, 5 }, { 3, 6 } }));
    // A single empty row yields no rows at all.
    EXPECT_EQ (transpose (M { {} }), M {});
    EXPECT_EQ (transpose (M {}), M {});
    // The column count comes from the first row, so later rows that are longer lose their tails,
    // while a shorter later row throws.
    EXPECT_EQ (transpose (M { { 1, 2 }, { 3, 4, 5 } }), (M { { 1, 3 }, { 2, 4 } })); // longer later rows: ignored tail
    EXPECT_THROW (transpose (M { { 1, 2 }, { 3 } }), std::invalid_argument);
}

TEST (ModelLayout, FieldsAreAlignedAndHeldByValue)
{
    // Arrays on 64-byte boundaries, so no vector load splits a cache line; the scalar bias on 16.
    auto lstm = std::make_unique<RT_LSTM>();
    const auto alignedTo = [] (const void* p, uintptr_t bytes) { return reinterpret_cast<uintptr_t> (p) % bytes == 0; };
    EXPECT_TRUE (alignedTo (lstm.get(), 64));
    EXPECT_TRUE (alignedTo (lstm->cond_input, 64));
    for (const void* p : { (const void*) lstm->net1.net_input, (const void*) lstm->net1.hidden_state,
                           (const void*) lstm->net1.recurrent_weights, (const void*) lstm->net1.single_input_weights,
                           (const void*) lstm->net2.input_weights, (const void*) lstm->net2.input_product,
                           (const void*) lstm->net2.gate_bias, (const void*) lstm->net2.gate_values,
                           (const void*) lstm->net2.cell_state, (const void*) lstm->net3.dense_weights })
        EXPECT_TRUE (alignedTo (p, 64));
    EXPECT_TRUE (alignedTo (&lstm->net1.dense_bias, 16));
    // A new network defaults to one input, last_param 0 and no ramp in progress.
    EXPECT_EQ (lstm->input_size, 1);
    EXPECT_EQ (lstm->last_param, 0.0f);
    EXPECT_FALSE (lstm->param_ramping);
    // At least three networks of four 40-by-40 recurrent matrices are held inline in the object
    // rather than behind pointers.
    EXPECT_GE (sizeof (RT_LSTM), sizeof (float) * 3 * 4 * 40 * 40);
}
