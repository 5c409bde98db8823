// The four shipped networks, run through RT_LSTM: against their reference circuits on a held-out excerpt
// (a guitar passage swept from -36 to 0 dBFS), silence and +12 dBFS input, and the voicing the processor's
// gain table relies on: unity small-signal gain on the linked knobs, a clean bottom of Drive, distortion
// that grows with Drive, Boost harder than normal, each Ultra network voiced like its sibling, and even
// harmonics like its circuit's.

#include "model/RT_LSTM.h"
#include "ShippedModels.h"
#include "VoicedCircuit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr float excerptFullScale = 8.0f; // the excerpt's 16-bit samples span +-8.0
constexpr double pi = 3.14159265358979323846;
constexpr double testToneHz = 220.0;
constexpr double testTonePeakDb = -12.0; // the sine fed to the plug-in, before drive and offsets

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

std::unique_ptr<RT_LSTM> loadShipped (const std::string& name)
{
    auto net = std::make_unique<RT_LSTM>();
    net->input_size = 0;
    net->load_json ((std::string (HLD_MODELS_DIR) + "/" + name + ".json").c_str());
    return net;
}

const Shipped& shipped (const std::string& name)
{
    for (const auto& s : shippedModels)
        if (name == s.name())
            return s;
    throw std::invalid_argument (name);
}

struct Tone
{
    double gainDb; // fundamental out over in
    double thdPercent; // harmonics below 20 kHz against the fundamental
    double evenDb; // the even ones alone, in dB against the fundamental
};

std::vector<float> heldSine (int rate, double freq, double peakDb)
{
    const double peak = std::pow (10.0, peakDb / 20.0);
    std::vector<float> x (static_cast<size_t> (rate * 3 / 2));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float> (peak * std::sin (2.0 * pi * freq * static_cast<double> (i) / rate));
    return x;
}

// A held sine's response over samples [start, end): a whole number of cycles for the frequencies and
// windows used here at both rates, so each harmonic sits on its own DFT bin.
template <typename Sample>
Tone measureWindow (const std::vector<Sample>& y, size_t start, size_t end, double freq, int rate, double peakDb)
{
    auto amplitude = [&] (double f) {
        double re = 0.0, im = 0.0;
        for (size_t i = start; i < end; ++i)
        {
            const double phase = 2.0 * pi * f * static_cast<double> (i - start) / rate;
            re += static_cast<double> (y[i]) * std::cos (phase);
            im += static_cast<double> (y[i]) * std::sin (phase);
        }
        return 2.0 * std::hypot (re, im) / static_cast<double> (end - start);
    };
    const double fundamental = amplitude (freq);
    double harmonics = 0.0, even = 0.0;
    for (int k = 2; k * freq < 20000.0; ++k)
    {
        const double power = std::pow (amplitude (k * freq), 2.0);
        harmonics += power;
        even += k % 2 == 0 ? power : 0.0;
    }
    return { 20.0 * std::log10 (fundamental / std::pow (10.0, peakDb / 20.0)), 100.0 * std::sqrt (harmonics) / fundamental,
             10.0 * std::log10 (even / (fundamental * fundamental) + 1e-30) };
}

// Over the last second.
template <typename Sample>
Tone measure (const std::vector<Sample>& y, int rate, double freq, double peakDb)
{
    return measureWindow (y, y.size() - static_cast<size_t> (rate), y.size(), freq, rate, peakDb);
}

Tone tone (RT_LSTM& net, int rate, double freq, double peakDb)
{
    return measure (run (net, heldSine (rate, freq, peakDb)), rate, freq, peakDb);
}

// The circuit a network was trained on, voiced as the model tools voice it.
VoicedCircuit circuitOf (const Shipped& model)
{
    std::ifstream file (HLD_VOICING_FILE);
    const auto v = nlohmann::json::parse (file).at (model.name());
    return VoicedCircuit ({ v.at ("family").get<std::string>(), v.at ("rate").get<double>(), v.at ("input_scale").get<double>(),
                            v.at ("wet_gain").get<double>(), v.at ("dry_gain").get<double>() });
}

