// Fuzz target of the difference page's setup reader as the page loads a setup: the input is a
// file opened the page's way (the bounded open) and read into the page's settings. Whatever it
// holds, the read ends, with the setup taken or a numbered error as the page shows it, and a setup
// taken saves again.
#include "base/error.h"
#include "keyer/difference.h"
#include "testsupport/fuzzscratch.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* file = testsupport::FuzzScratchWrite(data, size);
    if (!file) return 0;
    try {
        DifferenceLoadSetup(file);
    } catch (const ErrorJump&) {
        return 0;
    }
    const std::string again = std::string(file) + ".again";
    DifferenceWriteSetup(again.c_str());
    std::remove(again.c_str());
    return 0;
}
