// Every test program that uses JUCE runs with JUCE initialised and a message manager on the test thread.
// Compiled into each program, so it sees that program's own JUCE configuration.
//
// In a Debug build JUCE's assertions come through juce::Logger (JUCE_LOG_ASSERTIONS), and here each one
// fails the running test, whichever thread meets it. Other log lines are printed as JUCE prints them.
#include "ExpectedJuceAssertions.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace
{
std::atomic<int> expectingScopes { 0 };
std::atomic<bool> testsOver { false };

class AssertionsFailTests : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        if (! message.startsWith ("JUCE Assertion failure"))
        {
            juce::Logger::outputDebugString (message);
            return;
        }
        if (expectingScopes.load() > 0)
            return;
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_print_stack_trace(); // the assertion names JUCE's line; the stack names our caller
#endif
        if (testsOver.load())
        {
            // Past the last test and JUCE's shutdown, in a static destructor (the leak detector's
            // report): no test is left to fail, so the program does.
            std::cerr << message << " after the tests" << std::endl;
            std::_Exit (EXIT_FAILURE);
        }
        ADD_FAILURE() << message;
    }
};

class JuceEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        juce::Logger::setCurrentLogger (&logger());
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        juce.reset();
        testsOver = true;
    }

private:
    // Never destroyed: static destructors that run after this file's may still log.
    static AssertionsFailTests& logger()
    {
        static auto* const instance = new AssertionsFailTests();
        return *instance;
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

const bool environmentAdded = (testing::AddGlobalTestEnvironment (new JuceEnvironment), true);
} // namespace

ExpectedJuceAssertions::ExpectedJuceAssertions()
{
    ++expectingScopes;
}

ExpectedJuceAssertions::~ExpectedJuceAssertions()
{
    --expectingScopes;
}
