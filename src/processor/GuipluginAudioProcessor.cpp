#include "processor/GuipluginAudioProcessor.h"

#include "editor/GuipluginAudioProcessorEditor.h"
#include "processor/ParameterIDs.h"
#include "processor/RestoredValueCheck.h"
#include "processor/StagedModelFiles.h"
#include "processor/StateDataCheck.h"

#include <array>
#include <cmath>
#include <utility>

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
constexpr int fadeBlocksAfterRestart = 15;
constexpr int networkSettleSamples = 2048; // the slowest shipped model is within 1e-6 of rest after 1400
constexpr int filterStepSamples = 64; // a moving filter knob is followed in steps this long
constexpr double crossfadeSeconds = 0.008; // model changes, Power and the start after a preparation
constexpr double fadeRampDownSeconds = 0.0025; // the counted fade: down to silence, never a cut

bool isUltraMode (int mode)
{
    return mode >= 2;
}

// A first-order design turns unstable from half the sample rate up, so a cut-off that would reach it is
// held just under it. That happens only below the listed rates (at 22.05 kHz the 15 kHz pre-filter and
// the Low Pass from 10.8 kHz, at 32 kHz the Low Pass from 15.7 kHz); from 44.1 kHz up every cut-off is
// the knob's own, 20 kHz included.
float safeCutoff (float hz, double sampleRate)
{
    return juce::jmin (hz, static_cast<float> (sampleRate * 0.49));
}

// Designs a filter pair for a cut-off into its existing coefficient objects (the block path never
// allocates), unless the pair holds that cut-off's design already.
void designPair (std::array<float, 4> (*design) (double, float), float hz, float& designedHz, double sampleRate,
                 juce::dsp::IIR::Filter<float>& left, juce::dsp::IIR::Filter<float>& right)
{
    if (hz == designedHz)
        return;
    designedHz = hz;
    const auto coefficients = design (sampleRate, safeCutoff (hz, sampleRate));
    *left.coefficients = coefficients;
    *right.coefficients = coefficients;
}

// Where a filter knob stands for a step of the block: on the straight line from its value at the last
// block to this block's, at the step's middle sample.
float knobValueForStep (float fromHz, float toHz, int start, int length, int blockLength)
{
    if (fromHz == toHz)
        return toHz;
    const double position = (start + 0.5 * (length + 1)) / blockLength;
    return static_cast<float> (fromHz + (toHz - fromHz) * position);
}

