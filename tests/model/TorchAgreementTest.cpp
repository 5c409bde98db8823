// Agreement with an independent implementation: torch.nn.LSTM and torch.nn.Linear, run in double
// precision on the same single-precision weights (fixtures/make_torch_fixture.py made the files).
//
// The bound: our network rounds every operation to single precision (about 6e-8 relative each) and uses
// its own exponential (relative error about 1e-7). The forget gate keeps the recurrence contracting, so
// these errors do not grow without limit; over 3000 strongly driven samples the deviation stays a few
// parts in 1e7 of a signal of order 1, the same size as PyTorch's own single-precision deviation (recorded
// in the fixture). A bound of 2e-6 leaves margin for that while catching any wrong weight, gate order,
// bias or activation, each of which moves the output by 1e-3 or more.

#include "model/RT_LSTM.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
const std::string fixtures = HLD_MODEL_FIXTURES;

nlohmann::json readJson (const std::string& path)
{
    std::ifstream stream (path);
    return nlohmann::json::parse (stream);
}

double maxDifference (const std::vector<float>& a, const std::vector<double>& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, std::abs (static_cast<double> (a[i]) - b[i]));
    return worst;
}
} // namespace

TEST (TorchAgreement, MatchesDoublePrecisionTorchWithinBound)
{
    const auto io = readJson (fixtures + "/torch_io.json");
    const auto input = io["input"].get<std::vector<float>>();
    const auto expected = io["output_float64"].get<std::vector<double>>();
    const auto torchSingle = io["output_float32"].get<std::vector<double>>();
    ASSERT_EQ (input.size(), expected.size());

    auto lstm = std::make_unique<RT_LSTM>();
    lstm->load_json ((fixtures + "/torch_model.json").c_str());
    lstm->reset();

    // Uneven blocks: the state must carry across them.
    std::vector<float> output (input.size());
    size_t done = 0;
    for (size_t block = 1; done < input.size(); block = block * 3 + 1)
    {
        const size_t n = std::min (block, input.size() - done);
        lstm->process (input.data() + done, output.data() + done, static_cast<int> (n));
        done += n;
    }

    const double ours = maxDifference (output, expected);
    double torch32 = 0.0;
    for (size_t i = 0; i < expected.size(); ++i)
        torch32 = std::max (torch32, std::abs (torchSingle[i] - expected[i]));
    std::cout << "max |ours - torch float64| = " << ours << ", max |torch float32 - torch float64| = " << torch32 << "\n";
    EXPECT_LT (ours, 2e-6) << "torch float32 differs by " << torch32;

    double peak = 0.0;
    for (double v : expected)
        peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 0.5); // the fixture drives the network well away from silence
}
