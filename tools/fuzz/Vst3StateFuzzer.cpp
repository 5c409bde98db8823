// libFuzzer target for restoring state the way a VST3 host does: whatever the bytes of a component
// state, the plug-in's VST3 wrapper (the patched one that ships in the bundle, compiled in here) reads
// them through IComponent::setState without crashing, hanging or exhausting memory, and the instance
// still saves a state. Run it with the dictionary beside it, which holds the private data's marker:
//   vst3_state_fuzzer -dict=tools/fuzz/vst3_state.dict CORPUS
#include "ThrowawayHome.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <juce_core/system/juce_CompilerWarnings.h>
#include <juce_core/system/juce_TargetPlatform.h>
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace
{
using namespace Steinberg;

// A host's stream over the fuzzer's bytes; it offers no size, as many hosts do not.
class ChunkStream final : public IBStream
{
public:
    ChunkStream (const uint8_t* d, size_t s) : data (d), size (static_cast<int64> (s)) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, IBStream::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++references; }
    uint32 PLUGIN_API release() override { return --references; } // lives on the fuzzer's stack

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto count = static_cast<int32> (std::max<int64> (0, std::min<int64> (numBytes, size - position)));
        if (count > 0)
            std::memcpy (buffer, data + position, static_cast<size_t> (count));
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = count;
        return kResultTrue;
    }
    tresult PLUGIN_API write (void*, int32, int32*) override { return kNotImplemented; }
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : size;
        if (base + pos < 0 || base + pos > size)
            return kInvalidArgument;
        position = base + pos;
        if (result != nullptr)
            *result = position;
        return kResultTrue;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = position;
        return kResultTrue;
    }

private:
    const uint8_t* data;
    int64 size;
    int64 position = 0;
    std::atomic<uint32> references { 1 };
};

// The stream a state is saved into.
class SaveStream final : public IBStream
{
public:
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API read (void*, int32, int32*) override { return kNotImplemented; }
    tresult PLUGIN_API write (void*, int32 numBytes, int32* numBytesWritten) override
    {
        written += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultTrue;
    }
    tresult PLUGIN_API seek (int64, int32, int64*) override { return kResultTrue; }
    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = written;
        return kResultTrue;
    }

    int64 written = 0;
};

// Lives until the process ends, like the processor of the in-process state fuzzer.
Vst::IComponent* component = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The plug-in stages files in ~/Documents: keep them in a throw-away home, removed at exit (the
    // plug-in's own clean-up never runs).
    throwaway::pointHomeAt (throwaway::folderRemovedAtExit ("hld720-fuzz-vst3"));

    auto* factory = GetPluginFactory();
    for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
    {
        PClassInfo info {};
        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
    }
    if (component == nullptr || component->initialize (nullptr) != kResultTrue)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    ChunkStream chunk (data, size);
    component->setState (&chunk);
    SaveStream saved;
    if (component->getState (&saved) != kResultTrue || saved.written <= 0)
        std::abort();
    return 0;
}
