// Every instruction set of this build, on this CPU, against the output hashes an x86 build recorded: the
// same bits on arm64 as on x86, not only the same bits as this build's own scalar reference.

#include "InstructionSets.h"
#include "NetworkFingerprint.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace
{
const std::string fixtures = HLD_MODEL_FIXTURES;

// "case chunk hash" lines; '#' starts a comment.
std::map<std::string, std::vector<uint64_t>> recordedHashes()
{
    std::ifstream file (fixtures + "/network_fingerprints.txt");
    std::map<std::string, std::vector<uint64_t>> recorded;
    std::string line;
    while (std::getline (file, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        std::string name;
        size_t chunk = 0;
        uint64_t hash = 0;
        fields >> name >> chunk >> std::hex >> hash;
        auto& hashes = recorded[name];
        hashes.resize (std::max (hashes.size(), chunk + 1));
        hashes[chunk] = hash;
    }
    return recorded;
}

class FingerprintOnEachInstructionSet : public instruction_sets::OnEach
{
};
} // namespace

TEST_P (FingerprintOnEachInstructionSet, ReproducesTheRecordedOutputs)
{
    const auto recorded = recordedHashes();
    const auto cases = fingerprint::compute (*kernels, fixtures + "/torch_model.json");
    ASSERT_EQ (recorded.size(), cases.size()) << "fixtures/network_fingerprints.txt is missing or incomplete";
    for (const auto& computed : cases)
    {
        const auto found = recorded.find (computed.name);
        ASSERT_NE (found, recorded.end()) << computed.name << " is not recorded";
        ASSERT_EQ (found->second.size(), computed.chunks.size()) << computed.name;
        for (size_t chunk = 0; chunk < computed.chunks.size(); ++chunk)
            EXPECT_EQ (found->second[chunk], computed.chunks[chunk])
                << computed.name << ": outputs " << chunk * fingerprint::samplesPerChunk << " to "
                << (chunk + 1) * fingerprint::samplesPerChunk - 1 << " differ from the recorded bits";
    }
}

HLD_ON_EACH_INSTRUCTION_SET (FingerprintOnEachInstructionSet);
