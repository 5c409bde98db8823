#pragma once

#include "processor/CountedFade.h"
#include "processor/DecibelGain.h"
#include "processor/FadeRamp.h"
#include "processor/GainTargets.h"
#include "processor/LatencyDelay.h"
#include "processor/PathCrossfade.h"
#include "processor/PeakLevelDetector.h"
#include "presets/ProcessorPresetManager.h"
#include "model/RT_LSTM.h"
#include "processor/StagedModelFiles.h"
#include "processor/ThreadSafeState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// The drive processor: trims and drive, input filters, the LSTM (oversampled in Ultra mode), DC blocker,
// the fade after a change, output filter and gain, dry mix, output trim and the meter level. The four
// models are read at construction; a Boost or Ultra change crossfades between two of them, Power between
// the chain and the input.
class GuipluginAudioProcessor : public juce::AudioProcessor, public juce::ValueTree::Listener
{
public:
    GuipluginAudioProcessor();
    ~GuipluginAudioProcessor() override;

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    const juce::String getName() const override { return "HLD-720"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    // The host's bypass acts as Power: the input at the reported latency, crossfaded.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}

    static juce::AudioProcessorValueTreeState::ParameterLayout generateLayout();

    // The editor's way to fade the network path out and back in after a change it makes: the count of
    // steps (CountedFade) replaces the one that runs.
    void requestFade (int blocks) { fadeBlocksRemaining.store (blocks); }

    // Read by the tests; after construction only the audio thread changes what they show.
    const std::vector<juce::File>& getModelFiles() const { return modelFiles; }
    int getOversamplingFactor() const { return oversamplingFactor; }
    bool hasLoadedModel() const { return isModelLoaded; }
    const RT_LSTM& getLeftNetwork() const { return lstmLeft; }
    const RT_LSTM& getRightNetwork() const { return lstmRight; }

private:
    struct ParameterValues
    {
        std::atomic<float>* boost;
        std::atomic<float>* power;
        std::atomic<float>* ultra;
        std::atomic<float>* outTrim;
        std::atomic<float>* inTrim;
        std::atomic<float>* dryMix;
        std::atomic<float>* drive;
        std::atomic<float>* output;
        std::atomic<float>* lowPass;
        std::atomic<float>* highPass;
    };

    // A model read at construction and brought to rest: what a Boost or Ultra change switches to.
    struct ReadyModel
    {
        RT_LSTM network;
        bool conditioned = false;
        bool loaded = false;
    };

    // The networks of one model path (the current one, or the one being faded out) and its mode.
    struct ModelPath
    {
        RT_LSTM* left;
        RT_LSTM* right;
        bool conditioned;
        int mode; // boost + 2 * ultra
    };

    // Model selection and loading.
    void loadConfig (juce::File file);
    void loadReadyModels();
    bool loadOrStageAgain (int index);
    void restNetwork (RT_LSTM& network, bool conditioned);
    void selectModel (bool boost, bool ultra);
    void installModel (int index);

    // Preparation, and the chain's start from rest.
    void prepareChain (double sampleRate, int samplesPerBlock);
    bool prepareForBlockLength (int numSamples);
    void restartChain (juce::dsp::AudioBlock<float>& block);
    void resetChainState();
    void restNetworks();

    // The chain's stages, in the order processChain runs them.
    void processChain (juce::AudioBuffer<float>& buffer, bool bypassed);
    bool followPowerSwitch (juce::dsp::AudioBlock<float>& block, bool power);
    void setGainTargets (const GainTargets::Knobs& knobs);
    void updateFilterCoefficients (float highPassHz, float lowPassHz);
    void setHighPassCutoff (float hz);
    void setLowPassCutoff (float hz);
    void applyInputFilters (juce::AudioBuffer<float>& buffer, int numChannels);
    void runModelPaths (juce::AudioBuffer<float>& buffer, int numChannels, float drive);
    void runModelPath (const ModelPath& path, juce::dsp::AudioBlock<float> block, float drive);
    void applyOutputFilter (juce::AudioBuffer<float>& buffer, int numChannels);
    void mixInDry (juce::AudioBuffer<float>& buffer, int numChannels);
    void mixWithPassThrough (juce::dsp::AudioBlock<float>& block);
    void updateMeter (const juce::AudioBuffer<float>& buffer);

    // Members in the order they are built (and destroyed in reverse). The access sections alternate
    // only to keep that order; the public members are the ones that the editor and the tests reach.
    juce::dsp::IIR::Filter<float> highPassLeft, highPassRight;
    juce::dsp::IIR::Filter<float> preLowPassLeft, preLowPassRight;
    juce::dsp::IIR::Filter<float> lowPassLeft, lowPassRight;
    std::vector<juce::File> modelFiles;
    bool isConditionedModel = false;
    const char* currentModelPath = "";

public:
    // Steps left in which the network path is cleared or faded back in (see fade). Stored by
    // requestFade and by a restart of the chain, counted down by the block.
    std::atomic<int> fadeBlocksRemaining { 3 };

private:
    bool isModelLoaded = false;

public:
    std::atomic<float> meterValue { 0.0f };
    std::unique_ptr<juce::AudioProcessorValueTreeState> apvts;
    std::unique_ptr<ProcessorPresetManager> presetManager; // after apvts, which it refers to

private:
    std::unique_ptr<PeakLevelDetector> peakDetector;
    RT_LSTM lstmLeft, lstmRight;
    juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>> dcBlocker;
    DecibelGain inputGain, outputTrimGain, dryGain, outputGain;
    bool modelLoadedOnce = false, lastBoost = false, lastUltra = false;
    int oversamplingStages = 0, oversamplingFactor = 1;
    bool isPrepared = false;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler, dryOversampler;

    // Ours beyond the chain above: the block length prepared for (a longer block prepares again before it
    // is processed), whether an oversampling factor was ever chosen, the dry copy made at preparation so
    // the block path never allocates, the parameter values looked up once, and the delay that brings the
    // paths outside the oversamplers to the reported latency.
    int preparedBlockSize = 0;
    bool oversamplingChosen = false;
    juce::AudioBuffer<float> dryCopy;
    ParameterValues parameters {};
    LatencyDelay latencyDelay;

    // The filter knobs move across a block from their values at the last block to this block's, in steps
    // of a few samples; the cut-offs last designed (negative: none since the last preparation).
    bool filterKnobsKnown = false;
    float highPassFromHz = 0.0f, highPassToHz = 0.0f, lowPassFromHz = 0.0f, lowPassToHz = 0.0f;
    float designedHighPassHz = -1.0f, designedLowPassHz = -1.0f;

    // The four models ready to switch to, index = boost + 2 * ultra, and the mode the current networks
    // play (-1 before the first block).
    std::array<ReadyModel, StagedModelFiles::numModels> readyModels;
    int currentMode = -1;

    // A Boost or Ultra change: the outgoing model's networks and mode (-1: none), and the crossfade from
    // them to the current ones.
    RT_LSTM fadingLeft, fadingRight;
    bool fadingConditioned = false;
    int fadingMode = -1;
    PathCrossfade pathCrossfade;

    // Power (and the host's bypass): the weights of the chain's output and of the delayed input. Once the
    // chain's weight is down to nothing it stops; it restarts from rest when it comes back.
    FadeRamp processedLevel, passLevel;
    bool chainStopped = true;
    bool restarting = false;

    // Work space sized at preparation: the input at the reported latency, the filtered input held for
    // a second model path at the base rate and at the oversampled rate, and the other path's output.
    juce::AudioBuffer<float> delayedInput, pathCopy, oversampledCopy, otherPathOutput;
    LatencyDelay networkDelay; // the filtered input at the reported latency, for the paths without Ultra

    // The fade of the network path that fadeBlocksRemaining counts.
    CountedFade fade { fadeBlocksRemaining };

    // The state as every thread may take and restore it; last, so it goes before the tree it copies.
    std::unique_ptr<ThreadSafeState> threadSafeState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuipluginAudioProcessor)
};
