#pragma once

// The instruction sets the network is built for, so that tests can run each one directly. A set this CPU
// or this build lacks (the x86 sets on arm64) makes its tests report themselves skipped, with the reason.

#include "model/LstmKernels.h"

#include <gtest/gtest.h>

#include <string>

namespace instruction_sets
{
inline const char* const names[] = { "portable", "sse", "avx2", "avx512" };

inline const LstmKernels* named (const std::string& name)
{
    if (name == "portable")
        return &LstmKernels::portable();
    if (name == "sse")
        return LstmKernels::sse();
    if (name == "avx2")
        return LstmKernels::avx2();
    if (name == "avx512")
        return LstmKernels::avx512();
    return nullptr;
}

// Base of the tests that run once per instruction set; kernels is the set under test.
class OnEach : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        kernels = named (GetParam());
        if (kernels == nullptr)
            GTEST_SKIP() << "this CPU or build does not run the " << GetParam() << " instruction set";
    }

    const LstmKernels* kernels = nullptr;
};

inline std::string testName (const ::testing::TestParamInfo<const char*>& info)
{
    return info.param;
}
} // namespace instruction_sets

#define HLD_ON_EACH_INSTRUCTION_SET(Suite) \
    INSTANTIATE_TEST_SUITE_P (InstructionSets, Suite, ::testing::ValuesIn (instruction_sets::names), instruction_sets::testName)
