#pragma once

#include "LatencyDelay.h"
#include "PeakLevelDetector.h"
#include "ProcessorPresetManager.h"
#include "RT_LSTM.h"
#include "ThreadSafeState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <vector>

// The drive processor: trims and drive, input filters, the LSTM (oversampled in Ultra mode), DC blocker,
// post-load fade, output filter and gain, dry mix, output trim and the meter level.
class GuipluginAudioProcessor : public juce::AudioProcessor, public juce::ValueTree::Listener
{
public:
    GuipluginAudioProcessor();
    ~GuipluginAudioProcessor() override;

    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override { return "HLD-720"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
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

    // Read by tests and the editor; written only on the audio thread.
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

    void loadConfig (juce::File file);
    void selectModel (bool boost, bool ultra);
    void prepareChain (double sampleRate, int samplesPerBlock);
    bool prepareForBlockLength (int numSamples);
    void alignWithReportedLatency (juce::dsp::AudioBlock<float>& block, bool oversampled);
    void restartChain (juce::dsp::AudioBlock<float>& block);
    void restNetworks();
    void restartFade();
    void setGainTargets (float inTrimDb, float driveDb, float outputDb, float outTrimDb, float dryMixDb, bool boost, bool ultra);
    void updateFilterCoefficients (float highPassHz, float lowPassHz);
    void applyInputFilters (juce::AudioBuffer<float>& buffer, int numChannels);
    void runNetworks (juce::dsp::AudioBlock<float> block, float drive);
    void runOversampledNetworks (juce::AudioBuffer<float>& buffer, int numChannels, float drive);
    void applyFade (juce::AudioBuffer<float>& buffer, int numChannels);
    int fadeLongBlock (juce::AudioBuffer<float>& buffer, int numChannels, int count);
    void fadeSection (juce::AudioBuffer<float>& buffer, int numChannels, int start, int length, int count, float from,
                      float to);
    void applyOutputFilter (juce::AudioBuffer<float>& buffer, int numChannels);
    void mixInDry (juce::AudioBuffer<float>& buffer, int numChannels);
    void updateMeter (const juce::AudioBuffer<float>& buffer);

    // Members in the order they are built (and destroyed in reverse).
    juce::dsp::IIR::Filter<float> highPassLeft, highPassRight;
    juce::dsp::IIR::Filter<float> preLowPassLeft, preLowPassRight;
    juce::dsp::IIR::Filter<float> lowPassLeft, lowPassRight;
    std::vector<juce::File> modelFiles;
    bool isConditionedModel = false;
    const char* currentModelPath = "";

public:
    // Blocks left in which the network path is cleared or faded back in; written by the editor too.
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
    juce::dsp::Gain<float> inputGain, outputTrimGain, dryGain, outputGain;
    bool modelLoadedOnce = false, lastBoost = false, lastUltra = false;
    int oversamplingStages = 0, oversamplingFactor = 1;
    bool isPrepared = false;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler, dryOversampler;

    // Ours beyond the chain above: the block length prepared for (a longer block prepares again before it
    // is processed), whether an oversampling factor was ever chosen, the dry copy made at preparation so
    // the block path never allocates, the parameter values looked up once, the delay that brings the
    // paths outside the oversamplers to the reported latency, and where the fade stands in a long block
    // (samples into the current step, and the count this path left after the last block).
    int preparedBlockSize = 0;
    bool oversamplingChosen = false;
    juce::AudioBuffer<float> dryCopy;
    ParameterValues parameters {};
    LatencyDelay latencyDelay;
    int fadeSamplesIntoStep = 0;
    int fadeCountLeft = 0;
    // The state as every thread may take and restore it; last, so it goes before the tree it copies.
    std::unique_ptr<ThreadSafeState> threadSafeState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuipluginAudioProcessor)
};
