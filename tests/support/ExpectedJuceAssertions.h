// JUCE's assertions fail the test that meets them (see JuceTestEnvironment.cpp). A test that feeds
// damaged data on purpose, where JUCE's own reader asserts before our code handles the failure, holds
// one of these around that call only: while it lives, assertions are allowed. Whether JUCE asserts on
// given damage is its own affair, so none is required.
#pragma once

class ExpectedJuceAssertions
{
public:
    ExpectedJuceAssertions();
    ~ExpectedJuceAssertions();
    ExpectedJuceAssertions (const ExpectedJuceAssertions&) = delete;
    ExpectedJuceAssertions& operator= (const ExpectedJuceAssertions&) = delete;
};
