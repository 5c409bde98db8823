/*
 * Builds a reference for the plugin's signal chain, block by block. ChainSettings carries one
 * block's knob values. Construction fixes the rate, the oversampling factor, the latency and the
 * gain ramps. process() takes a fixed order of steps: input gain, a 15 kHz low-pass and a stepped
 * high-pass, oversampling, the mode's network, DC blocking, the counted fade, a stepped low-pass,
 * output gain, dry mix, trim, a start ramp and the meter. State carried between calls includes the
 * delay histories, the last filter knob values, the fade count, the start-ramp progress and
 * whether the network is loaded.
 */
#pragma once

// The signal chain written out step by step from its description, with JUCE's own filters and
// oversamplers and the chain's gain stage run separately, and coefficient sets made the plain way (a new
// set whenever a moving filter knob takes its next step). The processor must give exactly the same
// samples.

#include "processor/DecibelGain.h"
#include "processor/GainTargets.h"
#include "processor/PeakLevelDetector.h"
#include "model/RT_LSTM.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace plugin_test
{
// The gains are in decibels, as passed to setGainDecibels, and the two filters are in hertz. boost
// and ultra together choose one of four modes.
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
        // Sets the number of 2x stages. For example, 44100 Hz gives 2 stages (factor 4), 88200 Hz
        // gives 1 (factor 2), and 192000 Hz gives 0 (factor 1).
        const int stages = rate <= 48000.0 ? 2 : rate <= 96000.0 ? 1 : 0;
        factor = 1 << stages;
        const juce::dsp::ProcessSpec spec { rate, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (channels) };
        *dcBlocker.state = *C::makeFirstOrderHighPass (rate, 20.0f);
        dcBlocker.prepare (spec);
        // Both oversamplers are built alike, so the dry path gets the same filtering and latency
        // as the wet path.
        for (auto* o : { &oversampler, &dryOversampler })
        {
            *o = std::make_unique<juce::dsp::Oversampling<float>> (static_cast<size_t> (channels), static_cast<size_t> (stages),
                                                                  juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
            (*o)->initProcessing (static_cast<size_t> (blockSize));
        }
        // The main oversampler's latency sets the length of both delay histories.
        latency = static_cast<int> (oversampler->getLatencyInSamples());
        rawHistory.assign (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (latency), 0.0f));
        filteredHistory = rawHistory;
        // The start ramp lasts 8 ms, for example 384 samples at 48 kHz.
        startRampLength = static_cast<int> (std::lround (0.008 * rate));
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

        // boost alone gives 1, ultra alone 2, both 3. The mode indexes paths and
        // GainTargets::modeOffsets, so paths needs an entry for it.
        const int mode = (s.boost ? 1 : 0) + (s.ultra ? 2 : 0);
        if (! loaded) // read once; brought to rest on silence, both channels alike
        {
            // Only the mode of the first block picks the file; later mode changes load nothing
            // new.
            left.load_json (paths[static_cast<size_t> (mode)].c_str());
            std::vector<float> silence (2048, 0.0f);
            left.process (silence.data(), silence.data(), 2048);
            // Copying after the silent run starts both channels from the same settled state.
            right = left;
            loaded = true;
        }

        // dry stays undelayed, while delayedDry is shifted by the latency through rawHistory.
        juce::AudioBuffer<float> dry;
        dry.makeCopyOf (buffer);
        juce::AudioBuffer<float> delayedDry;
        delayedDry.makeCopyOf (buffer);
        delay (delayedDry, rawHistory);

        inputGain.setGainDecibels (s.inTrim + s.drive);
        outputGain.setGainDecibels (s.output);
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
        // Example with n = 128 and i = 70: start is 64 and length is 64, so the fraction is 96.5 /
        // 128 = 0.754, and a move from 100 to 200 gives 175.4. When from equals to, to is returned
        // unchanged.
        const auto knobAt = [n] (float from, float to, int i) {
            const int start = i / 64 * 64;
            const int length = std::min (64, n - start);
            return from == to ? to : static_cast<float> (from + (to - from) * ((start + 0.5 * (length + 1)) / n));
        };
        // Steps are counted from each block's first sample, so new coefficients come at 0, 64, 128
        // and so on.
        const auto stepStarts = [] (int i) { return i % 64 == 0; };
        for (auto* f : { &preLeft, &preRight })
            f->coefficients = C::makeFirstOrderLowPass (sampleRate, 15000.0f);

        juce::dsp::AudioBlock<float> block (buffer);
        juce::dsp::AudioBlock<float> dryBlock (dry);
        // inTrim and drive act together as a single gain, ahead of both filters.
        inputGain.process (juce::dsp::ProcessContextReplacing<float> (block));

        for (int i = 0; i < n; ++i)
        {
            if (stepStarts (i))
                for (auto* f : { &hpLeft, &hpRight })
                    f->coefficients = C::makeFirstOrderHighPass (sampleRate, knobAt (lastHighPass, s.highPass, i));
            // Only channels 0 and 1 are filtered; any further channels pass through.
            float& l = buffer.getWritePointer (0)[i];
            l = hpLeft.processSample (preLeft.processSample (l));
            if (numChannels > 1)
            {
                float& r = buffer.getWritePointer (1)[i];
                r = hpRight.processSample (preRight.processSample (r));
            }
        }

        // Both oversamplers and the delay of the plain path run in every mode.
        if (n > 0)
        {
            // The offsets' values are checked on their own (GainTargetsTest); here, where they act.
            const float offsetIn = juce::Decibels::decibelsToGain (GainTargets::modeOffsets[mode].inputDb);
            const float offsetOut = juce::Decibels::decibelsToGain (GainTargets::modeOffsets[mode].outputDb);
            auto up = oversampler->processSamplesUp (block);
            // block views buffer, so in ultra mode the down-sampling below overwrites this delayed
            // copy. In the other modes it is what the network reads, delayed by the latency of the
            // unused oversampled path.
            delay (buffer, filteredHistory);
            // Run in place on dry, so in ultra mode the dry signal carries the oversampler's
            // filtering and latency.
            dryOversampler->processSamplesUp (dryBlock);
            dryOversampler->processSamplesDown (dryBlock);
            if (s.ultra)
            {
                // The up-sampled block holds n * factor samples per channel.
                runNetworks (up.getChannelPointer (0), numChannels > 1 ? up.getChannelPointer (1) : nullptr, n * factor, offsetIn, offsetOut);
                oversampler->processSamplesDown (block);
            }
            else
            {
                runNetworks (buffer.getWritePointer (0), numChannels > 1 ? buffer.getWritePointer (1) : nullptr, n, offsetIn, offsetOut);
                // Down-sampling into a scratch buffer keeps the oversampler's state moving while
                // buffer keeps the network's output.
                juce::AudioBuffer<float> unused (numChannels, n);
                juce::dsp::AudioBlock<float> unusedBlock (unused);
                oversampler->processSamplesDown (unusedBlock);
                dry.makeCopyOf (delayedDry);
            }
        }

        dcBlocker.process (juce::dsp::ProcessContextReplacing<float> (block));

        // fade counts blocks: 3 or more clears, 2 ramps from 0 to 0.5, and 1 ramps from 0.5 to 1.
        // Starting at 3, the first block is silent and the next two ramp back.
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

        // Stored only after both filter loops, so the next block's steps start from these values.
        lastHighPass = s.highPass;
        lastLowPass = s.lowPass;

        // The output gain acts on the wet path only; the trim, after the sum, scales wet and dry
        // together.
        outputGain.process (juce::dsp::ProcessContextReplacing<float> (block));
        dryGain.process (juce::dsp::ProcessContextReplacing<float> (dryBlock));
        for (int c = 0; c < numChannels; ++c)
            buffer.addFrom (c, 0, dry, c, 0, n);
        outputTrimGain.process (juce::dsp::ProcessContextReplacing<float> (block));

        // After a preparation the output comes in from silence along a raised cosine.
        for (int i = 0; i < n && startRampDone < startRampLength; ++i)
        {
            ++startRampDone;
            const auto g = static_cast<float> (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * startRampDone / startRampLength));
            for (int c = 0; c < numChannels; ++c)
                buffer.getWritePointer (c)[i] *= g;
        }

        for (int i = 0; i < n; ++i)
        {
            // Only channel 0 feeds the meter.
            const auto x = static_cast<float> (std::abs (static_cast<double> (buffer.getReadPointer (0)[i]) * 0.6));
            detector.process (x);
            // Each sample goes to the detector twice, and meter keeps the value of the second
            // call.
            meter = detector.process (x);
        }
    }

    // Public so tests can read the meter, set the fade count and use factor and latency.
    float meter = 0.0f;
    int fade = 3;
    int factor = 1;
    int latency = 0;

