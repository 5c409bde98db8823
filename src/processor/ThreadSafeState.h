#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>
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
class ThreadSafeState : private juce::ValueTree::Listener
{
public:
    explicit ThreadSafeState (juce::AudioProcessorValueTreeState& parameterState);
    ~ThreadSafeState() override;

    // A tree of its own: the state tree as it stands, with every parameter's current value.
    juce::ValueTree copyWithCurrentValues();

    // Makes tree (which nothing else refers to) the state.
    void restore (juce::ValueTree tree);

private:
    // What the message carrying a restore to the message thread holds: the processor may be destroyed
    // on another thread meanwhile, which then waits for a hand-over under way and leaves later ones
    // nothing to act on.
    struct Handover
    {
        std::mutex mutex;
        ThreadSafeState* owner = nullptr;
        std::atomic<bool> posted { false };
    };

    void postHandover();
    void handOver();
    void keepCopy();
    void fillInCurrentValues (juce::ValueTree& tree) const;
    void setParametersFrom (const juce::ValueTree& tree) const;
    static bool isMessageThread();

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
    std::shared_ptr<Handover> handover = std::make_shared<Handover>();

    JUCE_DECLARE_NON_COPYABLE (ThreadSafeState)
};
