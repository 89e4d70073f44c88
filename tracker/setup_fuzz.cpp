// Fuzz target of the stabilizer's setup reader as the page loads a setup: the input is a file
// read through its path (the bounded open and the token reader) into an engine of four
// trackers. A refused file says why and leaves the engine to save again as it was.
#include "testsupport/fuzzscratch.h"
#include "tracker/stabfile.h"
#include "tracker/stabtest.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static StabEnv env(8, 64, 48); // ended at exit, its workers with it
    (void)env;
    const char* file = testsupport::FuzzScratchWrite(data, size);
    if (!file) return 0;
    StabRecord* e = stabOpen(4);
    if (!e) return 0;
    if (stabLoadSetupFile(e, file) != 0 && !stabFileError()[0]) std::abort();
    const std::string again = std::string(file) + ".again";
    if (stabSaveSetupFile(e, again.c_str()) != 0) std::abort();
    std::remove(again.c_str());
    stabClose(e);
    return 0;
}
