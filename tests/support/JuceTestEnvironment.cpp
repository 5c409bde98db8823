// Every test program that uses JUCE runs with JUCE initialised and a message manager on the test thread.
// Compiled into each program, so it sees that program's own JUCE configuration.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace
{
class JuceEnvironment : public testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

const bool environmentAdded = (testing::AddGlobalTestEnvironment (new JuceEnvironment), true);
} // namespace
