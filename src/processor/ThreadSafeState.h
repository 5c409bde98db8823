#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The plug-in state for whichever thread asks. The parameter state's tree belongs to the message thread:
// its listeners (the preset box among them) come and go there, and it is not safe to read while that
// thread writes it. So no other thread reads or changes it:
// - the state is taken from a copy of the tree that the message thread keeps current (behind a lock of
//   its own), with each parameter's current value filled in from the parameter's atomic value;
// - a restore on another thread sets the parameters at once, as the framework would, and hands the tree
//   to the message thread; until it arrives there, the state taken is the restored one.
// The message thread itself (or a thread that holds its lock) restores directly. Restores never wait on
// the audio thread, nor it on them.
class ThreadSafeState : private juce::ValueTree::Listener, private juce::AsyncUpdater
{
public:
    explicit ThreadSafeState (juce::AudioProcessorValueTreeState& parameterState);
    ~ThreadSafeState() override;

    // A tree of its own: the state tree as it stands, with every parameter's current value.
    juce::ValueTree copyWithCurrentValues();

    // Makes tree (which nothing else refers to) the state.
    void restore (juce::ValueTree tree);

private:
    void keepCopy();
    void fillInCurrentValues (juce::ValueTree& tree) const;
    void setParametersFrom (const juce::ValueTree& tree) const;
    static bool isMessageThread();

    void handleAsyncUpdate() override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { keepCopy(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { keepCopy(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { keepCopy(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { keepCopy(); }
    void valueTreeRedirected (juce::ValueTree&) override { keepCopy(); }

    juce::AudioProcessorValueTreeState& apvts;
    // In ascending order of ID: the order in which the parameter state adds children a tree lacks.
    std::vector<juce::RangedAudioParameter*> parameters;

    juce::CriticalSection restoring; // one restore or hand-over at a time, so none sets values over another's
    juce::CriticalSection lock;      // guards the two trees below, held only to copy or swap them
    juce::ValueTree copy;    // the tree as the message thread last left it
    juce::ValueTree pending; // a restore on its way to the message thread; invalid when none is

    JUCE_DECLARE_NON_COPYABLE (ThreadSafeState)
};
