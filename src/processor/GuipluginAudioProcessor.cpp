#include "GuipluginAudioProcessor.h"

#include "GuipluginAudioProcessorEditor.h"
#include "RestoredValueCheck.h"
#include "StagedModelFiles.h"
#include "StateDataCheck.h"

#include <array>
#include <cmath>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

constexpr float dcBlockerHz = 20.0f;
constexpr float preLowPassHz = 15000.0f;
constexpr float startHighPassHz = 20.0f;
constexpr float startLowPassHz = 20000.0f;
constexpr double gainRampSeconds = 0.5;
constexpr double meterScale = 0.6;
constexpr float peakReleaseSeconds = 0.8f;
constexpr int fadeBlocksAfterLoad = 15;
constexpr int longestFadeStep = 512; // samples
constexpr int networkSettleSamples = 2048; // the slowest shipped model is within 1e-6 of rest after 1400

// First-order designs are only valid below Nyquist; at sample rates too low for a cut-off it is held
// just under half the rate so the filter stays stable.
float safeCutoff (float hz, double sampleRate)
{
    return juce::jmin (hz, static_cast<float> (sampleRate * 0.45));
}

// Oversampling stages for the rates the chain is voiced for; -1 for any other rate.
int listedOversamplingStages (double sampleRate)
{
    if (sampleRate == 44100.0 || sampleRate == 48000.0)
        return 2;
    if (sampleRate == 88200.0 || sampleRate == 96000.0)
        return 1;
    if (sampleRate == 176400.0 || sampleRate == 192000.0)
        return 0;
    return -1;
}

// For a first rate outside the table: the stages that bring it closest to the rates the models know.
int nearestOversamplingStages (double sampleRate)
{
    if (sampleRate < 66150.0)
        return 2;
    if (sampleRate < 132300.0)
        return 1;
    return 0;
}

std::unique_ptr<juce::AudioParameterFloat> floatParameter (const char* id, const char* name, float start, float end,
                                                          float interval, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 0 }, name, juce::NormalisableRange<float> (start, end, interval, 1.0f), defaultValue,
        juce::AudioParameterFloatAttributes().withLabel (id).withCategory (juce::AudioProcessorParameter::genericParameter));
}

std::unique_ptr<juce::AudioParameterBool> boolParameter (const char* id, const char* name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, defaultValue,
                                                       juce::AudioParameterBoolAttributes().withLabel (id));
}

// The block's first numChannels channels: the ones the filters, gains and oversamplers were prepared for.
juce::dsp::AudioBlock<float> firstChannels (juce::AudioBuffer<float>& buffer, int numChannels)
{
    return juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, static_cast<size_t> (numChannels));
}

juce::dsp::ProcessContextReplacing<float> replacing (juce::dsp::AudioBlock<float>& block)
{
    return juce::dsp::ProcessContextReplacing<float> (block);
}

// A NaN or infinity would stay in the networks' and filters' state for good: it enters as silence.
void silenceNonFinite (juce::dsp::AudioBlock<float>& block)
{
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        float* samples = block.getChannelPointer (channel);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
}

bool allFinite (const juce::dsp::AudioBlock<float>& block)
{
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const float* samples = block.getChannelPointer (channel);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                return false;
    }
    return true;
}
} // namespace

