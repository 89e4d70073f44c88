// Fuzz target of the timewarp page's setup reader as the page loads a setup: the input is a file
// opened the page's way (the bounded open) and read into the page's channels. Whatever it holds,
// the read ends, a refused file leaves the values it found, and what was read saves again.
#include "base/error.h"
#include "edit/timewarp.h"
#include "testsupport/fuzzscratch.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        TimewarpInit();
        return true;
    }();
    (void)ready;
    const char* file = testsupport::FuzzScratchWrite(data, size);
    if (!file) return 0;
    try {
        if (!TimewarpLoadFile(file, 0)) return 0;
    } catch (const ErrorJump&) {
        return 0; // a numbered error, as the page shows it
    }
    const std::string again = std::string(file) + ".again";
    TimewarpSaveFile(again.c_str());
    std::remove(again.c_str());
    return 0;
}
