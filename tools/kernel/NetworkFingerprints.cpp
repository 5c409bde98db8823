// Prints tests/model/fixtures/network_fingerprints.txt: the output hashes of every instruction set this
// CPU runs, which must all agree (exits with 1 if they do not). Run it on x86-64 after a change that is
// meant to change the network's output bits:
//   network_fingerprints tests/model/fixtures/torch_model.json > tests/model/fixtures/network_fingerprints.txt

#include "NetworkFingerprint.h"

#include <cinttypes>
#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <one-input model document>\n", argv[0]);
        return 2;
    }
    const auto cases = fingerprint::compute (LstmKernels::best(), argv[1]);
    for (const auto* other : { &LstmKernels::portable(), LstmKernels::sse(), LstmKernels::avx2(), LstmKernels::avx512() })
    {
        if (other == nullptr)
            continue;
        const auto others = fingerprint::compute (*other, argv[1]);
        for (size_t c = 0; c < cases.size(); ++c)
            if (others[c].chunks != cases[c].chunks)
            {
                std::fprintf (stderr, "%s: the %s set disagrees with %s\n", cases[c].name.c_str(), other->name,
                              LstmKernels::best().name);
                return 1;
            }
    }

    std::printf ("# Output hashes of the network over fixed inputs (NetworkFingerprint.h), made on x86-64 by\n"
                 "# tools/kernel's network_fingerprints with the %s set. Case, chunk of %d outputs, FNV-1a hash.\n",
                 LstmKernels::best().name, fingerprint::samplesPerChunk);
    for (const auto& c : cases)
        for (size_t chunk = 0; chunk < c.chunks.size(); ++chunk)
            std::printf ("%s %zu %016" PRIx64 "\n", c.name.c_str(), chunk, c.chunks[chunk]);
    return 0;
}