GuipluginAudioProcessor::GuipluginAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      highPassLeft (Coefficients::makeFirstOrderHighPass (44100.0, startHighPassHz)),
      highPassRight (Coefficients::makeFirstOrderHighPass (44100.0, startHighPassHz)),
      preLowPassLeft (Coefficients::makeFirstOrderLowPass (44100.0, preLowPassHz)),
      preLowPassRight (Coefficients::makeFirstOrderLowPass (44100.0, preLowPassHz)),
      lowPassLeft (Coefficients::makeFirstOrderLowPass (44100.0, preLowPassHz)),
      lowPassRight (Coefficients::makeFirstOrderLowPass (44100.0, preLowPassHz))
{
    fadeBlocksRemaining = 3;

    suspendProcessing (true);
    modelFiles = StagedModelFiles::stage();
    suspendProcessing (false);

    apvts = std::make_unique<juce::AudioProcessorValueTreeState> (*this, nullptr, "HLD-720", generateLayout());
    parameters = {
        apvts->getRawParameterValue ("boostButton"), apvts->getRawParameterValue ("powerButton"),
        apvts->getRawParameterValue ("ultraButton"), apvts->getRawParameterValue ("outtrimKnob"),
        apvts->getRawParameterValue ("intrimKnob"),  apvts->getRawParameterValue ("drymixKnob"),
        apvts->getRawParameterValue ("driveKnob"),   apvts->getRawParameterValue ("outputKnob"),
        apvts->getRawParameterValue ("lpKnob"),      apvts->getRawParameterValue ("hpKnob"),
    };
    threadSafeState = std::make_unique<ThreadSafeState> (*apvts); // before the manager, which saves a state

    const auto presetFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                  .getChildFile ("Quillmark/Presets/HLD-720/");
    presetManager = std::make_unique<ProcessorPresetManager> (*this, *apvts, presetFolder);
}

GuipluginAudioProcessor::~GuipluginAudioProcessor()
{
    StagedModelFiles::release();
}

juce::AudioProcessorValueTreeState::ParameterLayout GuipluginAudioProcessor::generateLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParameter ("driveKnob", "Drive", -36.0f, 0.0f, 0.0001f, -36.0f));
    layout.add (floatParameter ("outputKnob", "Output Knob", 0.0f, 36.0f, 0.0001f, 36.0f));
    layout.add (floatParameter ("intrimKnob", "Input Adj", -12.0f, 12.0f, 0.1f, 0.0f));
    layout.add (floatParameter ("outtrimKnob", "Output Adj", -12.0f, 12.0f, 0.1f, 0.0f));
    layout.add (floatParameter ("drymixKnob", "Dry Mix", -100.0f, 12.0f, 0.1f, -100.0f));
    layout.add (floatParameter ("lpKnob", "Low Pass", 2000.0f, 20000.0f, 0.1f, 20000.0f));
    layout.add (floatParameter ("hpKnob", "High Pass", 20.0f, 2000.0f, 0.1f, 20.0f));
    layout.add (floatParameter ("modelKnob", "Model", 0.0f, 4.0f, 1.0f, 0.0f));
    layout.add (boolParameter ("linkOnOfFButton", "Link", true));
    layout.add (boolParameter ("boostButton", "Boost Switch", false));
    layout.add (boolParameter ("ultraButton", "Ultra Mode", false));
    layout.add (boolParameter ("powerButton", "Power Switch", false));
    return layout;
}

bool GuipluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorEditor* GuipluginAudioProcessor::createEditor()
{
    return new GuipluginAudioProcessorEditor (*this);
}

//==============================================================================
void GuipluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Hosts ask on threads of their own: the state comes from a copy with the parameters' current values
    // (the tree alone lags behind on a message-thread timer), never from the shared tree, whose listeners
    // live on the message thread.
    juce::MemoryOutputStream stream (destData, false);
    threadSafeState->copyWithCurrentValues().writeToStream (stream);
}

void GuipluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    // Damaged or hostile data is refused before the framework's reader can act on its counts.
    if (! StateDataCheck::isSafeToRead (data, static_cast<size_t> (sizeInBytes)))
        return;

    juce::MemoryInputStream stream (data, static_cast<size_t> (sizeInBytes), false);
    auto tree = juce::ValueTree::readFromStream (stream);
    if (! tree.isValid())
        return;
    RestoredValueCheck::repair (tree, getParameters());
    threadSafeState->restore (tree);
}

//==============================================================================
void GuipluginAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    prepareChain (sampleRate, samplesPerBlock);
    latencyDelay.reset(); // the host starts afresh; audio still in the delay belongs to what it played before
}

