// The four shipped networks, run through RT_LSTM, against their reference circuits on a held-out excerpt
// (a guitar passage swept from -36 to 0 dBFS), plus silence and +12 dBFS input.

#include "RT_LSTM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr float excerptFullScale = 8.0f; // the excerpt's 16-bit samples span +-8.0

struct Shipped
{
    const char* name;
    int rate;
};

void PrintTo (const Shipped& shipped, std::ostream* os)
{
    *os << shipped.name;
}

std::vector<float> readExcerpt (const std::string& file)
{
    std::ifstream in (std::string (HLD_EXCERPT_DIR) + "/" + file, std::ios::binary);
    std::vector<float> out;
    int16_t q;
    while (in.read (reinterpret_cast<char*> (&q), sizeof q))
        out.push_back (static_cast<float> (q) * excerptFullScale / 32767.0f);
    return out;
}

std::vector<float> run (RT_LSTM& net, const std::vector<float>& in)
{
    net.reset();
    std::vector<float> out (in);
    for (size_t i = 0; i < out.size(); i += 256)
        net.process (out.data() + i, out.data() + i, static_cast<int> (std::min<size_t> (256, out.size() - i)));
    return out;
}

class ShippedModel : public ::testing::TestWithParam<Shipped>
{
protected:
    void SetUp() override
    {
        net = std::make_unique<RT_LSTM>();
        net->input_size = 0;
        net->load_json ((std::string (HLD_MODELS_DIR) + "/" + GetParam().name + ".json").c_str());
    }

    std::vector<float> excerpt() const { return readExcerpt ("excerpt_" + std::to_string (GetParam().rate) + ".i16"); }

    std::unique_ptr<RT_LSTM> net;
};

TEST_P (ShippedModel, LoadsAsOneInputNetwork)
{
    EXPECT_EQ (net->input_size, 1);
}

TEST_P (ShippedModel, FollowsItsCircuitOnHeldOutExcerpt)
{
    const std::vector<float> in = excerpt();
    const std::vector<float> target = readExcerpt (std::string (GetParam().name) + "_target.i16");
    ASSERT_EQ (in.size(), target.size());
    ASSERT_GT (in.size(), 10000u);

    const std::vector<float> out = run (*net, in);
    double error = 0.0, energy = 0.0;
    for (size_t i = 0; i < in.size(); ++i)
    {
        error += (static_cast<double> (out[i]) - target[i]) * (static_cast<double> (out[i]) - target[i]);
        energy += static_cast<double> (target[i]) * target[i];
    }
    EXPECT_LT (error / energy, 0.03) << "error-to-signal ratio";
}

TEST_P (ShippedModel, SilenceHasNoDc)
{
    const std::vector<float> out = run (*net, std::vector<float> (static_cast<size_t> (GetParam().rate), 0.0f));
    double sum = 0.0;
    for (size_t i = out.size() / 2; i < out.size(); ++i)
        sum += std::fabs (out[i]);
    EXPECT_LT (sum / static_cast<double> (out.size() - out.size() / 2), 1e-3);
}

TEST_P (ShippedModel, StaysBoundedAtPlusTwelveDbfs)
{
    std::vector<float> in = excerpt();
    float peak = 0.0f;
    for (float v : in)
        peak = std::fmax (peak, std::fabs (v));
    for (float& v : in)
        v *= 3.98f / peak;

    const std::vector<float> out = run (*net, in);
    for (size_t i = 0; i < out.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (out[i])) << "sample " << i;
        ASSERT_LT (std::fabs (out[i]), 12.0f) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Documents, ShippedModel,
                          ::testing::Values (Shipped { "HL1", 44100 }, Shipped { "HL2", 44100 },
                                             Shipped { "HL1_ultra", 176400 }, Shipped { "HL2_ultra", 176400 }),
                          [] (const ::testing::TestParamInfo<Shipped>& param) { return std::string (param.param.name); });
} // namespace