// Runs a block through a filter that follows its knob in steps of filterStepSamples: before each step
// setCutoff gets the knob's value for it, then run(start, end) filters the step's samples. Real-time:
// the callables are template arguments (no std::function), nothing is allocated.
template <typename SetCutoff, typename Run>
void inFilterSteps (int numSamples, float fromHz, float toHz, SetCutoff setCutoff, Run run)
{
    for (int start = 0; start < numSamples; start += filterStepSamples)
    {
        const int end = juce::jmin (numSamples, start + filterStepSamples);
        setCutoff (knobValueForStep (fromHz, toHz, start, end - start, numSamples));
        run (start, end);
    }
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

// Hosts may send blocks without samples (to pass parameter changes on). Such a block still runs the
// chain's switches and counters, but no stage may ask it for channel data: the helpers below skip it.
template <typename Processor>
void processInPlace (Processor& processor, juce::dsp::AudioBlock<float>& block)
{
    if (block.getNumSamples() > 0)
        processor.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void copySamples (juce::dsp::AudioBlock<float>& to, const juce::dsp::AudioBlock<float>& from)
{
    if (from.getNumSamples() > 0)
        to.copyFrom (from);
}

// A NaN or infinity would stay in the networks' and filters' state for good: it enters as silence.
void silenceNonFinite (juce::dsp::AudioBlock<float>& block)
{
    if (block.getNumSamples() == 0)
        return;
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
    if (block.getNumSamples() == 0)
        return true;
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
    suspendProcessing (true);
    modelFiles = StagedModelFiles::stage();
    suspendProcessing (false);

    apvts = std::make_unique<juce::AudioProcessorValueTreeState> (*this, nullptr, "HLD-720", generateLayout());
    parameters = {
        apvts->getRawParameterValue (ID::boostButton),
        apvts->getRawParameterValue (ID::powerButton),
        apvts->getRawParameterValue (ID::ultraButton),
        apvts->getRawParameterValue (ID::outtrimKnob),
        apvts->getRawParameterValue (ID::intrimKnob),
        apvts->getRawParameterValue (ID::drymixKnob),
        apvts->getRawParameterValue (ID::driveKnob),
        apvts->getRawParameterValue (ID::outputKnob),
        apvts->getRawParameterValue (ID::lpKnob),
        apvts->getRawParameterValue (ID::hpKnob),
    };
    threadSafeState = std::make_unique<ThreadSafeState> (*apvts); // before the manager, which saves a state

    loadReadyModels();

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
    layout.add (floatParameter (ID::driveKnob, "Drive", -36.0f, 0.0f, 0.0001f, -36.0f));
    layout.add (floatParameter (ID::outputKnob, "Output Knob", 0.0f, 36.0f, 0.0001f, 36.0f));
    layout.add (floatParameter (ID::intrimKnob, "Input Adj", -12.0f, 12.0f, 0.1f, 0.0f));
    layout.add (floatParameter (ID::outtrimKnob, "Output Adj", -12.0f, 12.0f, 0.1f, 0.0f));
    layout.add (floatParameter (ID::drymixKnob, "Dry Mix", -100.0f, 12.0f, 0.1f, -100.0f));
    layout.add (floatParameter (ID::lpKnob, "Low Pass", 2000.0f, 20000.0f, 0.1f, 20000.0f));
    layout.add (floatParameter (ID::hpKnob, "High Pass", 20.0f, 2000.0f, 0.1f, 20.0f));
    layout.add (floatParameter (ID::modelKnob, "Model", 0.0f, 4.0f, 1.0f, 0.0f));
    layout.add (boolParameter (ID::linkOnOfFButton, "Link", true));
    layout.add (boolParameter (ID::boostButton, "Boost Switch", false));
    layout.add (boolParameter (ID::ultraButton, "Ultra Mode", false));
    layout.add (boolParameter (ID::powerButton, "Power Switch", false));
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
    networkDelay.reset();
}

// Not real-time: allocates. The chain starts again from rest (networks at their rest state, filters and
// oversamplers cleared) and its output comes in from silence over a crossfade.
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
    designedHighPassHz = designedLowPassHz = -1.0f; // new coefficient objects: the first block designs into them

    for (auto* buffer : { &dryCopy, &delayedInput, &pathCopy, &otherPathOutput })
        buffer->setSize (juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()), samplesPerBlock);
    oversampledCopy.setSize (static_cast<int> (numChannels), samplesPerBlock * oversamplingFactor);
    preparedBlockSize = samplesPerBlock;

    // The oversamplers' delay, truncated to whole samples; the other paths are delayed to match it.
    const int latency = static_cast<int> (oversampler->getLatencyInSamples());
    latencyDelay.setShape (static_cast<int> (numChannels), latency);
    networkDelay.setShape (static_cast<int> (numChannels), latency);
    setLatencySamples (latency);

    pathCrossfade.setLength (juce::roundToInt (crossfadeSeconds * sampleRate));
    fadingMode = -1;
    processedLevel.setLength (pathCrossfade.getLength());
    passLevel.setLength (pathCrossfade.getLength());
    processedLevel.setValue (0.0f);
    passLevel.setValue (0.0f);
    chainStopped = true;
    fade.setRampDownSamples (juce::roundToInt (fadeRampDownSeconds * sampleRate));
    isPrepared = true;
}

bool GuipluginAudioProcessor::prepareForBlockLength (int numSamples)
{
    // Hosts here do not prepare again for a longer block, so the oversamplers would overrun their
    // buffers: prepare for the new length first, as the audio callback would on other platforms. The
    // audio goes on, so the samples in the latency delays are kept.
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
// Real-time path: after preparation nothing here allocates, locks or touches a file; a Boost or Ultra
// change only switches between networks read at construction.
void GuipluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processChain (buffer, false);
}

void GuipluginAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processChain (buffer, true);
}