void GuipluginAudioProcessor::prepareChain (double sampleRate, int samplesPerBlock)
{
    *dcBlocker.state = ArrayCoefficients::makeFirstOrderHighPass (sampleRate, dcBlockerHz);

    restNetworks();

    const int listed = listedOversamplingStages (sampleRate);
    if (listed >= 0 || ! oversamplingChosen)
    {
        oversamplingStages = listed >= 0 ? listed : nearestOversamplingStages (sampleRate);
        oversamplingFactor = 1 << oversamplingStages;
        oversamplingChosen = true;
    }

    const auto numChannels = static_cast<juce::uint32> (getTotalNumOutputChannels());
    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (samplesPerBlock), numChannels };
    dcBlocker.prepare (spec);

    const auto makeOversampler = [&] {
        auto o = std::make_unique<juce::dsp::Oversampling<float>> (
            numChannels, static_cast<size_t> (oversamplingStages),
            juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        o->initProcessing (static_cast<size_t> (samplesPerBlock));
        return o;
    };
    oversampler = makeOversampler();
    dryOversampler = makeOversampler();

    for (auto* filter : { &highPassLeft, &highPassRight, &lowPassLeft, &lowPassRight, &preLowPassLeft, &preLowPassRight })
        filter->reset();

    if (peakDetector == nullptr)
        peakDetector = std::make_unique<PeakLevelDetector> (peakReleaseSeconds);
    peakDetector->prepare (static_cast<float> (sampleRate));

    for (auto* gain : { &inputGain, &outputTrimGain, &outputGain, &dryGain })
    {
        gain->prepare (spec);
        gain->setRampDurationSeconds (gainRampSeconds);
    }

    highPassLeft.coefficients = Coefficients::makeFirstOrderHighPass (sampleRate, safeCutoff (startHighPassHz, sampleRate));
    highPassRight.coefficients = Coefficients::makeFirstOrderHighPass (sampleRate, safeCutoff (startHighPassHz, sampleRate));
    lowPassLeft.coefficients = Coefficients::makeFirstOrderLowPass (sampleRate, safeCutoff (startLowPassHz, sampleRate));
    lowPassRight.coefficients = Coefficients::makeFirstOrderLowPass (sampleRate, safeCutoff (startLowPassHz, sampleRate));
    preLowPassLeft.coefficients = Coefficients::makeFirstOrderLowPass (sampleRate, safeCutoff (preLowPassHz, sampleRate));
    preLowPassRight.coefficients = Coefficients::makeFirstOrderLowPass (sampleRate, safeCutoff (preLowPassHz, sampleRate));

    dryCopy.setSize (juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()), samplesPerBlock);
    preparedBlockSize = samplesPerBlock;

    // The oversamplers' delay, truncated to whole samples; the other paths are delayed to match it.
    const int latency = static_cast<int> (oversampler->getLatencyInSamples());
    latencyDelay.setShape (static_cast<int> (numChannels), latency);
    setLatencySamples (latency);

    // Everything restarts from a cleared state: the network path comes back through the fade, as after
    // a model load, so that no restart transient reaches the output.
    restartFade();
    isPrepared = true;
}

bool GuipluginAudioProcessor::prepareForBlockLength (int numSamples)
{
    // Hosts here do not prepare again for a longer block, so the oversamplers would overrun their
    // buffers: prepare for the new length first, as the audio callback would on other platforms. The
    // audio goes on, so the samples in the latency delay are kept.
    try
    {
        prepareChain (getSampleRate(), numSamples);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false; // nothing may leave the audio callback; this block passes through untouched
    }
}

//==============================================================================
// Real-time path: after preparation and the first model load nothing here allocates, locks or touches a
// file, except the model load that a Boost or Ultra change asks for.
void GuipluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! isPrepared)
        return;
    if (buffer.getNumSamples() > preparedBlockSize && ! prepareForBlockLength (buffer.getNumSamples()))
        return;

    juce::ScopedNoDenormals noDenormals;

    const bool boost = parameters.boost->load() != 0.0f;
    const bool power = parameters.power->load() != 0.0f;
    const bool ultra = parameters.ultra->load() != 0.0f;
    const float outTrimDb = parameters.outTrim->load();
    const float inTrimDb = parameters.inTrim->load();
    const float dryMixDb = parameters.dryMix->load();
    const float driveDb = parameters.drive->load();
    const float outputDb = parameters.output->load();
    const float lowPassHz = parameters.lowPass->load();
    const float highPassHz = parameters.highPass->load();

    const int numChannels = juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels());
    auto block = firstChannels (buffer, numChannels);

    silenceNonFinite (block);
    alignWithReportedLatency (block, ultra && ! power);
    if (power)
        return;

    selectModel (boost, ultra);

    dryCopy.makeCopyOf (buffer, true);

    setGainTargets (inTrimDb, driveDb, outputDb, outTrimDb, dryMixDb, boost, ultra);

    updateFilterCoefficients (highPassHz, lowPassHz);

    inputGain.process (replacing (block));
    applyInputFilters (buffer, numChannels);

    if (ultra)
        runOversampledNetworks (buffer, numChannels, driveDb);
    else if (isModelLoaded)
        runNetworks (block, driveDb);

    dcBlocker.process (replacing (block));
    applyFade (buffer, numChannels);
    applyOutputFilter (buffer, numChannels);
    outputGain.process (replacing (block));
    mixInDry (buffer, numChannels);
    outputTrimGain.process (replacing (block));
    if (! allFinite (block))
        restartChain (block);
    updateMeter (buffer);
}

