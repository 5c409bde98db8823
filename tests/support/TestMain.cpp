// Runs every test process in a throw-away home folder, so no test can read or write the user's files.
// The variables are set before any test code (and before JUCE computes a path) runs.
#include "ThrowawayHome.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    const auto home = throwaway::makeFolder ("hld720-test");
    throwaway::pointHomeAt (home);
    testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    throwaway::removeFolder (home);
    return result;
}