void GuipluginAudioProcessor::processChain (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    if (! isPrepared)
        return;
    if (buffer.getNumSamples() > preparedBlockSize && ! prepareForBlockLength (buffer.getNumSamples()))
        return;

    juce::ScopedNoDenormals noDenormals;

    const bool boost = parameters.boost->load() != 0.0f;
    const bool power = bypassed || parameters.power->load() != 0.0f;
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
    if (followPowerSwitch (block, power))
        return;

    if (! power) // a change made while Power fades the chain out is taken when it comes back
        selectModel (boost, ultra);

    dryCopy.makeCopyOf (buffer, true);

    setGainTargets ({ inTrimDb, driveDb, outputDb, outTrimDb, dryMixDb });

    updateFilterCoefficients (highPassHz, lowPassHz);

    processInPlace (inputGain, block);
    applyInputFilters (buffer, numChannels);
    runModelPaths (buffer, numChannels, driveDb);
    processInPlace (dcBlocker, block);
    fade.process (buffer, numChannels);
    applyOutputFilter (buffer, numChannels);
    processInPlace (outputGain, block);
    mixInDry (buffer, numChannels);
    processInPlace (outputTrimGain, block);
    mixWithPassThrough (block);
    if (! allFinite (block))
        restartChain (block);
    updateMeter (buffer);
}

// Every mode comes out at the latency the host is told: the oversamplers delay the Ultra path, a delay
// of the same whole samples the others. The input goes into that delay in every block, Power's too, so
// a change always finds it holding the audio just before.
//
// Power (or the host's bypass) crossfades from the chain to the delayed input; once the chain is out
// it stops, and nothing of it advances. When Power goes off the chain starts again from rest and fades
// back in. True when the block is the delayed input and the chain is not to run.
bool GuipluginAudioProcessor::followPowerSwitch (juce::dsp::AudioBlock<float>& block, bool power)
{
    auto delayed = firstChannels (delayedInput, static_cast<int> (block.getNumChannels()))
                       .getSubBlock (0, block.getNumSamples());
    copySamples (delayed, block);
    latencyDelay.process (delayed);

    if (power && chainStopped)
    {
        passLevel.setValue (1.0f);
        copySamples (block, delayed);
        return true;
    }
    if (! power && chainStopped)
    {
        resetChainState();
        chainStopped = false;
        restarting = true; // the mode is taken at once: the chain's whole output fades in
    }
    processedLevel.rampTo (power ? 0.0f : 1.0f);
    passLevel.rampTo (power ? 1.0f : 0.0f);
    return false;
}

// The chain's output against the delayed input, while Power fades one in and the other out.
void GuipluginAudioProcessor::mixWithPassThrough (juce::dsp::AudioBlock<float>& block)
{
    if (! processedLevel.isRamping() && ! passLevel.isRamping() && processedLevel.getValue() == 1.0f
        && passLevel.getValue() == 0.0f)
        return;

    const auto numChannels = block.getNumChannels();
    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        const float processed = processedLevel.next();
        const float passed = passLevel.next();
        for (size_t channel = 0; channel < numChannels; ++channel)
        {
            float* out = block.getChannelPointer (channel);
            out[i] = processed * out[i] + passed * delayedInput.getSample (static_cast<int> (channel), static_cast<int> (i));
        }
    }
    if (processedLevel.getValue() == 0.0f && ! processedLevel.isRamping())
        chainStopped = true;
}

// Finite input can still overflow inside the chain (huge samples with high gains). Such a state never
// recovers by itself: start every stage afresh, silence this block and fade the network path back in.
void GuipluginAudioProcessor::restartChain (juce::dsp::AudioBlock<float>& block)
{
    resetChainState();
    block.clear();
    fade.restartFromSilence (fadeBlocksAfterRestart);
}

// Every stage's state as after a preparation: the networks at rest, the filters, the oversamplers and
// the delay of the network paths cleared, no model crossfade.
void GuipluginAudioProcessor::resetChainState()
{
    fadingMode = -1;
    restNetworks();
    for (auto* filter : { &highPassLeft, &highPassRight, &lowPassLeft, &lowPassRight, &preLowPassLeft, &preLowPassRight })
        filter->reset();
    dcBlocker.reset();
    oversampler->reset();
    dryOversampler->reset();
    networkDelay.reset();
}

// The current model's networks at the rest state it was brought to when it was read.
void GuipluginAudioProcessor::restNetworks()
{
    fadingMode = -1;
    if (currentMode >= 0 && readyModels[static_cast<size_t> (currentMode)].loaded)
    {
        lstmLeft.copyFrom (readyModels[static_cast<size_t> (currentMode)].network);
        lstmRight.copyFrom (lstmLeft);
        return;
    }
    lstmLeft.reset();
    lstmRight.reset();
}

