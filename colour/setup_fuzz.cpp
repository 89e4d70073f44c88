// Fuzz target of the colour page's setup reader as the page loads a setup: the input is a file
// read through its path (the bounded open, the token reader, the channel trees) into a
// correction record. A refused file leaves the record as it was and says why; either way the
// record saves again.
#include "colour/colourindirect.h"
#include "ip/iptest.h"
#include "testsupport/fuzzscratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        ClrSetDepth(8, 0);
        InitFrame(64, 48);
        return true;
    }();
    (void)ready;
    const char* file = testsupport::FuzzScratchWrite(data, size);
    if (!file) return 0;
    CorrRecord* r = CorrAllocate("fuzz");
    if (!r) return 0;
    if (!ColourIndirectLoadSetup(file, r) && !CorrSetupErrorText()[0]) std::abort();
    const std::string again = std::string(file) + ".again";
    if (!ColourIndirectSaveSetup(again.c_str(), r)) std::abort();
    std::remove(again.c_str());
    CorrDispose(&r);
    return 0;
}