private:
    // Delays the buffer by the reported latency; the history carries the samples between blocks.
    void delay (juce::AudioBuffer<float>& buffer, std::vector<std::vector<float>>& history)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            auto& past = history[static_cast<size_t> (c)];
            std::vector<float> joined (past);
            joined.insert (joined.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());
            std::copy (joined.begin(), joined.begin() + buffer.getNumSamples(), buffer.getWritePointer (c));
            past.assign (joined.end() - latency, joined.end());
        }
    }

    // The mode's network between its two level offsets.
    void runNetworks (float* l, float* r, int n, float offsetIn, float offsetOut)
    {
        // l goes through left and r through right; a null r, as in mono, is skipped.
        for (float* x : { l, r })
        {
            if (x == nullptr)
                continue;
            // The input offset is skipped at exactly unity; the output offset is always applied.
            if (offsetIn != 1.0f)
                for (int i = 0; i < n; ++i)
                    x[i] *= offsetIn;
            (x == l ? left : right).process (x, x, n);
            for (int i = 0; i < n; ++i)
                x[i] *= offsetOut;
        }
    }

    double sampleRate;
    int numChannels;
    std::vector<std::string> paths;
    // rawHistory delays the dry copy and filteredHistory delays the filtered wet signal, one
    // vector of latency samples per channel.
    std::vector<std::vector<float>> rawHistory, filteredHistory;
    int startRampLength = 1, startRampDone = 0;
    juce::dsp::IIR::Filter<float> hpLeft, hpRight, preLeft, preRight, lpLeft, lpRight;
    juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>> dcBlocker;
    DecibelGain inputGain, outputTrimGain, outputGain, dryGain;
    // False until the first block, whose knob values then serve as the starting point, so that
    // block has no ramp.
    bool knobsKnown = false;
    float lastHighPass = 0.0f, lastLowPass = 0.0f;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler, dryOversampler;
    PeakLevelDetector detector { 0.8f };
    RT_LSTM left, right;
    bool loaded = false;
};
} // namespace plugin_test