// Runs a freshly loaded network into rest. A freshly reset network is not at rest: for silence its
// first few hundred steps swing away (up to a third of full scale with the shipped models) and back, and
// the DC blocker's 20 Hz tail would carry that swing on for some 80 ms. About a millisecond of work,
// done once per model at construction.
void GuipluginAudioProcessor::restNetwork (RT_LSTM& network, bool conditioned)
{
    constexpr int chunk = 256;
    const float drive = parameters.drive->load();
    std::array<float, chunk> samples {};
    network.reset();
    for (int done = 0; done < networkSettleSamples; done += chunk)
    {
        samples.fill (0.0f);
        if (conditioned)
            network.process (samples.data(), drive, samples.data(), chunk);
        else
            network.process (samples.data(), samples.data(), chunk);
    }
}

// The gains ramp in dB, so Drive and Output moved together by the Link keep the level through the ramp.
void GuipluginAudioProcessor::setGainTargets (const GainTargets::Knobs& knobs)
{
    const auto targets = GainTargets::forKnobs (knobs);
    inputGain.setGainDecibels (targets.inputDb);
    outputGain.setGainDecibels (targets.outputDb);
    outputTrimGain.setGainDecibels (targets.outputTrimDb);
    dryGain.setGainDecibels (targets.dryDb);
}

// Fixes where the filter knobs move across this block; the coefficients themselves are designed step by
// step as the filters run. New values go into the filters' existing coefficient objects, so the block
// path never allocates.
void GuipluginAudioProcessor::updateFilterCoefficients (float highPassHz, float lowPassHz)
{
    if (! filterKnobsKnown)
    {
        highPassToHz = highPassHz;
        lowPassToHz = lowPassHz;
        filterKnobsKnown = true;
    }
    highPassFromHz = std::exchange (highPassToHz, highPassHz);
    lowPassFromHz = std::exchange (lowPassToHz, lowPassHz);

    const double sampleRate = getSampleRate();
    const auto preLowPass = ArrayCoefficients::makeFirstOrderLowPass (sampleRate, safeCutoff (preLowPassHz, sampleRate));
    *preLowPassLeft.coefficients = preLowPass;
    *preLowPassRight.coefficients = preLowPass;
}

void GuipluginAudioProcessor::setHighPassCutoff (float hz)
{
    designPair (ArrayCoefficients::makeFirstOrderHighPass, hz, designedHighPassHz, getSampleRate(), highPassLeft,
                highPassRight);
}

void GuipluginAudioProcessor::setLowPassCutoff (float hz)
{
    designPair (ArrayCoefficients::makeFirstOrderLowPass, hz, designedLowPassHz, getSampleRate(), lowPassLeft,
                lowPassRight);
}

// Coefficients changed once per block would step audibly (zipper noise) during a fast sweep with long
// blocks: the high-pass follows its knob in steps of filterStepSamples instead.
void GuipluginAudioProcessor::applyInputFilters (juce::AudioBuffer<float>& buffer, int numChannels)
{
    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    const auto setCutoff = [this] (float hz) { setHighPassCutoff (hz); };
    inFilterSteps (buffer.getNumSamples(), highPassFromHz, highPassToHz, setCutoff, [&] (int start, int end) {
        if (right != nullptr)
        {
            for (int i = start; i < end; ++i)
            {
                left[i] = preLowPassLeft.processSample (left[i]);
                right[i] = preLowPassRight.processSample (right[i]);
                left[i] = highPassLeft.processSample (left[i]);
                right[i] = highPassRight.processSample (right[i]);
            }
        }
        else
        {
            for (int i = start; i < end; ++i)
                left[i] = highPassLeft.processSample (preLowPassLeft.processSample (left[i]));
        }
    });
}