// Every mode comes out at the latency the host is told: the Ultra path is delayed by the oversamplers,
// the others (Power's pass-through too) by the same whole samples here. The delay takes the input in
// every mode, so that a change of mode finds it holding the audio just before.
void GuipluginAudioProcessor::alignWithReportedLatency (juce::dsp::AudioBlock<float>& block, bool oversampled)
{
    if (oversampled)
        latencyDelay.write (block);
    else
        latencyDelay.process (block);
}

// Finite input can still overflow inside the chain (huge samples with high gains). Such a state never
// recovers by itself: start every stage afresh, silence this block and fade the network path back in.
void GuipluginAudioProcessor::restartChain (juce::dsp::AudioBlock<float>& block)
{
    restNetworks();
    for (auto* filter : { &highPassLeft, &highPassRight, &lowPassLeft, &lowPassRight, &preLowPassLeft, &preLowPassRight })
        filter->reset();
    dcBlocker.reset();
    oversampler->reset();
    dryOversampler->reset();
    latencyDelay.reset();
    block.clear();
    restartFade();
}

// Resets the networks and runs them into rest. A freshly reset network is not at rest: for silence its
// first few hundred steps swing away (up to a third of full scale with the shipped models) and back, and
// the DC blocker's 20 Hz tail carries that swing on for some 80 ms, longer than the fade lasts with short
// blocks. About a millisecond of work, at a preparation, at the first load and after a restart of the
// chain.
void GuipluginAudioProcessor::restNetworks()
{
    lstmLeft.reset();
    lstmRight.reset();
    if (! isModelLoaded)
        return;

    constexpr int chunk = 256;
    const float drive = parameters.drive->load();
    std::array<float, chunk> samples {};
    RT_LSTM* networks[] = { &lstmLeft, &lstmRight }; // those of the channels there are
    for (int channel = 0; channel < juce::jmin (2, getTotalNumOutputChannels()); ++channel)
    {
        auto* network = networks[channel];
        for (int done = 0; done < networkSettleSamples; done += chunk)
        {
            samples.fill (0.0f);
            if (isConditionedModel)
                network->process (samples.data(), drive, samples.data(), chunk);
            else
                network->process (samples.data(), samples.data(), chunk);
        }
    }
}

void GuipluginAudioProcessor::restartFade()
{
    fadeBlocksRemaining = fadeBlocksAfterLoad;
    fadeSamplesIntoStep = 0;
}

// Targets in dB; the Boost/Ultra offsets even out the four networks' loudness.
void GuipluginAudioProcessor::setGainTargets (float inTrimDb, float driveDb, float outputDb, float outTrimDb, float dryMixDb,
                                              bool boost, bool ultra)
{
    inputGain.setGainDecibels (inTrimDb + driveDb + (ultra ? (boost ? 4.0f : 2.0f) : 0.0f));
    outputGain.setGainDecibels (outputDb + (ultra ? (boost ? -6.5f : -3.2f) : (boost ? -16.0f : -9.5f)));
    outputTrimGain.setGainDecibels (outTrimDb);
    dryGain.setGainDecibels (dryMixDb);
}

