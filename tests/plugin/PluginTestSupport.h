#pragma once

// Shared pieces of the processor tests (JUCE itself is set up by the shared test environment): the
// test's own Documents folder, parameter setting by ID, block running and standard-error capture.

#include "processor/GuipluginAudioProcessor.h"
#include "processor/StagedModelFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace plugin_test
{
inline juce::File documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

// The staged model files' paths, as the reference chain reads them.
inline std::vector<std::string> stagedPaths (const GuipluginAudioProcessor& p)
{
    std::vector<std::string> paths;
    for (const auto& f : p.getModelFiles())
        paths.push_back (f.getFullPathName().toStdString());
    return paths;
}

// Clears every file the processor writes, so each test starts from a fresh Documents folder.
inline void clearDocuments()
{
    documentsFolder().deleteRecursively();
    documentsFolder().createDirectory();
}

inline void setParameter (GuipluginAudioProcessor& p, const char* id, float plainValue)
{
    auto* parameter = p.apvts->getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline float parameterValue (GuipluginAudioProcessor& p, const char* id)
{
    return p.apvts->getRawParameterValue (id)->load();
}

// Lets the parameter-state object mirror parameter values into the state tree.
inline void runMessageLoop (int milliseconds = 200)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

inline std::unique_ptr<GuipluginAudioProcessor> preparedProcessor (double sampleRate, int blockSize, int channels = 2)
{
    auto p = std::make_unique<GuipluginAudioProcessor>();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    EXPECT_TRUE (p->setBusesLayout (layout));
    p->setRateAndBufferSizeDetails (sampleRate, blockSize);
    p->prepareToPlay (sampleRate, blockSize);
    return p;
}

// A deterministic guitar-like test signal: decaying plucked partials with a little noise.
inline juce::AudioBuffer<float> testSignal (int channels, int numSamples, double sampleRate, float peak = 0.5f, int seed = 1)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
    {
        auto* x = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sampleRate;
            const double f = 110.0 * (1.0 + 0.5 * c);
            const double decay = std::exp (-2.0 * std::fmod (t, 0.5));
            const double v = decay * (std::sin (2 * juce::MathConstants<double>::pi * f * t)
                                      + 0.4 * std::sin (2 * juce::MathConstants<double>::pi * 2.01 * f * t)
                                      + 0.2 * std::sin (2 * juce::MathConstants<double>::pi * 3.03 * f * t));
            x[i] = static_cast<float> (peak * v / 1.6 + 0.002 * (random.nextFloat() - 0.5f));
        }
    }
    return buffer;
}

// Runs the signal through in blocks of blockSize and returns the output.
inline juce::AudioBuffer<float> process (GuipluginAudioProcessor& p, const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, output.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
        p.processBlock (block, midi);
    }
    return output;
}

// Samples start to start + n of every channel, as a block of its own.
inline juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& source, int start, int n)
{
    juce::AudioBuffer<float> block (source.getNumChannels(), n);
    for (int c = 0; c < source.getNumChannels(); ++c)
        block.copyFrom (c, 0, source, c, start, n);
    return block;
}

// Runs one block through the processor and returns the output.
inline juce::AudioBuffer<float> runBlock (GuipluginAudioProcessor& p, juce::AudioBuffer<float> block)
{
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    return block;
}

inline bool sameWeights (const RT_LSTM& a, const RT_LSTM& b)
{
    return std::memcmp (&a.net1.recurrent_weights, &b.net1.recurrent_weights, sizeof (a.net1.recurrent_weights)) == 0
           && std::memcmp (&a.net1.gate_bias, &b.net1.gate_bias, sizeof (a.net1.gate_bias)) == 0
           && a.net1.dense_bias == b.net1.dense_bias;
}

// A network loaded straight from the embedded document of that index.
inline std::unique_ptr<RT_LSTM> networkFromEmbedded (int index)
{
    const auto file = juce::File::createTempFile (".json");
    const auto document = StagedModelFiles::embeddedDocument (index);
    file.replaceWithData (document.getData(), document.getSize());
    auto lstm = std::make_unique<RT_LSTM>();
    lstm->load_json (file.getFullPathName().toRawUTF8());
    file.deleteFile();
    return lstm;
}

inline bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

// RMS of all channels in dB; silence reads as about -300 dB.
inline double rmsDb (const juce::AudioBuffer<float>& b)
{
    double sum = 0.0;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            sum += static_cast<double> (b.getSample (c, i)) * b.getSample (c, i);
    return 10.0 * std::log10 (sum / (b.getNumChannels() * b.getNumSamples()) + 1e-30);
}

inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * static_cast<size_t> (a.getNumSamples())) != 0)
            return false;
    return true;
}

// Captures what is written to std::cerr while it lives.
class StandardErrorCapture
{
public:
    StandardErrorCapture() : previous (std::cerr.rdbuf (captured.rdbuf())) {}
    ~StandardErrorCapture() { std::cerr.rdbuf (previous); }
    std::string text() const { return captured.str(); }

private:
    std::ostringstream captured;
    std::streambuf* previous;
};
} // namespace plugin_test