// The network paths, on the filtered input in the block. The oversamplers and the delay of the paths
// without Ultra run in every block, whichever path is heard, so the one that a change brings in never
// starts from a stale state. The dry copy leaves aligned with the path heard: through the dry
// oversampler for Ultra, through the latency delay otherwise, and crossfaded with the networks when a
// change of Ultra moves between the two.
void GuipluginAudioProcessor::runModelPaths (juce::AudioBuffer<float>& buffer, int numChannels, float drive)
{
    const int n = buffer.getNumSamples();
    if (n == 0)
        return;
    auto block = firstChannels (buffer, numChannels);
    auto dryBlock = firstChannels (dryCopy, numChannels).getSubBlock (0, static_cast<size_t> (n));
    auto other = firstChannels (otherPathOutput, numChannels).getSubBlock (0, static_cast<size_t> (n));
    auto delayedDry = firstChannels (delayedInput, numChannels).getSubBlock (0, static_cast<size_t> (n));

    auto upsampled = oversampler->processSamplesUp (block);
    networkDelay.process (block);
    dryOversampler->processSamplesUp (dryBlock);
    dryOversampler->processSamplesDown (dryBlock);

    const ModelPath current { &lstmLeft, &lstmRight, isConditionedModel, currentMode };
    const bool ultra = isUltraMode (currentMode);
    if (fadingMode < 0)
    {
        if (ultra)
        {
            runModelPath (current, upsampled, drive);
            oversampler->processSamplesDown (block);
        }
        else
        {
            runModelPath (current, block, drive);
            oversampler->processSamplesDown (other); // only to keep its state
            dryBlock.copyFrom (delayedDry);
        }
        return;
    }

    const ModelPath outgoing { &fadingLeft, &fadingRight, fadingConditioned, fadingMode };
    const bool outgoingUltra = isUltraMode (fadingMode);
    if (ultra && outgoingUltra)
    {
        auto copy = firstChannels (oversampledCopy, numChannels).getSubBlock (0, upsampled.getNumSamples());
        copy.copyFrom (upsampled);
        runModelPath (outgoing, copy, drive);
        runModelPath (current, upsampled, drive);
        pathCrossfade.mixInto (upsampled, copy, oversamplingFactor);
        oversampler->processSamplesDown (block);
    }
    else if (! ultra && ! outgoingUltra)
    {
        auto copy = firstChannels (pathCopy, numChannels).getSubBlock (0, static_cast<size_t> (n));
        copy.copyFrom (block);
        runModelPath (outgoing, copy, drive);
        runModelPath (current, block, drive);
        pathCrossfade.mixInto (block, copy, 1);
        oversampler->processSamplesDown (other);
        dryBlock.copyFrom (delayedDry);
    }
    else
    {
        // One path through the oversamplers, the other beside them: mixed at the base rate, the dry
        // copies of the two with them.
        runModelPath (ultra ? outgoing : current, block, drive);
        runModelPath (ultra ? current : outgoing, upsampled, drive);
        oversampler->processSamplesDown (other);
        if (ultra)
        {
            pathCrossfade.mixInto (other, block, 1);
            block.copyFrom (other);
            pathCrossfade.mixInto (dryBlock, delayedDry, 1);
        }
        else
        {
            pathCrossfade.mixInto (block, other, 1);
            auto copy = firstChannels (pathCopy, numChannels).getSubBlock (0, static_cast<size_t> (n));
            copy.copyFrom (dryBlock);
            dryBlock.copyFrom (delayedDry);
            pathCrossfade.mixInto (dryBlock, copy, 1);
        }
    }
    pathCrossfade.advance (n);
    if (pathCrossfade.isFinished())
        fadingMode = -1;
}

// One mode's network with the offsets that level it: channel 0 through its left network, channel 1
// through its right one; further channels are left alone. Without a model only the offsets apply.
void GuipluginAudioProcessor::runModelPath (const ModelPath& path, juce::dsp::AudioBlock<float> block, float drive)
{
    const auto offsets = GainTargets::offsetGainsFor (path.mode);
    const float inputOffset = offsets.input;
    const float outputOffset = offsets.output;
    const int n = static_cast<int> (block.getNumSamples());
    RT_LSTM* networks[] = { path.left, path.right };
    for (size_t channel = 0; channel < juce::jmin<size_t> (2, block.getNumChannels()); ++channel)
    {
        float* samples = block.getChannelPointer (channel);
        if (! isModelLoaded)
        {
            juce::FloatVectorOperations::multiply (samples, inputOffset * outputOffset, n);
            continue;
        }
        if (inputOffset != 1.0f)
            juce::FloatVectorOperations::multiply (samples, inputOffset, n);
        if (path.conditioned)
            networks[channel]->process (samples, drive, samples, n);
        else
            networks[channel]->process (samples, samples, n);
        juce::FloatVectorOperations::multiply (samples, outputOffset, n);
    }
}