// The -12 dBFS test tone at each linked Drive setting, as the network sees it (drive plus the mode's
// input offset); computed once per network and shared by the checks below.
const std::vector<Tone>& driveTable (const Shipped& model)
{
    static std::map<std::string, std::vector<Tone>> tables;
    auto& table = tables[model.name()];
    if (table.empty())
    {
        auto net = loadShipped (model.name());
        for (double drive : linkedDrives)
            table.push_back (tone (*net, model.rate, testToneHz, testTonePeakDb + drive + model.inputOffsetDb()));
    }
    return table;
}

class ShippedModel : public ::testing::TestWithParam<Shipped>
{
protected:
    void SetUp() override { net = loadShipped (GetParam().name()); }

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
    const std::vector<float> target = readExcerpt (GetParam().name() + "_target.i16");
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

TEST_P (ShippedModel, SmallSignalGainGivesUnityOnTheLinkedKnobs)
{
    for (double freq : { 110.0, 220.0, 1000.0 })
    {
        const Tone quiet = tone (*net, GetParam().rate, freq, -60.0);
        EXPECT_NEAR (quiet.gainDb, GetParam().unityGainDb(), 1.0) << freq << " Hz";
    }
}

TEST_P (ShippedModel, IsCleanAtTheBottomOfDrive)
{
    EXPECT_LT (driveTable (GetParam()).front().thdPercent, 1.0);
}

TEST_P (ShippedModel, DistortionGrowsWithDriveAndIsStrongAtTheTop)
{
    const auto& table = driveTable (GetParam());
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_GE (table[i].thdPercent, table[i - 1].thdPercent - 0.02)
            << "THD falls from Drive " << linkedDrives[i - 1] << " to " << linkedDrives[i];
    EXPECT_GT (table.back().thdPercent, 10.0);
}

TEST_P (ShippedModel, UltraAndNormalOfOneFamilySoundAlike)
{
    // Same knob settings: the chain's level (network gain plus the mode's offsets) and the distortion.
    const Shipped& sibling = shipped (GetParam().sibling);
    const auto& own = driveTable (GetParam());
    const auto& other = driveTable (sibling);
    for (size_t i = 0; i < own.size(); ++i)
    {
        const double ownLevel = own[i].gainDb + GetParam().inputOffsetDb() + GetParam().outputOffsetDb();
        const double otherLevel = other[i].gainDb + sibling.inputOffsetDb() + sibling.outputOffsetDb();
        EXPECT_NEAR (ownLevel, otherLevel, 1.0) << "Drive " << linkedDrives[i];
        // Each network's THD strays from its circuit's by up to a point or so, the two siblings' perhaps
        // in opposite directions; the circuits themselves are identical here.
        EXPECT_NEAR (own[i].thdPercent, other[i].thdPercent,
                     std::fmax (1.5, 0.25 * other[i].thdPercent))
            << "Drive " << linkedDrives[i];
    }
}

// A network can learn a latch: a unit that a loud passage flips and that stays flipped, so the same quiet
// tone then distorts twice as much as before it (seen once: 5.8 % THD fresh, 11.4 % after a loud note), or
// comes out quieter (another: 5.7 dB, for as long as it was held). The circuit has no such memory.
std::vector<float> afterLoudPassage (int rate, double silenceSeconds, const std::vector<float>& held)
{
    std::vector<float> x = heldSine (rate, testToneHz, -6.0);
    x.resize (static_cast<size_t> (rate / 2)); // half a second: whole cycles, so what follows starts at a zero
    x.resize (x.size() + static_cast<size_t> (silenceSeconds * rate), 0.0f);
    x.insert (x.end(), held.begin(), held.end());
    return x;
}

TEST_P (ShippedModel, ForgetsALoudPassage)
{
    const int rate = GetParam().rate;
    const auto& fresh = driveTable (GetParam());
    for (size_t i = 0; i < fresh.size(); ++i)
    {
        const double peakDb = testTonePeakDb + linkedDrives[i] + GetParam().inputOffsetDb();
        const std::vector<float> x = afterLoudPassage (rate, 0.0, heldSine (rate, testToneHz, peakDb));
        const double after = measure (run (*net, x), rate, testToneHz, peakDb).thdPercent;
        EXPECT_NEAR (after, fresh[i].thdPercent, std::fmax (0.05, 0.1 * fresh[i].thdPercent)) << "Drive " << linkedDrives[i];
    }

    // The level of a quiet tone at the network, just after the loud passage (from 50 to 250 ms into the
    // tone, past the circuit's own few milliseconds of memory) and held (its last second), straight after
    // the passage and after two seconds of silence, against the same tone played fresh.
    const size_t heldLength = static_cast<size_t> (rate * 3 / 2);
    const size_t soon = static_cast<size_t> (rate / 20), soonEnd = static_cast<size_t> (rate / 4);
    for (double peakDb : { -40.0, -28.0 })
    {
        const std::vector<float> held = heldSine (rate, testToneHz, peakDb);
        const std::vector<float> alone = run (*net, held);
        for (double silenceSeconds : { 0.0, 2.0 })
        {
            const std::vector<float> out = run (*net, afterLoudPassage (rate, silenceSeconds, held));
            const size_t start = out.size() - heldLength;
            const double freshSoon = measureWindow (alone, soon, soonEnd, testToneHz, rate, peakDb).gainDb;
            const double afterSoon = measureWindow (out, start + soon, start + soonEnd, testToneHz, rate, peakDb).gainDb;
            EXPECT_NEAR (afterSoon, freshSoon, 0.5) << peakDb << " dBFS, right after " << silenceSeconds << " s of silence";
            EXPECT_NEAR (measure (out, rate, testToneHz, peakDb).gainDb, measure (alone, rate, testToneHz, peakDb).gainDb, 0.5)
                << peakDb << " dBFS, held after " << silenceSeconds << " s of silence";
        }
    }
}

// HL1's circuit is symmetric and makes none; HL2's makes some once its diodes conduct. Where the circuit
// makes less than -60 dB the network may too, however far below.
TEST_P (ShippedModel, EvenHarmonicsFollowItsCircuit)
{
    const VoicedCircuit circuit = circuitOf (GetParam());
    const int rate = GetParam().rate;
    for (double peakDb : { -36.0, -24.0, -12.0, -6.0, 0.0, 6.0 })
    {
        const std::vector<float> x = heldSine (rate, testToneHz, peakDb);
        const double network = measure (run (*net, x), rate, testToneHz, peakDb).evenDb;
        const double reference = measure (circuit.render (std::vector<double> (x.begin(), x.end())), rate, testToneHz, peakDb).evenDb;
        EXPECT_TRUE (std::fabs (network - reference) <= 6.0 || (reference < -60.0 && network < -60.0))
            << peakDb << " dBFS: network " << network << " dB, circuit " << reference << " dB";
    }
}

INSTANTIATE_TEST_SUITE_P (Documents, ShippedModel, ::testing::ValuesIn (shippedModels),
                          [] (const ::testing::TestParamInfo<Shipped>& param) { return param.param.name(); });

TEST (ShippedModels, BoostDistortsMoreThanNormalOnceEitherDistorts)
{
    for (const auto& [normal, boost] : { std::pair { "HL1", "HL2" }, std::pair { "HL1_ultra", "HL2_ultra" } })
    {
        const auto& soft = driveTable (shipped (normal));
        const auto& hard = driveTable (shipped (boost));
        for (size_t i = 0; i < soft.size(); ++i)
        {
            if (std::fmax (soft[i].thdPercent, hard[i].thdPercent) > 0.2)
            {
                EXPECT_GT (hard[i].thdPercent, soft[i].thdPercent) << boost << " at Drive " << linkedDrives[i];
            }
        }
    }
}
} // namespace