void GuipluginAudioProcessor::updateFilterCoefficients (float highPassHz, float lowPassHz)
{
    // New values go into the filters' existing coefficient objects, so the block path never allocates.
    const double sampleRate = getSampleRate();
    const auto highPass = ArrayCoefficients::makeFirstOrderHighPass (sampleRate, safeCutoff (highPassHz, sampleRate));
    const auto lowPass = ArrayCoefficients::makeFirstOrderLowPass (sampleRate, safeCutoff (lowPassHz, sampleRate));
    const auto preLowPass = ArrayCoefficients::makeFirstOrderLowPass (sampleRate, safeCutoff (preLowPassHz, sampleRate));
    *highPassLeft.coefficients = highPass;
    *highPassRight.coefficients = highPass;
    *lowPassLeft.coefficients = lowPass;
    *lowPassRight.coefficients = lowPass;
    *preLowPassLeft.coefficients = preLowPass;
    *preLowPassRight.coefficients = preLowPass;
}

void GuipluginAudioProcessor::applyInputFilters (juce::AudioBuffer<float>& buffer, int numChannels)
{
    auto* left = buffer.getWritePointer (0);
    if (numChannels > 1)
    {
        auto* right = buffer.getWritePointer (1);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            left[i] = preLowPassLeft.processSample (left[i]);
            right[i] = preLowPassRight.processSample (right[i]);
            left[i] = highPassLeft.processSample (left[i]);
            right[i] = highPassRight.processSample (right[i]);
        }
    }
    else
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            left[i] = highPassLeft.processSample (preLowPassLeft.processSample (left[i]));
    }
}

void GuipluginAudioProcessor::runNetworks (juce::dsp::AudioBlock<float> block, float drive)
{
    const int n = static_cast<int> (block.getNumSamples());
    RT_LSTM* networks[] = { &lstmLeft, &lstmRight };
    for (size_t channel = 0; channel < juce::jmin<size_t> (2, block.getNumChannels()); ++channel)
    {
        float* samples = block.getChannelPointer (channel);
        if (isConditionedModel)
            networks[channel]->process (samples, drive, samples, n);
        else
            networks[channel]->process (samples, samples, n);
    }
}

void GuipluginAudioProcessor::runOversampledNetworks (juce::AudioBuffer<float>& buffer, int numChannels, float drive)
{
    if (buffer.getNumSamples() == 0)
        return;
    auto block = firstChannels (buffer, numChannels);
    auto dryBlock = firstChannels (dryCopy, numChannels);

    auto upsampled = oversampler->processSamplesUp (block);
    dryOversampler->processSamplesUp (dryBlock); // keeps the dry path aligned in time with the network path
    if (isModelLoaded)
        runNetworks (upsampled, drive);
    oversampler->processSamplesDown (block);
    dryOversampler->processSamplesDown (dryBlock);
}

// The fade counts steps: one per block for blocks of up to longestFadeStep samples, and for longer blocks
// one per longestFadeStep samples, so that a fade lasts no longer in time than with such blocks.
void GuipluginAudioProcessor::applyFade (juce::AudioBuffer<float>& buffer, int numChannels)
{
    const int count = fadeBlocksRemaining.load();
    if (count != fadeCountLeft)
        fadeSamplesIntoStep = 0; // a count was stored since the last block: its fade starts here
    if (count <= 0)
    {
        fadeCountLeft = count;
        return;
    }

    const int n = buffer.getNumSamples();
    int steps = 1;
    if (n <= longestFadeStep)
    {
        fadeSection (buffer, numChannels, 0, n, count, 0.0f, 1.0f);
        fadeSamplesIntoStep = 0;
    }
    else
    {
        steps = fadeLongBlock (buffer, numChannels, count);
    }

    // A count stored meanwhile by the editor is reduced, not lost.
    int current = count;
    while (! fadeBlocksRemaining.compare_exchange_weak (current, juce::jmax (0, current - steps)))
    {
    }
    fadeCountLeft = juce::jmax (0, current - steps);
    if (current != count)
        fadeSamplesIntoStep = 0;
}