// The low-pass follows its knob in steps, as the high-pass does.
void GuipluginAudioProcessor::applyOutputFilter (juce::AudioBuffer<float>& buffer, int numChannels)
{
    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    const auto setCutoff = [this] (float hz) { setLowPassCutoff (hz); };
    inFilterSteps (buffer.getNumSamples(), lowPassFromHz, lowPassToHz, setCutoff, [&] (int start, int end) {
        for (int i = start; i < end; ++i)
        {
            left[i] = lowPassLeft.processSample (left[i]);
            if (right != nullptr)
                right[i] = lowPassRight.processSample (right[i]);
        }
    });
}

void GuipluginAudioProcessor::mixInDry (juce::AudioBuffer<float>& buffer, int numChannels)
{
    auto dryBlock = firstChannels (dryCopy, numChannels);
    processInPlace (dryGain, dryBlock);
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
// Reads the four staged documents at construction, off the audio thread. A document that cannot be
// read is staged again and read once more; one that still fails stays unavailable, and a change to its
// mode keeps the networks playing what they hold. The staged files are not read again afterwards.
void GuipluginAudioProcessor::loadReadyModels()
{
    for (int index = 0; index < StagedModelFiles::numModels; ++index)
    {
        if (! loadOrStageAgain (index))
            continue;
        auto& ready = readyModels[static_cast<size_t> (index)];
        ready.network.copyFrom (lstmLeft);
        ready.conditioned = isConditionedModel;
        restNetwork (ready.network, ready.conditioned);
        ready.loaded = true;
    }
    // The networks in use are chosen by the first block.
    isModelLoaded = false;
    isConditionedModel = false;
    currentModelPath = "";
    lstmLeft.reset();
    lstmRight.reset();
}

bool GuipluginAudioProcessor::loadOrStageAgain (int index)
{
    auto& file = modelFiles[static_cast<size_t> (index)];
    try
    {
        loadConfig (file);
        return true;
    }
    catch (const std::exception&)
    {
    }
    // The staged file went missing, was damaged or replaced (another instance or process removed it,
    // the user put something of their own there): stage the embedded document again, where that still
    // works, and load once more.
    try
    {
        const auto restaged = StagedModelFiles::restage (index);
        if (restaged == juce::File())
            return false;
        currentModelPath = ""; // it may point into the text that the new entry replaces
        file = restaged;
        loadConfig (file);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// Reads a model document into both networks. Throws what the reader throws.
void GuipluginAudioProcessor::loadConfig (juce::File file)
{
    // The copy shares its path text with the modelFiles entry, which lives as long as the processor;
    // the one place that replaces an entry clears this pointer first.
    currentModelPath = file.getFullPathName().toRawUTF8();
    lstmLeft.reset();
    lstmRight.reset();
    lstmLeft.load_json (currentModelPath);
    lstmRight.copyModelFrom (lstmLeft); // the same document: one read and one parse serve both channels
    isConditionedModel = lstmLeft.input_size != 1;
    isModelLoaded = true;
}

// Real-time: a change of Boost or Ultra takes the ready networks of the new mode at their rest state and
// crossfades to them from the ones playing. A change during a crossfade waits for its end. The first
// block, and the first after the chain restarted, takes the mode at once.
void GuipluginAudioProcessor::selectModel (bool boost, bool ultra)
{
    const int index = (boost ? 1 : 0) + (ultra ? 2 : 0);
    const bool atOnce = ! modelLoadedOnce || restarting;
    restarting = false;
    if (! atOnce && (index == currentMode || fadingMode >= 0))
        return;

    if (! atOnce)
    {
        fadingLeft.copyFrom (lstmLeft);
        fadingRight.copyFrom (lstmRight);
        fadingConditioned = isConditionedModel;
        fadingMode = currentMode;
        pathCrossfade.start();
    }
    installModel (index);
    modelLoadedOnce = true;
    lastBoost = boost;
    lastUltra = ultra;
}

void GuipluginAudioProcessor::installModel (int index)
{
    currentMode = index;
    const auto& ready = readyModels[static_cast<size_t> (index)];
    if (! ready.loaded)
        return;
    lstmLeft.copyFrom (ready.network);
    lstmRight.copyFrom (ready.network);
    isConditionedModel = ready.conditioned;
    // Points into the modelFiles entry's own text, which is not changed after construction.
    currentModelPath = modelFiles[static_cast<size_t> (index)].getFullPathName().toRawUTF8();
    isModelLoaded = true;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GuipluginAudioProcessor();
}
