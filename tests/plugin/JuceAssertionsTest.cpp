// The test support's rule for JUCE's assertions, where they are compiled in (Debug): each fails the test
// that meets it, on whichever thread, unless the test allows them around a damaged-data call.
#include "ExpectedJuceAssertions.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <thread>

#if JUCE_DEBUG || JUCE_LOG_ASSERTIONS
TEST (JuceAssertions, FailTheTestThatMeetsThemOnAnyThread)
{
    EXPECT_TRUE (JUCE_LOG_ASSERTIONS) << "without it a Debug build only prints its assertions";
    EXPECT_NONFATAL_FAILURE (jassertfalse, "JUCE Assertion failure in JuceAssertionsTest.cpp");
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS (std::thread ([] { jassert (false); }).join(), "JUCE Assertion failure");
}

TEST (JuceAssertions, AreAllowedOnlyWhileTheTestSaysSo)
{
    {
        const ExpectedJuceAssertions allowed;
        jassertfalse;
    }
    EXPECT_NONFATAL_FAILURE (jassertfalse, "JUCE Assertion failure");
}
#endif
