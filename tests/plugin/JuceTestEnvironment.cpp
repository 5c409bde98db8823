// Every processor test runs with JUCE initialised and a message manager on the test thread.
#include "PluginTestSupport.h"

namespace
{
const bool environmentAdded = (testing::AddGlobalTestEnvironment (new plugin_test::JuceEnvironment), true);
}
