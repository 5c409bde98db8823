// libFuzzer target for restoring state: whatever the bytes of a state chunk or preset file,
// setStateInformation returns without crashing, hanging or exhausting memory, and the processor still
// has its twelve parameters and a state it can save. The same bytes as a VST3 component chunk go through
// the check that the VST3 wrapper makes of its private data, which must read only inside them. The
// wrapper itself is fuzzed by vst3_state_fuzzer.
#include "GuipluginAudioProcessor.h"
#include "Vst3ChunkCheck.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace
{
// Both live until the process ends: destroying JUCE's singletons from static destructors after
// libFuzzer's exit would tear them down twice.
juce::ScopedJuceInitialiser_GUI* juceLibrary = nullptr;
GuipluginAudioProcessor* processor = nullptr;

// The throw-away home, removed at exit (the processor's own clean-up never runs).
std::string home;

void removeHome()
{
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The processor stages files in ~/Documents: keep them in a throw-away home.
    home = (std::filesystem::temp_directory_path() / "hld720-fuzz-XXXXXX").string();
    if (mkdtemp (home.data()) == nullptr)
        std::abort();
    std::atexit (removeHome);
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    std::filesystem::create_directories (home + "/Documents");

    juceLibrary = new juce::ScopedJuceInitialiser_GUI();
    processor = new GuipluginAudioProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t> (std::numeric_limits<int>::max()))
        return 0;
    Vst3ChunkCheck::isSafeToRead (data, static_cast<int> (size));
    processor->setStateInformation (data, static_cast<int> (size));
    if (processor->getParameters().size() != 12)
        std::abort();
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    return 0;
}
