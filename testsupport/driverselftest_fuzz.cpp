// A target for the replay driver's own test: every input draws a reader's message on the
// standard error, and an input that starts with "boom" ends the process as a fault would.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::fputs("reader message\n", stderr);
    if (size >= 4 && std::memcmp(data, "boom", 4) == 0) std::abort();
    return 0;
}
