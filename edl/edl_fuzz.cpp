// Fuzz target of the EDL parser: the input is written to a file, parsed, sorted and walked in
// every order. A damaged list must never read or write outside its storage (run under
// AddressSanitizer by scripts/build --sanitize=address and by the libFuzzer build).
#include "edl/edl.h"
#include "testsupport/fuzzscratch.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* file = testsupport::FuzzScratchWrite(data, size);
    if (!file) return 0;
    EDL edl;
    if (edl.parse(file) != 0) return 0;
    for (int mode = 0; mode < 4; ++mode) {
        int n = 0;
        for (edl.goto_top_event(mode); !edl.end_of_list_event() && n <= edl.count; ++n)
            edl.goto_next_event(mode);
    }
    edl.sort_mode = 1;
    (void)edl.show_events();
    return 0;
}
