// After preparation the block path must not touch the heap, from the first block on and while Boost, Ultra
// and Power change. Every allocation made on this thread while a block runs is counted; changing
// parameters between blocks is allowed to allocate (that is the host's or editor's thread in real use)
// and is not counted.

#include "processor/ParameterIDs.h"
#include "PluginTestSupport.h"

#include <cstddef>

// The C allocator is interposed (JUCE's own buffers come from malloc, not from operator new, which calls
// malloc in turn), forwarding to glibc's implementation.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;

void countOne()
{
    if (counting)
        ++allocations;
}
} // namespace

extern "C"
{
void* malloc (size_t size) { countOne(); return __libc_malloc (size); }
void* calloc (size_t n, size_t size) { countOne(); return __libc_calloc (n, size); }
void* realloc (void* p, size_t size) { countOne(); return __libc_realloc (p, size); }
void free (void* p) { __libc_free (p); }
void* memalign (size_t alignment, size_t size) { countOne(); return __libc_memalign (alignment, size); }
void* aligned_alloc (size_t alignment, size_t size) { countOne(); return __libc_memalign (alignment, size); }
int posix_memalign (void** out, size_t alignment, size_t size)
{
    countOne();
    *out = __libc_memalign (alignment, size);
    return *out != nullptr ? 0 : 12; // ENOMEM
}
}

using namespace plugin_test;

namespace
{
long allocationsDuring (GuipluginAudioProcessor& p, juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;
    allocations = 0;
    counting = true;
    p.processBlock (block, midi);
    counting = false;
    return allocations;
}
} // namespace

TEST (RealTime, BlockPathDoesNotAllocateEvenWhenModelsChange)
{
    clearDocuments();
    for (const bool ultra : { false, true })
    {
        SCOPED_TRACE (ultra ? "Ultra on at first" : "Ultra off at first");
        auto p = preparedProcessor (48000.0, 512);
        setParameter (*p, ID::ultraButton, ultra ? 1.0f : 0.0f);
        setParameter (*p, ID::drymixKnob, -6.0f);
        const auto input = testSignal (2, 512, 48000.0);
        auto block = input;

        juce::Random random (3);
        long total = 0;
        for (int b = 0; b < 300; ++b)
        {
            setParameter (*p, ID::driveKnob, -36.0f + 36.0f * random.nextFloat());
            setParameter (*p, ID::outputKnob, 36.0f * random.nextFloat());
            setParameter (*p, ID::intrimKnob, -12.0f + 24.0f * random.nextFloat());
            setParameter (*p, ID::outtrimKnob, -12.0f + 24.0f * random.nextFloat());
            setParameter (*p, ID::drymixKnob, -100.0f + 112.0f * random.nextFloat());
            setParameter (*p, ID::lpKnob, 2000.0f + 18000.0f * random.nextFloat());
            setParameter (*p, ID::hpKnob, 20.0f + 1980.0f * random.nextFloat());
            setParameter (*p, ID::powerButton, b % 50 == 7 ? 1.0f : 0.0f);
            setParameter (*p, ID::boostButton, (b / 9) % 2 == 1 ? 1.0f : 0.0f);
            setParameter (*p, ID::ultraButton, ((b / 13) % 2 == 1) != ultra ? 1.0f : 0.0f);
            if (b % 40 == 0)
                p->fadeBlocksRemaining = 5; // as the editor does
            block.makeCopyOf (input, true);
            const int length = b % 3 == 0 ? 512 : 100 + b; // shorter blocks too
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, 0, length);
            total += allocationsDuring (*p, view);
        }
        EXPECT_EQ (total, 0);
    }
}

TEST (RealTime, CounterSeesAllocations)
{
    // The counter itself must see both kinds of allocation, or the test above would pass for nothing.
    static int* volatile kept = nullptr; // kept out of the optimiser's reach, which may drop a new/delete pair
    allocations = 0;
    counting = true;
    kept = new int (3);
    juce::HeapBlock<float> block (1000);
    counting = false;
    delete kept;
    EXPECT_NE (block.get(), nullptr);
    EXPECT_EQ (allocations, 2);
}