// Runs the fade through a block longer than one step; a step may end inside the block, and one that the
// block ends in carries on in the next. Returns the number of steps completed.
int GuipluginAudioProcessor::fadeLongBlock (juce::AudioBuffer<float>& buffer, int numChannels, int count)
{
    const int n = buffer.getNumSamples();
    int start = 0, steps = 0;
    while (start < n && count - steps > 0)
    {
        const int length = juce::jmin (n - start, longestFadeStep - fadeSamplesIntoStep);
        const float from = static_cast<float> (fadeSamplesIntoStep) / longestFadeStep;
        const float to = static_cast<float> (fadeSamplesIntoStep + length) / longestFadeStep;
        fadeSection (buffer, numChannels, start, length, count - steps, from, to);
        start += length;
        fadeSamplesIntoStep += length;
        if (fadeSamplesIntoStep == longestFadeStep)
        {
            fadeSamplesIntoStep = 0;
            ++steps;
        }
    }
    return steps;
}

// Part of one fade step, from and to given as fractions of the step: cleared while three or more steps
// remain, then ramped from 0 to 0.5 and from 0.5 to unity, where the network path goes on unfaded.
void GuipluginAudioProcessor::fadeSection (juce::AudioBuffer<float>& buffer, int numChannels, int start, int length,
                                           int count, float from, float to)
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        if (count >= 3)
        {
            buffer.clear (channel, start, length);
        }
        else
        {
            const float base = count == 2 ? 0.0f : 0.5f;
            buffer.applyGainRamp (channel, start, length, base + 0.5f * from, base + 0.5f * to);
        }
    }
}

void GuipluginAudioProcessor::applyOutputFilter (juce::AudioBuffer<float>& buffer, int numChannels)
{
    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        left[i] = lowPassLeft.processSample (left[i]);
        if (right != nullptr)
            right[i] = lowPassRight.processSample (right[i]);
    }
}

void GuipluginAudioProcessor::mixInDry (juce::AudioBuffer<float>& buffer, int numChannels)
{
    auto dryBlock = firstChannels (dryCopy, numChannels);
    dryGain.process (replacing (dryBlock));
    for (int channel = 0; channel < numChannels; ++channel)
        buffer.addFrom (channel, 0, dryCopy, channel, 0, buffer.getNumSamples());
}

void GuipluginAudioProcessor::updateMeter (const juce::AudioBuffer<float>& buffer)
{
    const float* samples = buffer.getReadPointer (0);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Two detector steps per sample: a 0.4 s release with the detector's 0.8 s constant.
        const auto x = static_cast<float> (std::abs (static_cast<double> (samples[i]) * meterScale));
        peakDetector->process (x);
        meterValue.store (peakDetector->process (x));
    }
}

//==============================================================================
void GuipluginAudioProcessor::selectModel (bool boost, bool ultra)
{
    if (modelLoadedOnce && boost == lastBoost && ultra == lastUltra)
        return;

    const int index = (boost ? 1 : 0) + (ultra ? 2 : 0);
    try
    {
        loadConfig (modelFiles[static_cast<size_t> (index)]);
    }
    catch (const std::exception&)
    {
        // The staged file went missing, was damaged or replaced (another instance or process removed
        // it, the user put something of their own there): stage the embedded document again, where
        // that still works, and load once more. If that fails too, the same load is due at the next block.
        try
        {
            const auto restaged = StagedModelFiles::restage (index);
            if (restaged == juce::File())
                return;
            modelFiles[static_cast<size_t> (index)] = restaged;
            loadConfig (modelFiles[static_cast<size_t> (index)]);
        }
        catch (const std::exception&)
        {
            return;
        }
    }
    if (! modelLoadedOnce)
        restNetworks(); // the first load is where a new instance's networks start after its preparation
    modelLoadedOnce = true;
    lastBoost = boost;
    lastUltra = ultra;
}

void GuipluginAudioProcessor::loadConfig (juce::File file)
{
    restartFade();
    // The copy shares its path text with the modelFiles entry, which lives as long as the processor.
    currentModelPath = file.getFullPathName().toRawUTF8();
    lstmLeft.reset();
    lstmRight.reset();
    lstmLeft.load_json (currentModelPath);
    lstmRight.copyModelFrom (lstmLeft); // the same document: one read and one parse serve both channels
    isConditionedModel = lstmLeft.input_size != 1;
    isModelLoaded = true;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GuipluginAudioProcessor();
}
