#pragma once

// While it lives: denormal inputs and results flushed to zero when asked, as processBlock runs the network
// (juce::ScopedNoDenormals), or kept when not. Restores the previous mode when it ends.

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#elif ! defined(__aarch64__)
#error "DenormalMode knows the floating-point control register of x86-64 and arm64 only"
#endif

class DenormalMode
{
public:
    explicit DenormalMode (bool flush)
    {
        // x86: flush-to-zero (results) and denormals-are-zero (inputs); arm64: FZ, which does both.
        write (flush ? saved | flushBits : saved & ~flushBits);
    }
    ~DenormalMode() { write (saved); }

    DenormalMode (const DenormalMode&) = delete;
    DenormalMode& operator= (const DenormalMode&) = delete;

private:
#if defined(__aarch64__)
    static constexpr uint64_t flushBits = uint64_t { 1 } << 24;
    static uint64_t read()
    {
        uint64_t value;
        asm volatile ("mrs %0, fpcr" : "=r"(value));
        return value;
    }
    static void write (uint64_t value) { asm volatile ("msr fpcr, %0" : : "r"(value)); }
#else
    static constexpr unsigned int flushBits = 0x8040u;
    static unsigned int read() { return _mm_getcsr(); }
    static void write (unsigned int value) { _mm_setcsr (value); }
#endif

    const decltype (read()) saved = read();
};
