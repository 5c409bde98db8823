#include "processor/ThreadSafeState.h"

#include <algorithm>

namespace
{
const juce::Identifier parameterType ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

// The child the parameter state binds a parameter to: the last one carrying its ID.
juce::ValueTree boundChild (const juce::ValueTree& tree, const juce::String& id)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).getProperty (idProperty).toString() == id)
            return tree.getChild (i);
    return {};
}
} // namespace

ThreadSafeState::ThreadSafeState (juce::AudioProcessorValueTreeState& parameterState) : apvts (parameterState)
{
    for (auto* parameter : apvts.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged != nullptr && apvts.getParameter (ranged->paramID) == ranged)
            parameters.push_back (ranged);
    }
    std::sort (parameters.begin(), parameters.end(),
               [] (auto* a, auto* b) { return a->paramID.compare (b->paramID) < 0; });

    keepCopy();
    apvts.state.addListener (this);
    handover->owner = this;
}

ThreadSafeState::~ThreadSafeState()
{
    {
        const std::lock_guard<std::mutex> guard (handover->mutex);
        handover->owner = nullptr;
    }
    apvts.state.removeListener (this);
}

juce::ValueTree ThreadSafeState::copyWithCurrentValues()
{
    juce::ValueTree tree;
    {
        const juce::ScopedLock sl (lock);
        tree = (pending.isValid() ? pending : copy).createCopy();
    }
    fillInCurrentValues (tree);
    return tree;
}

void ThreadSafeState::restore (juce::ValueTree tree)
{
    const juce::ScopedLock oneAtATime (restoring);
    if (isMessageThread())
    {
        {
            const juce::ScopedLock sl (lock);
            pending = {}; // this later restore wins over one still on its way
        }
        apvts.replaceState (tree);
        return;
    }

    setParametersFrom (tree);
    {
        const juce::ScopedLock sl (lock);
        pending = tree;
    }
    postHandover();
}

// One message at a time, however fast restores come: it takes whichever restore is the latest.
void ThreadSafeState::postHandover()
{
    if (handover->posted.exchange (true))
        return;
    const bool posted = juce::MessageManager::callAsync ([h = handover] {
        const std::lock_guard<std::mutex> guard (h->mutex);
        h->posted = false;
        if (h->owner != nullptr)
            h->owner->handOver();
    });
    if (! posted)
        handover->posted = false;
}

void ThreadSafeState::handOver()
{
    const juce::ScopedLock oneAtATime (restoring);
    juce::ValueTree toApply;
    {
        const juce::ScopedLock sl (lock);
        toApply = pending.createCopy(); // other threads may be copying the pending tree meanwhile
    }
    if (! toApply.isValid())
        return;

    // Values set since the restore (automation) are kept.
    fillInCurrentValues (toApply);
    apvts.replaceState (toApply);

    const juce::ScopedLock sl (lock);
    pending = {};
}

// Runs on the thread that changes the tree: the message thread, or the constructing thread before any
// other thread knows the processor.
void ThreadSafeState::keepCopy()
{
    auto latest = apvts.state.createCopy();
    const juce::ScopedLock sl (lock);
    std::swap (copy, latest);
}

// What the parameter state would write into the tree if it mirrored every value now: a child for each
// parameter (added, as the framework adds it, when the tree lacks one), whose value is written where it
// differs from what the child holds, and left out of a new child while it is the default.
void ThreadSafeState::fillInCurrentValues (juce::ValueTree& tree) const
{
    for (auto* parameter : parameters)
    {
        auto child = boundChild (tree, parameter->paramID);
        if (! child.isValid())
        {
            child = juce::ValueTree (parameterType, { { idProperty, parameter->paramID } });
            tree.appendChild (child, nullptr);
        }

        const float value = apvts.getRawParameterValue (parameter->paramID)->load();
        const auto* stored = child.getPropertyPointer (valueProperty);
        const float defaultValue = parameter->convertFrom0to1 (parameter->getDefaultValue());
        if (stored != nullptr ? static_cast<float> (*stored) != value : value != defaultValue)
            child.setProperty (valueProperty, value, nullptr);
    }
}

// Sets each parameter to the value its child holds (its default without one), as the parameter state
// does when it binds to a new tree.
void ThreadSafeState::setParametersFrom (const juce::ValueTree& tree) const
{
    for (auto* parameter : parameters)
    {
        const float defaultValue = parameter->convertFrom0to1 (parameter->getDefaultValue());
        const auto child = boundChild (tree, parameter->paramID);
        const float value = child.isValid() ? static_cast<float> (child.getProperty (valueProperty, defaultValue))
                                            : defaultValue;
        if (value != apvts.getRawParameterValue (parameter->paramID)->load())
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

bool ThreadSafeState::isMessageThread()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager();
}
