#pragma once

// The signal chain written out step by step from its description, with JUCE's own filters and
// oversamplers and the chain's gain stage run separately, and coefficient sets made the plain way (a new
// set whenever a moving filter knob takes its next step). The processor must give exactly the same
// samples.

#include "DecibelGain.h"
#include "PeakLevelDetector.h"
#include "RT_LSTM.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace plugin_test
{
struct ChainSettings
{
    float drive = -36.0f, output = 36.0f, inTrim = 0.0f, outTrim = 0.0f, dryMix = -100.0f;
    float lowPass = 20000.0f, highPass = 20.0f;
    bool boost = false, ultra = false;
};

class ChainReference
{
public:
    ChainReference (double rate, int blockSize, int channels, std::vector<std::string> modelPaths)
        : sampleRate (rate), numChannels (channels), paths (std::move (modelPaths))
    {
        using C = juce::dsp::IIR::Coefficients<float>;
        const int stages = rate <= 48000.0 ? 2 : rate <= 96000.0 ? 1 : 0;
        factor = 1 << stages;
        const juce::dsp::ProcessSpec spec { rate, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (channels) };
        *dcBlocker.state = *C::makeFirstOrderHighPass (rate, 20.0f);
        dcBlocker.prepare (spec);
        for (auto* o : { &oversampler, &dryOversampler })
        {
            *o = std::make_unique<juce::dsp::Oversampling<float>> (static_cast<size_t> (channels), static_cast<size_t> (stages),
                                                                  juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
            (*o)->initProcessing (static_cast<size_t> (blockSize));
        }
        latency = static_cast<int> (oversampler->getLatencyInSamples());
        history.assign (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (latency), 0.0f));
        detector.prepare (static_cast<float> (rate));
        for (auto* g : { &inputGain, &outputTrimGain, &outputGain, &dryGain })
        {
            g->prepare (spec);
            g->setRampDurationSeconds (0.5);
        }
    }

    void process (juce::AudioBuffer<float>& buffer, const ChainSettings& s)
    {
        using C = juce::dsp::IIR::Coefficients<float>;
        const int n = buffer.getNumSamples();

        if (! loaded || s.boost != lastBoost || s.ultra != lastUltra)
        {
            fade = 15;
            const auto& path = paths[static_cast<size_t> ((s.boost ? 1 : 0) + (s.ultra ? 2 : 0))];
            left.reset();
            right.reset();
            left.load_json (path.c_str());
            right.load_json (path.c_str());
            if (! loaded) // the first load lets the networks of the channels there are come to rest on silence
            {
                std::vector<float> silence (2048, 0.0f);
                left.process (silence.data(), silence.data(), 2048);
                std::fill (silence.begin(), silence.end(), 0.0f);
                if (numChannels > 1)
                    right.process (silence.data(), silence.data(), 2048);
            }
            loaded = true;
            lastBoost = s.boost;
            lastUltra = s.ultra;
        }

        delayByLatency (buffer, ! s.ultra);

        juce::AudioBuffer<float> dry;
        dry.makeCopyOf (buffer);

        inputGain.setGainDecibels (s.inTrim + s.drive + (s.ultra ? (s.boost ? 4.0f : 2.0f) : 0.0f));
        outputGain.setGainDecibels (s.output + (s.ultra ? (s.boost ? -6.5f : -3.2f) : (s.boost ? -16.0f : -9.5f)));
        outputTrimGain.setGainDecibels (s.outTrim);
        dryGain.setGainDecibels (s.dryMix);

        // The filter knobs move from their last block's values to this block's, in steps of 64 samples,
        // each step at the knob's value for its middle sample.
        if (! knobsKnown)
        {
            lastHighPass = s.highPass;
            lastLowPass = s.lowPass;
            knobsKnown = true;
        }
        const auto knobAt = [n] (float from, float to, int i) {
            const int start = i / 64 * 64;
            const int length = std::min (64, n - start);
            return from == to ? to : static_cast<float> (from + (to - from) * ((start + 0.5 * (length + 1)) / n));
        };
        const auto stepStarts = [] (int i) { return i % 64 == 0; };
        for (auto* f : { &preLeft, &preRight })
            f->coefficients = C::makeFirstOrderLowPass (sampleRate, 15000.0f);

        juce::dsp::AudioBlock<float> block (buffer);
        juce::dsp::AudioBlock<float> dryBlock (dry);
        inputGain.process (juce::dsp::ProcessContextReplacing<float> (block));

        for (int i = 0; i < n; ++i)
        {
            if (stepStarts (i))
                for (auto* f : { &hpLeft, &hpRight })
                    f->coefficients = C::makeFirstOrderHighPass (sampleRate, knobAt (lastHighPass, s.highPass, i));
            float& l = buffer.getWritePointer (0)[i];
            l = hpLeft.processSample (preLeft.processSample (l));
            if (numChannels > 1)
            {
                float& r = buffer.getWritePointer (1)[i];
                r = hpRight.processSample (preRight.processSample (r));
            }
        }

        if (s.ultra && n > 0)
        {
            auto up = oversampler->processSamplesUp (block);
            dryOversampler->processSamplesUp (dryBlock);
            runNetworks (up.getChannelPointer (0), numChannels > 1 ? up.getChannelPointer (1) : nullptr, n * factor);
            oversampler->processSamplesDown (block);
            dryOversampler->processSamplesDown (dryBlock);
        }
        else if (! s.ultra)
        {
            runNetworks (buffer.getWritePointer (0), numChannels > 1 ? buffer.getWritePointer (1) : nullptr, n);
        }

        dcBlocker.process (juce::dsp::ProcessContextReplacing<float> (block));

        if (fade > 0)
        {
            for (int c = 0; c < numChannels; ++c)
            {
                if (fade >= 3)
                    buffer.clear (c, 0, n);
                else if (fade == 2)
                    buffer.applyGainRamp (c, 0, n, 0.0f, 0.5f);
                else
                    buffer.applyGainRamp (c, 0, n, 0.5f, 1.0f);
            }
            --fade;
        }

        for (int i = 0; i < n; ++i)
        {
            if (stepStarts (i))
                for (auto* f : { &lpLeft, &lpRight })
                    f->coefficients = C::makeFirstOrderLowPass (sampleRate, knobAt (lastLowPass, s.lowPass, i));
            buffer.getWritePointer (0)[i] = lpLeft.processSample (buffer.getWritePointer (0)[i]);
            if (numChannels > 1)
                buffer.getWritePointer (1)[i] = lpRight.processSample (buffer.getWritePointer (1)[i]);
        }

        lastHighPass = s.highPass;
        lastLowPass = s.lowPass;

        outputGain.process (juce::dsp::ProcessContextReplacing<float> (block));
        dryGain.process (juce::dsp::ProcessContextReplacing<float> (dryBlock));
        for (int c = 0; c < numChannels; ++c)
            buffer.addFrom (c, 0, dry, c, 0, n);
        outputTrimGain.process (juce::dsp::ProcessContextReplacing<float> (block));

        for (int i = 0; i < n; ++i)
        {
            const auto x = static_cast<float> (std::abs (static_cast<double> (buffer.getReadPointer (0)[i]) * 0.6));
            detector.process (x);
            meter = detector.process (x);
        }
    }

    float meter = 0.0f;
    int fade = 3;
    int factor = 1;
    int latency = 0;

private:
    // Outside Ultra the chain hears the input delayed by the reported latency; the history always takes
    // the input, whatever the mode.
    void delayByLatency (juce::AudioBuffer<float>& buffer, bool replace)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            auto& past = history[static_cast<size_t> (c)];
            std::vector<float> joined (past);
            joined.insert (joined.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());
            if (replace)
                std::copy (joined.begin(), joined.begin() + buffer.getNumSamples(), buffer.getWritePointer (c));
            past.assign (joined.end() - latency, joined.end());
        }
    }

    void runNetworks (float* l, float* r, int n)
    {
        left.process (l, l, n);
        if (r != nullptr)
            right.process (r, r, n);
    }

    double sampleRate;
    int numChannels;
    std::vector<std::string> paths;
    std::vector<std::vector<float>> history;
    juce::dsp::IIR::Filter<float> hpLeft, hpRight, preLeft, preRight, lpLeft, lpRight;
    juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>> dcBlocker;
    DecibelGain inputGain, outputTrimGain, outputGain, dryGain;
    bool knobsKnown = false;
    float lastHighPass = 0.0f, lastLowPass = 0.0f;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler, dryOversampler;
    PeakLevelDetector detector { 0.8f };
    RT_LSTM left, right;
    bool loaded = false, lastBoost = false, lastUltra = false;
};
} // namespace plugin_test
