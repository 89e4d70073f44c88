// Fuzz target of the OMF container reader: the input is written to a file, opened, and every
// media of it described and every sample read into a bounded buffer. A damaged file must be
// refused with a code, never read or write outside a buffer nor allocate for a size it claims
// (run under AddressSanitizer by scripts/build --sanitize=address and by the libFuzzer build).
#include "omf/omf.h"
#include "testsupport/fuzzscratch.h"

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* file = testsupport::FuzzScratchFile();
    FILE* f = std::fopen(file, "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    omfHdl_t h = omfOpenFile(file);
    if (!h) return 0;
    static std::vector<uint8_t> buffer(1 << 20);
    char name[OMF_NAME_SIZE];
    for (int n = 1; n <= omfGetNumMediaObjects(h); ++n) {
        OMFMediaDescriptor d;
        d.name = name;
        int kind = 0;
        if (omfGetNthMediaDesc(h, n, &kind, &d, nullptr) != 0) break;
        const int samples = omfGetNumSamples(h);
        for (int s = 1; s <= samples && s <= 8; ++s) {
            long got = 0;
            if (omfSetFrameNumber(h, s) != 0) break;
            omfReadSamples(h, 1, buffer.data(), long(buffer.size()), &got);
        }
    }
    omfCloseFile(h);
    return 0;
}
