// Fuzz target of the keyer's setup reader as the page loads a setup: the input is a file read
// through its path (the bounded open, the token reader, the mask's lasso) into a record of the
// keyer's start-up state. A refused file leaves the record whole; either way it saves again.
#include "keyer/keysetup.h"
#include "keyer/keytest.h"
#include "testsupport/fuzzscratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static KeyEnv env(8, 64, 48); // ended at exit, its workers with it
    (void)env;
    const char* file = testsupport::FuzzScratchWrite(data, size);
    if (!file) return 0;
    KeyRec r;
    if (!KeyLoadSetup(r, file) && !KeySetupErrorText()[0]) std::abort(); // a refusal says why
    const std::string again = std::string(file) + ".again";
    if (!KeySaveSetup(r, again.c_str())) std::abort();
    std::remove(again.c_str());
    return 0;
}
